/*
 * Wraps an FFTCalc engine set up for N samples, keeping re and im at N entries each while only N/2
 * + 1 are bins.
 */
#include "Fft.h"
#include "PfFft.h"

FftImpl::FftImpl (size_t size)
    : engine (std::make_unique<PfFFT>()),
      N (size)
{
    engine->init (N);
    bins = N / 2 + 1;
    re.resize (N);
    im.resize (N);
}

FftImpl::~FftImpl() = default;

void FftImpl::forward (const float* in)
{
    engine->forward (in, re.data(), im.data());
}

void FftImpl::inverse (float* out, bool scale)
{
    engine->inverse (re.data(), im.data(), out, scale);
}
