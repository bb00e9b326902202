// Stopping the analysers' workers while a busy machine keeps them in their step: every stop
// waits until the worker has ended. A thread killed by force aborts the whole (host) process,
// so each scenario runs in a child process of its own and the checks stay in the test.

#include "ForkedChild.h"
#include "MessageLoopSupport.h"
#include "QuorvexProcessor.h"

#include <gtest/gtest.h>

#include <atomic>
#include <functional>
#include <iostream>
#include <memory>

namespace
{
// Well past the one second that a limited stop would have waited before killing the worker.
constexpr int holdAfterStopRequestMs = 2500;

// Waits on this thread until `done` holds; false when the generous deadline passes first.
bool waitFor (const std::function<bool()>& done)
{
    const auto deadline = juce::Time::getMillisecondCounter() + (juce::uint32) quorvex_test::generousDeadlineMs;

    while (! done())
    {
        if (juce::Time::getMillisecondCounter() > deadline)
            return false;

        juce::Thread::sleep (1);
    }

    return true;
}

// Once armed, keeps the analyser's worker at the start of its next pass until the worker has
// been asked to end and holdAfterStopRequestMs more have passed: a worker that a loaded machine
// lets finish its step only long after the stop was asked for.
class HeldWorker : private FftAnalyser<float>::WorkerObserver
{
public:
    HeldWorker (FftAnalyser<float>& a, const char* analyserName) : analyser (a), name (analyserName)
    {
        analyser.setWorkerObserver (this);
        armed = true;
    }

    bool waitUntilHeld() const { return waitFor ([this] { return held.load(); }); }

    // What the worker had done by the time the stop returned.
    juce::String verdict() const
    {
        if (! left)
            return name + ": the stop returned while its worker was still held";

        return name + (askedToEnd ? ": held past the stop request, ended before the stop returned"
                                  : ": never asked to end");
    }

private:
    void workerPassStarting() override
    {
        if (! armed.exchange (false))
            return;

        held = true;

        askedToEnd = waitFor ([this] { return analyser.threadShouldExit(); });

        if (askedToEnd)
            juce::Thread::sleep (holdAfterStopRequestMs);

        left = true;
    }

    FftAnalyser<float>& analyser;
    const juce::String name;
    std::atomic<bool> armed { false }, held { false }, askedToEnd { false }, left { false };
};

using StopPath = std::function<void (std::unique_ptr<QuorvexProcessor>&)>;

// In the child: both workers held, then the host's stop. Reports what each worker had done
// when the stop returned, whether the workers run afterwards, and how long the stop took.
juce::String stopWithBothWorkersHeld (const StopPath& stop)
{
    auto processor = std::make_unique<QuorvexProcessor>();
    processor->prepareToPlay (48000.0, 512);

    HeldWorker input (processor->inputAnalyser, "input"), output (processor->outputAnalyser, "output");

    if (! input.waitUntilHeld() || ! output.waitUntilHeld())
        return "the workers were never held";

    const auto start = juce::Time::getMillisecondCounter();
    stop (processor);
    const auto tookMs = juce::Time::getMillisecondCounter() - start;

    juce::String report = input.verdict() + "\n" + output.verdict() + "\n";

    if (processor != nullptr)
        report << "running afterwards: " << (processor->inputAnalyser.isThreadRunning() ? "yes" : "no") << ", "
               << (processor->outputAnalyser.isThreadRunning() ? "yes" : "no") << "\n";

    processor.reset(); // before the held workers' observers go
    return report + "stop took " + juce::String (tookMs) + " ms";
}
} // namespace

// The processor's destructor, releaseResources and a second prepareToPlay each stop both
// workers (the input analyser's first); each must wait for them, however long they take.
TEST (AnalyserStop, AWorkerHeldLongAfterTheStopRequestIsWaitedForAndNeverKilled)
{
    struct Case
    {
        const char* name;
        StopPath stop;
        const char* runningAfterwards;
    };

    const Case cases[] = {
        { "processor destroyed", [] (auto& p) { p.reset(); }, "" },
        { "releaseResources", [] (auto& p) { p->releaseResources(); }, "running afterwards: no, no\n" },
        { "prepared again", [] (auto& p) { p->prepareToPlay (44100.0, 256); }, "running afterwards: yes, yes\n" },
    };

    // The three run side by side, each in a process of its own.
    std::vector<std::unique_ptr<quorvex_test::ForkedChild>> children;

    for (const auto& c : cases)
        children.push_back (std::make_unique<quorvex_test::ForkedChild> ([&c] { return stopWithBothWorkersHeld (c.stop); }));

    for (size_t i = 0; i < children.size(); ++i)
    {
        const auto outcome = children[i]->wait();
        const auto& c = cases[i];
        SCOPED_TRACE (c.name);

        EXPECT_TRUE (outcome.exitedNormally) << "the process ended abnormally: a thread killed by force aborts it";
        EXPECT_EQ (outcome.report.upToLastOccurrenceOf ("\n", true, false),
                   juce::String ("input: held past the stop request, ended before the stop returned\n"
                                 "output: held past the stop request, ended before the stop returned\n")
                       + c.runningAfterwards);
        std::cout << c.name << ": " << outcome.report.fromLastOccurrenceOf ("\n", false, false) << std::endl;
    }
}
