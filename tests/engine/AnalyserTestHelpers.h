#pragma once

#include "FftAnalyser.h"
#include "MessageLoopSupport.h"

#include <gtest/gtest.h>

#include <chrono>
#include <cmath>
#include <thread>
#include <vector>

namespace analyser_test
{
constexpr int fftSize = 4096;
constexpr int hop = 2048;
constexpr float plotHeight = 108.0f; // one pixel per dB
constexpr float plotWidth = 1000.0f;
constexpr float minHz = 20.0f, maxHz = 20000.0f;

// Waits until the worker has analysed at least `count` frames; false on timeout.
inline bool waitForFrames (const FftAnalyser<float>& analyser, juce::uint32 count, int timeoutMs = quorvex_test::scaledDeadlineMs (5000))
{
    const auto deadline = std::chrono::steady_clock::now() + std::chrono::milliseconds (timeoutMs);

    while (analyser.getNumFramesAnalysed() < count)
    {
        if (std::chrono::steady_clock::now() > deadline)
            return false;

        std::this_thread::sleep_for (std::chrono::milliseconds (1));
    }

    return true;
}

inline std::vector<juce::Point<float>> pathPoints (const juce::Path& path)
{
    std::vector<juce::Point<float>> points;
    juce::Path::Iterator it (path);

    while (it.next())
        points.emplace_back (it.x1, it.y1);

    return points;
}

// The documented horizontal position of a frequency: ln(f / 20) / ln(1000) of the width, rounded.
inline int expectedColumn (double hz, float width = plotWidth)
{
    return juce::roundToInt (std::log (hz / minHz) / std::log ((double) maxHz / minHz) * width);
}

inline double binFrequency (int bin, double sampleRate) { return bin * sampleRate / fftSize; }

// Height above the bottom edge of the curve's point in pixel column `column`; NaN if none.
inline float heightAt (const std::vector<juce::Point<float>>& points, int column, const juce::Rectangle<float>& bounds)
{
    for (size_t i = 2; i < points.size(); ++i)
        if (juce::roundToInt (points[i].x - bounds.getX()) == column)
            return bounds.getBottom() - points[i].y;

    return std::nanf ("");
}

// Writes a sine that completes exactly `bin` cycles every fftSize samples, continuing from `position`.
inline void fillBinCentreSine (juce::AudioBuffer<float>& buffer, int bin, float amplitude, juce::int64& position)
{
    for (int i = 0; i < buffer.getNumSamples(); ++i)
    {
        const auto phase = juce::MathConstants<double>::twoPi * (double) bin * (double) (position + i) / fftSize;

        for (int c = 0; c < buffer.getNumChannels(); ++c)
            buffer.setSample (c, i, amplitude * (float) std::sin (phase));
    }

    position += buffer.getNumSamples();
}
} // namespace analyser_test
