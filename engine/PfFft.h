#pragma once

#include "Fft.h"

#include <cstdint>

struct PFFFT_Setup;

// The transform engine over the PFFFT library. It offers the real kind only; every
// transform runs on the engine's own 64-byte aligned buffers, allocated once in init.
class PfFFT : public FftImpl::FFTCalc
{
public:
    PfFFT() = default;
    ~PfFFT() override;

    void init (size_t size) override;
    void forward (const float* in, float* re, float* im) override;
    void inverse (const float* re, const float* im, float* out, bool scale) override;

    size_t getSize() const noexcept { return N; }
    bool canTransform() const noexcept { return setup != nullptr; }

    // The engine's own buffers (for checks that init with the same size keeps them).
    const float* getInputBuffer() const noexcept { return inputBuffer; }
    const float* getWorkBuffer() const noexcept { return workBuffer; }
    const float* getOutputBuffer() const noexcept { return outputBuffer; }

private:
    void release() noexcept;
    size_t getBufferLength() const noexcept { return N << transformKind; }

    static constexpr std::uint8_t realKind = 0; // the library's PFFFT_REAL

    std::uint8_t transformKind = realKind; // also the shift from N to the buffer length
    size_t N = 0;
    PFFFT_Setup* setup = nullptr;
    float* inputBuffer = nullptr;
    float* workBuffer = nullptr;
    float* outputBuffer = nullptr;

    PfFFT (const PfFFT&) = delete;
    PfFFT& operator= (const PfFFT&) = delete;
};
