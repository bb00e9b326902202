#include "FftAnalyser.h"

#include <juce_dsp/juce_dsp.h>

#include <thread>

namespace
{
// Each frame enters the averages scaled by 1 / (4 N): the sum of four such frames is the mean
// magnitude divided by N, so a full-scale sine on a bin centre reads 0.5 (-6 dB).
constexpr float frameScale (int fftSize, int numFrames) { return 1.0f / (float) (numFrames * fftSize); }

// Height above the floor in dB. A non-finite average (after NaN or infinite input) counts as
// nothing, so it cannot throw the curve off the plot.
float levelAboveFloor (float magnitude, float floorDb)
{
    if (! (magnitude > 0.0f && std::isfinite (magnitude)))
        return 0.0f;

    const auto dB = 20.0f * std::log10 (magnitude);
    return dB > floorDb ? dB - floorDb : 0.0f;
}
} // namespace

template <typename SampleType>
FftAnalyser<SampleType>::FftAnalyser()
    : juce::Thread ("Freq-FftAnalyser"),
      window ((size_t) fftSize),
      magnitudes ((size_t) numBins)
{
    // The window's values add up to N (mean 1), so windowing keeps a sine's bin magnitude at N/2.
    juce::dsp::WindowingFunction<float>::fillWindowingTables (window.data(), (size_t) fftSize,
                                                              juce::dsp::WindowingFunction<float>::hann, true);
    averager.clear();
    fftBuffer.clear();
    addListener (this);
}

template <typename SampleType>
FftAnalyser<SampleType>::~FftAnalyser()
{
    stop();
    removeListener (this);
}

// No time limit: past one, the framework would kill the worker, and a killed thread aborts the
// process. exitSignalSent wakes the worker, so the wait is as long as its current step.
template <typename SampleType>
void FftAnalyser<SampleType>::stop()
{
    stopThread (-1);
}

// Wakes a worker that sleeps on dataReady, so that stopping it does not wait out its timeout.
template <typename SampleType>
void FftAnalyser<SampleType>::exitSignalSent()
{
    dataReady.signal();
}

//==============================================================================
template <typename SampleType>
void FftAnalyser<SampleType>::prepareToPlay (double newSampleRate, int samplesPerBlock)
{
    // With the worker stopped and the writer token held, nothing reads or writes the ring
    // buffer while it is resized. The token is only ever held for one block copy.
    stop();

    while (! tryTakeWriterToken())
        std::this_thread::yield();

    lastUpdateMs = juce::Time::currentTimeMillis();

    const auto blockMs = newSampleRate > 0.0 ? juce::roundToInt (samplesPerBlock * 1000.0 / newSampleRate) : 0;
    silenceTimeoutMs.store (juce::jmax (shortestSilenceTimeoutMs, blockMs), std::memory_order_relaxed);

    {
        const juce::ScopedLock sl (pathLock);
        sampleRate = (float) newSampleRate;
    }

    const auto capacity = juce::jmax (1, (int) newSampleRate);
    fifoBuffer.setSize (1, capacity, false, true, false);
    fifo.setTotalSize (capacity);

    silenceBuffer.setSize (1, juce::jmax (1, samplesPerBlock), false, true, false);
    silenceBuffer.clear();

    releaseWriterToken();
    startThread (juce::Thread::Priority::normal);
}

//==============================================================================
template <typename SampleType>
void FftAnalyser<SampleType>::addAudioData (const juce::AudioBuffer<SampleType>& buffer, int numChannels)
{
    feed (buffer, numChannels);
}

template <typename SampleType>
bool FftAnalyser<SampleType>::feed (const juce::AudioBuffer<SampleType>& buffer, int numChannels)
{
    const auto numSamples = buffer.getNumSamples();

    if (numSamples <= 0 || buffer.getNumChannels() <= 0)
        return false;

    // The audio thread and the silence feed may both arrive here; the loser drops its block.
    if (! tryTakeWriterToken())
        return false;

    const auto written = writeBlock (buffer, juce::jlimit (1, buffer.getNumChannels(), numChannels), numSamples);
    releaseWriterToken();

    if (written)
        dataReady.signal();

    return written;
}

template <typename SampleType>
bool FftAnalyser<SampleType>::writeBlock (const juce::AudioBuffer<SampleType>& buffer, int numChannels, int numSamples)
{
    if (fifoBuffer.getNumSamples() == 0 || fifo.getFreeSpace() < numSamples)
        return false;

    int start1, size1, start2, size2;
    fifo.prepareToWrite (numSamples, start1, size1, start2, size2);

    auto* storage = fifoBuffer.getWritePointer (0);

    // Channels are summed, not averaged: two equal channels read 6 dB above one.
    auto mixInto = [&] (float* dest, int sourceOffset, int count)
    {
        juce::FloatVectorOperations::copy (dest, buffer.getReadPointer (0, sourceOffset), count);

        for (int channel = 1; channel < numChannels; ++channel)
            juce::FloatVectorOperations::add (dest, buffer.getReadPointer (channel, sourceOffset), count);
    };

    if (size1 > 0)
        mixInto (storage + start1, 0, size1);

    if (size2 > 0)
        mixInto (storage + start2, size1, size2);

    fifo.finishedWrite (size1 + size2);
    return true;
}

//==============================================================================
template <typename SampleType>
void FftAnalyser<SampleType>::run()
{
    const juce::ScopedNoDenormals noDenormals;

    while (! threadShouldExit())
    {
        if (auto* observer = workerObserver.load (std::memory_order_acquire))
            observer->workerPassStarting();

        analyseNextFrame();

        if (fifo.getNumReady() >= fftSize)
            continue;

        const auto sinceLastFrame = juce::Time::currentTimeMillis() - lastUpdateMs.load();

        // Once audio has stopped for longer than the timeout, silence moves the curve down
        // one frame at a time. A silence block that is dropped changes nothing; wait instead.
        if (sinceLastFrame <= silenceTimeoutMs.load (std::memory_order_relaxed) || ! feed (silenceBuffer, 1))
            dataReady.wait (longestWaitMs);
    }
}

template <typename SampleType>
bool FftAnalyser<SampleType>::analyseNextFrame()
{
    if (fifo.getNumReady() < fftSize)
        return false;

    readFrame();
    juce::FloatVectorOperations::multiply (fftBuffer.getWritePointer (0), window.data(), fftSize);
    fft.forward (fftBuffer.getReadPointer (0));
    computeMagnitudes();
    foldIntoAverages();

    newDataAvailable = true;
    ++framesAnalysed;
    return true;
}

// Copies one whole frame but releases only one hop, so consecutive frames overlap by half.
template <typename SampleType>
void FftAnalyser<SampleType>::readFrame()
{
    int start1, size1, start2, size2;
    fifo.prepareToRead (fftSize, start1, size1, start2, size2);

    const auto* storage = fifoBuffer.getReadPointer (0);
    auto* frame = fftBuffer.getWritePointer (0);

    juce::FloatVectorOperations::copy (frame, storage + start1, size1);

    if (size2 > 0)
        juce::FloatVectorOperations::copy (frame + size1, storage + start2, size2);

    fifo.finishedRead (hopSize);
}

template <typename SampleType>
void FftAnalyser<SampleType>::computeMagnitudes()
{
    const auto* re = fft.re.data();
    const auto* im = fft.im.data();

    for (int k = 0; k < numBins; ++k)
        magnitudes[(size_t) k] = std::sqrt (re[k] * re[k] + im[k] * im[k]);
}

// Row 0 is rebuilt from the four frame rows rather than updated by subtraction, so rounding
// never accumulates in it and it falls to exactly zero after four silent frames.
template <typename SampleType>
void FftAnalyser<SampleType>::foldIntoAverages()
{
    const juce::ScopedLock sl (pathLock);

    juce::FloatVectorOperations::multiply (averager.getWritePointer (averagerRow), magnitudes.data(),
                                           frameScale (fftSize, numAveragedFrames), numBins);

    auto* sum = averager.getWritePointer (0);
    juce::FloatVectorOperations::add (sum, averager.getReadPointer (1), averager.getReadPointer (2), numBins);
    juce::FloatVectorOperations::add (sum, averager.getReadPointer (3), numBins);
    juce::FloatVectorOperations::add (sum, averager.getReadPointer (4), numBins);

    averagerRow = averagerRow % numAveragedFrames + 1;
    lastUpdateMs = juce::Time::currentTimeMillis();
}

//==============================================================================
template <typename SampleType>
void FftAnalyser<SampleType>::createPath (juce::Path& path, const juce::Rectangle<float>& bounds, float minHz, float maxHz)
{
    const juce::ScopedLock sl (pathLock);

    path.clear();
    path.preallocateSpace (3 * numBins + 12);

    const auto left = bounds.getX();
    const auto top = bounds.getY();
    const auto bottom = bounds.getBottom();
    path.startNewSubPath (left, bottom);

    if (! (minHz > 0.0f && maxHz > minHz))
        return;

    const auto range = std::log ((double) maxHz / (double) minHz);
    const auto* sum = averager.getReadPointer (0);
    auto last = -1;

    for (int i = 0; i < numBins; ++i)
    {
        const auto f = (float) i * sampleRate / (float) fftSize;

        if (f < minHz)
            continue;

        if (f > maxHz)
            break;

        const auto xn = f > 0.01f ? std::log ((double) f / (double) minHz) / range : 0.0;
        const auto px = juce::roundToInt (xn * bounds.getWidth());

        // Of all bins that land in one pixel column only the lowest is drawn.
        if (px <= last)
            continue;

        const auto y = bottom + levelAboveFloor (sum[i], floorDb) * (top - bottom) / plotRangeDb;

        if (last < 0)
            path.lineTo (left, y);

        path.lineTo (left + (float) px, y);
        last = px;
    }
}

template class FftAnalyser<float>;
