#include "PfFft.h"

#include <pffft.h>

#include <algorithm>
#include <cstring>

namespace
{
float* allocateZeroedBuffer (size_t numFloats)
{
    auto* buffer = static_cast<float*> (pffft_aligned_malloc (numFloats * sizeof (float)));

    if (buffer != nullptr)
        std::fill (buffer, buffer + numFloats, 0.0f);

    return buffer;
}

// The library's real transform needs a multiple of 2 * simd² points (32 with SSE or NEON);
// any other size would trip its internal assertions, so it gets no setup.
bool isTransformableRealSize (size_t size)
{
    const auto simd = (size_t) pffft_simd_size();
    return size > 0 && size % (2 * simd * simd) == 0;
}
} // namespace

PfFFT::~PfFFT()
{
    release();
}

void PfFFT::release() noexcept
{
    if (setup != nullptr)
        pffft_destroy_setup (setup);

    pffft_aligned_free (inputBuffer);
    pffft_aligned_free (workBuffer);
    pffft_aligned_free (outputBuffer);

    setup = nullptr;
    inputBuffer = workBuffer = outputBuffer = nullptr;
}

void PfFFT::init (size_t size)
{
    if (size == N)
        return;

    release();
    N = size;

    if (N == 0)
        return;

    const auto length = getBufferLength();
    inputBuffer = allocateZeroedBuffer (length);
    workBuffer = allocateZeroedBuffer (length);
    outputBuffer = allocateZeroedBuffer (length);

    if (inputBuffer != nullptr && workBuffer != nullptr && outputBuffer != nullptr && isTransformableRealSize (N))
        setup = pffft_new_setup ((int) N, PFFFT_REAL);
}

void PfFFT::forward (const float* in, float* re, float* im)
{
    if (setup == nullptr)
    {
        if (N > 0)
        {
            std::fill (re, re + N / 2 + 1, 0.0f);
            std::fill (im, im + N / 2 + 1, 0.0f);
        }

        return;
    }

    std::memcpy (inputBuffer, in, N * sizeof (float));
    pffft_transform_ordered (setup, inputBuffer, outputBuffer, workBuffer, PFFFT_FORWARD);

    // Ordered real output: [DC, Nyquist, re1, im1, re2, im2, ...]. DC and Nyquist are real,
    // so the Nyquist value sits where bin 0's imaginary part would be.
    const auto half = N / 2;

    for (size_t k = 0; k < half; ++k)
    {
        re[k] = outputBuffer[2 * k];
        im[k] = outputBuffer[2 * k + 1];
    }

    re[half] = im[0];
    im[0] = 0.0f;
    im[half] = 0.0f;
}

void PfFFT::inverse (const float* re, const float* im, float* out, bool scale)
{
    if (setup == nullptr)
    {
        if (N > 0)
            std::fill (out, out + N, 0.0f);

        return;
    }

    const auto half = N / 2;

    for (size_t k = 0; k < half; ++k)
    {
        inputBuffer[2 * k] = re[k];
        inputBuffer[2 * k + 1] = im[k];
    }

    inputBuffer[1] = re[half];

    pffft_transform_ordered (setup, inputBuffer, outputBuffer, workBuffer, PFFFT_BACKWARD);

    if (scale)
    {
        const auto factor = 1.0f / (float) N;

        for (size_t i = 0; i < N; ++i)
            outputBuffer[i] *= factor;
    }

    std::memcpy (out, outputBuffer, N * sizeof (float));
}
