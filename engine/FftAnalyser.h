#pragma once

#include "Fft.h"

#include <juce_audio_basics/juce_audio_basics.h>
#include <juce_graphics/juce_graphics.h>

#include <atomic>
#include <type_traits>
#include <vector>

// Spectrum analyser. The audio fed to it goes through a one-second ring buffer to a worker
// thread that cuts it into half-overlapping Hann-windowed frames, transforms them and keeps
// the mean magnitude of the last four frames; createPath draws that mean as a curve over a
// logarithmic frequency axis spanning 108 dB, from -96 dB at the bottom to +12 dB at the top.
//
// Threads:
// - addAudioData: the audio thread, and the worker's own silence feed once audio has stopped.
//   Only the holder of the writer token writes the ring buffer; a feed that finds the token
//   taken drops its block instead of waiting, so the audio thread never blocks here.
// - run: the worker. It reads the ring buffer and transforms without a lock, and holds
//   pathLock only while it folds a frame into the averages.
// - createPath: the message thread, under pathLock.
// - prepareToPlay: stops the worker and takes the writer token before it resizes the ring
//   buffer, then starts the worker again; no reader or writer can touch the storage meanwhile.
// - stop (and every stop of the worker): waits until the worker has ended, however long a busy
//   machine takes to schedule it. A thread killed by force takes the whole host process with it.
template <typename SampleType>
class FftAnalyser : public juce::Thread,
                    private juce::Thread::Listener
{
    static_assert (std::is_same_v<SampleType, float>, "the analyser works on float samples");

public:
    static constexpr int fftSize = 4096;
    static constexpr int numBins = fftSize / 2 + 1;
    static constexpr int hopSize = fftSize / 2;
    static constexpr int numAveragedFrames = 4;
    static constexpr int numAveragerRows = numAveragedFrames + 1; // row 0 holds the sum of the others
    static constexpr int initialFifoCapacity = 96000;
    static constexpr int longestWaitMs = 100;
    static constexpr int shortestSilenceTimeoutMs = 100;
    static constexpr float floorDb = -96.0f;
    static constexpr float plotRangeDb = 108.0f;

    FftAnalyser();
    ~FftAnalyser() override;

    // Sizes the ring buffer to one second at the given rate and (re)starts the worker.
    void prepareToPlay (double newSampleRate, int samplesPerBlock);

    // Sums the first numChannels channels (at least one) of the buffer into the ring
    // buffer; a block that does not fit whole is dropped.
    void addAudioData (const juce::AudioBuffer<SampleType>& buffer, int numChannels);

    // Asks the worker to end, wakes it at once and waits until it has ended. The worker is
    // started again by the next prepareToPlay.
    void stop();

    // Replaces the path with the averaged spectrum between minHz and maxHz inside bounds.
    void createPath (juce::Path& path, const juce::Rectangle<float>& bounds, float minHz, float maxHz);

    void run() override;

    // Set by the worker after every averaged frame; the spectrum view takes and clears it.
    std::atomic<bool> newDataAvailable { false };

    int getNumSamplesWaiting() const noexcept { return fifo.getNumReady(); }
    int getFifoCapacity() const noexcept { return fifo.getTotalSize(); }
    int getSilenceTimeoutMs() const noexcept { return silenceTimeoutMs.load (std::memory_order_relaxed); }
    juce::uint32 getNumFramesAnalysed() const noexcept { return framesAnalysed.load(); }
    const std::vector<float>& getWindow() const noexcept { return window; }

    // A test's view into the worker: told on the worker at the start of each pass of its loop,
    // before it looks for a frame. Only tests set one; the product has none.
    struct WorkerObserver
    {
        virtual ~WorkerObserver() = default;
        virtual void workerPassStarting() = 0;
    };

    void setWorkerObserver (WorkerObserver* observer) noexcept { workerObserver.store (observer, std::memory_order_release); }

protected:
    // One analysis step of the worker: when a whole frame waits in the ring buffer, reads it,
    // advances by one hop, transforms it and folds it into the averages. False if none waits.
    bool analyseNextFrame();

private:
    bool feed (const juce::AudioBuffer<SampleType>& buffer, int numChannels);
    bool writeBlock (const juce::AudioBuffer<SampleType>& buffer, int numChannels, int numSamples);
    void readFrame();
    void computeMagnitudes();
    void foldIntoAverages();
    void exitSignalSent() override;

    // A stop with a time limit kills the worker past the limit: every stop goes through stop().
    using juce::Thread::stopThread;

    bool tryTakeWriterToken() noexcept { return ! writerActive.exchange (true, std::memory_order_acquire); }
    void releaseWriterToken() noexcept { writerActive.store (false, std::memory_order_release); }

    juce::WaitableEvent dataReady; // automatic reset
    juce::CriticalSection pathLock;
    float sampleRate = 0.0f;       // under pathLock
    FftImpl fft { (size_t) fftSize };
    juce::AudioBuffer<float> fftBuffer { 1, fftSize };
    std::vector<float> window;
    std::vector<float> magnitudes;
    juce::AudioBuffer<float> averager { numAveragerRows, numBins };
    int averagerRow = 1;           // under pathLock
    juce::AbstractFifo fifo { initialFifoCapacity };
    juce::AudioBuffer<float> fifoBuffer;
    std::atomic<juce::int64> lastUpdateMs { 0 };
    std::atomic<int> silenceTimeoutMs { shortestSilenceTimeoutMs };
    juce::AudioBuffer<float> silenceBuffer;

    std::atomic<bool> writerActive { false };
    std::atomic<juce::uint32> framesAnalysed { 0 };
    std::atomic<WorkerObserver*> workerObserver { nullptr };

    JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR (FftAnalyser)
};

extern template class FftAnalyser<float>;
