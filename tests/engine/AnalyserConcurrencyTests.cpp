// Threads against each other: run these under ThreadSanitizer as well (ctest -R Concurrency
// in the build configured with -DQUORVEX_SANITIZER=thread).

#include "AnalyserTestHelpers.h"
#include "QuorvexProcessor.h"

#include <gtest/gtest.h>

#include <atomic>
#include <thread>

using namespace analyser_test;

namespace
{
constexpr auto runTime = std::chrono::milliseconds (1500);

bool allFinite (const juce::Path& path)
{
    for (auto p : pathPoints (path))
        if (! std::isfinite (p.x) || ! std::isfinite (p.y))
            return false;

    return true;
}

// The host's render thread: blocks of a sine, now and then a pause about as long as the
// silence timeout, so that a block often arrives just as the worker starts its silence feed.
void feedLikeAnAudioThread (FftAnalyser<float>& analyser, const std::atomic<bool>& stop)
{
    juce::AudioBuffer<float> block (2, 512);
    juce::Random random (7);
    juce::int64 position = 0;

    for (int n = 0; ! stop; ++n)
    {
        fillBinCentreSine (block, 100, 0.5f, position);
        analyser.addAudioData (block, 2);

        const auto pauseMs = n % 40 == 39 ? 95 + random.nextInt (15) : 1;
        std::this_thread::sleep_for (std::chrono::milliseconds (pauseMs));
    }
}
} // namespace

// The audio thread and the worker's silence feed compete for the ring buffer, the message
// thread draws the curve, and a host thread re-prepares with other rates and block sizes
// while the worker runs.
TEST (AnalyserConcurrency, FeedingSilenceFeedPlottingAndRepreparing)
{
    FftAnalyser<float> analyser;
    analyser.prepareToPlay (44100.0, 512);

    std::atomic<bool> stop { false };
    std::thread audio ([&] { feedLikeAnAudioThread (analyser, stop); });

    std::thread host ([&]
    {
        const double rates[] = { 48000.0, 32000.0, 44100.0 };
        const int blocks[] = { 256, 1024, 512 };

        for (int i = 0; ! stop; ++i)
        {
            std::this_thread::sleep_for (std::chrono::milliseconds (170));
            analyser.prepareToPlay (rates[i % 3], blocks[i % 3]);
        }
    });

    juce::Path path;
    int plots = 0, updates = 0;
    bool finite = true;
    const auto end = std::chrono::steady_clock::now() + runTime;

    while (std::chrono::steady_clock::now() < end)
    {
        if (analyser.newDataAvailable.exchange (false))
            ++updates;

        analyser.createPath (path, { 0.0f, 0.0f, plotWidth, plotHeight }, minHz, maxHz);
        finite = finite && allFinite (path);
        ++plots;
        std::this_thread::sleep_for (std::chrono::milliseconds (5));
    }

    stop = true;
    audio.join();
    host.join();
    analyser.stop();

    EXPECT_TRUE (finite);
    EXPECT_GT (plots, 0);
    EXPECT_GT (updates, 0);
    EXPECT_GT (analyser.getNumFramesAnalysed(), 10u);
}

// Two writers hammer the ring buffer at once while the worker drains it: only one may write
// at a time, and a block goes in whole or not at all, so the buffer never overfills.
TEST (AnalyserConcurrency, CompetingWritersNeverShareTheRingBuffer)
{
    FftAnalyser<float> analyser;
    analyser.prepareToPlay (44100.0, 512);
    const auto capacity = analyser.getFifoCapacity();

    std::atomic<bool> go { false }, stop { false }, overfilled { false };

    auto writer = [&] (int blockSize)
    {
        juce::AudioBuffer<float> block (1, blockSize);
        block.clear();

        while (! go)
            std::this_thread::yield();

        while (! stop)
        {
            analyser.addAudioData (block, 1);

            if (analyser.getNumSamplesWaiting() > capacity - 1)
                overfilled = true;
        }
    };

    std::thread a (writer, 64), b (writer, 100);
    go = true;
    std::this_thread::sleep_for (std::chrono::milliseconds (500));
    stop = true;
    a.join();
    b.join();
    analyser.stop();

    EXPECT_FALSE (overfilled.load());
    EXPECT_GT (analyser.getNumFramesAnalysed(), 0u);
}

// The processor renders and re-prepares on the host's side while the message thread plots
// both curves and the meters attach, read and detach.
TEST (AnalyserConcurrency, ProcessorRendersWhileTheEditorPlotsAndMetersRead)
{
    QuorvexProcessor processor;
    processor.handleAsyncUpdate();
    processor.setPlayConfigDetails (2, 2, 44100.0, 512);
    processor.prepareToPlay (44100.0, 512);

    std::atomic<bool> stop { false };
    std::thread audio ([&]
    {
        juce::AudioBuffer<float> buffer (2, 512);
        juce::MidiBuffer midi;
        juce::int64 position = 0;

        for (int n = 1; ! stop; ++n)
        {
            // The host never renders and prepares at once, but it may prepare again at any time.
            if (n % 200 == 0)
                processor.prepareToPlay (n % 400 == 0 ? 44100.0 : 48000.0, 512);

            fillBinCentreSine (buffer, 100, 0.5f, position);
            processor.processBlock (buffer, midi);
            std::this_thread::sleep_for (std::chrono::microseconds (500));
        }
    });

    cmn::LevelMeasurer::Client inputMeter, outputMeter;
    juce::Path inputPath, outputPath;
    float highest = -1000.0f;
    const auto end = std::chrono::steady_clock::now() + runTime;

    for (int n = 0; std::chrono::steady_clock::now() < end; ++n)
    {
        // A meter attaching, as the status bar does it.
        for (auto [meter, measurer] : { std::pair { &inputMeter, processor.inputLevelMeasurer.get() },
                                        std::pair { &outputMeter, processor.outputLevelMeasurer.get() } })
        {
            if (n % 20 == 0)
            {
                measurer->removeClient (*meter);
                meter->resetLevels();
                measurer->reset();
                measurer->addClient (*meter);
            }

            const juce::SpinLock::ScopedLockType sl (meter->lock);

            for (int c = 0; c < meter->numChannels.load(); ++c)
            {
                highest = juce::jmax (highest, meter->levels[c]);
                meter->levels[c] = -100.0f;
            }
        }

        processor.createAnalyserPlot (inputPath, outputPath, { 0, 0, 600, 108 });
        std::this_thread::sleep_for (std::chrono::milliseconds (3));
    }

    stop = true;
    audio.join();
    processor.inputLevelMeasurer->removeClient (inputMeter);
    processor.outputLevelMeasurer->removeClient (outputMeter);
    processor.releaseResources();

    EXPECT_GT (highest, -100.0f);
    EXPECT_TRUE (allFinite (inputPath) && allFinite (outputPath));
}

// The spectrum view holds the analyser lock while it builds both curves. A block rendered
// meanwhile must not wait for it: processBlock drops that block's analyser feed, renders,
// and the next block with the lock free is fed again.
TEST (AnalyserConcurrency, BusyAnalyserLockDropsTheBlocksFeedInsteadOfWaiting)
{
    QuorvexProcessor processor;
    processor.prepareToPlay (48000.0, 512);

    // Without their workers the analysers keep every fed sample waiting (no frame is taken,
    // no silence is fed), so the ring buffers count the blocks that reached them. A slow
    // machine may let the workers feed silence before they stop: counting starts from there.
    processor.inputAnalyser.stop();
    processor.outputAnalyser.stop();
    const auto inputBefore = processor.inputAnalyser.getNumSamplesWaiting();
    const auto outputBefore = processor.outputAnalyser.getNumSamplesWaiting();

    juce::AudioBuffer<float> buffer (2, 512);
    juce::MidiBuffer midi;
    juce::int64 position = 0;

    auto render = [&] {
        fillBinCentreSine (buffer, 100, 0.5f, position);
        processor.processBlock (buffer, midi);
    };

    render();
    ASSERT_EQ (processor.inputAnalyser.getNumSamplesWaiting(), inputBefore + 512);
    ASSERT_EQ (processor.outputAnalyser.getNumSamplesWaiting(), outputBefore + 512);

    std::atomic<bool> locked { false }, rendered { false }, renderedWhileLocked { false };

    std::thread view ([&] {
        const juce::ScopedLock sl (processor.analyserLock);
        locked = true;

        // A waiting processBlock would hold the test here until the deadline.
        const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds (5);

        while (! rendered && std::chrono::steady_clock::now() < deadline)
            std::this_thread::sleep_for (std::chrono::milliseconds (1));

        renderedWhileLocked = rendered.load();
    });

    while (! locked)
        std::this_thread::yield();

    render();
    rendered = true;
    view.join();

    EXPECT_TRUE (renderedWhileLocked.load());
    EXPECT_EQ (processor.inputAnalyser.getNumSamplesWaiting(), inputBefore + 512);
    EXPECT_EQ (processor.outputAnalyser.getNumSamplesWaiting(), outputBefore + 512);
    EXPECT_GT (buffer.getMagnitude (0, 512), 0.01f); // the block itself was rendered

    render();
    EXPECT_EQ (processor.inputAnalyser.getNumSamplesWaiting(), inputBefore + 1024);
    EXPECT_EQ (processor.outputAnalyser.getNumSamplesWaiting(), outputBefore + 1024);
}
