#pragma once

#include <cstddef>
#include <memory>
#include <vector>

// A real-to-complex transform of one fixed size, with the result split into separate
// real and imaginary arrays. The transform itself is done by an exchangeable engine.
class FftImpl
{
public:
    // A transform engine. After init(N) it turns N real samples into N/2 + 1 bins and back.
    class FFTCalc
    {
    public:
        virtual ~FFTCalc() = default;
        virtual void init (size_t size) = 0;
        virtual void forward (const float* in, float* re, float* im) = 0;
        virtual void inverse (const float* re, const float* im, float* out, bool scale) = 0;
    };

    static constexpr size_t defaultSize = 4096;

    explicit FftImpl (size_t size = defaultSize);
    virtual ~FftImpl();

    // Transforms getSize() samples into re and im; entries 0..N/2 are the bins.
    void forward (const float* in);
    // Transforms the bins in re and im back into getSize() samples, times 1/N when scale is set.
    void inverse (float* out, bool scale);

    size_t getSize() const noexcept { return N; }
    size_t getNumBins() const noexcept { return bins; }
    FFTCalc& getEngine() noexcept { return *engine; }

    std::vector<float> re, im;

private:
    std::unique_ptr<FFTCalc> engine;
    size_t N = 0;
    size_t bins = 0;
};
