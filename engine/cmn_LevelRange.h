#pragma once

#include <juce_audio_basics/juce_audio_basics.h>

namespace cmn
{
// The range of a level slider position: 0..1, where every mapping (to and from
// 0..1, and snapping) only clamps into the range; no interval, no skew.
template <typename ValueType>
juce::NormalisableRange<ValueType> makeLevelRange()
{
    auto clamp = [] (ValueType start, ValueType end, ValueType v) { return juce::jlimit (start, end, v); };
    return juce::NormalisableRange<ValueType> (ValueType (0), ValueType (1), clamp, clamp, clamp);
}

// e^-0.3 rounded to float: the slider position of 0 dB, the default of both level parameters.
inline constexpr float levelZeroDecibelPosition = 0.740818202495575f;

// The level law: slider position x stands for 20·ln(x) + 6 dB; x = 0 is -100 dB (silence).
// Worked in single precision: there 20·ln(e^-0.3 as a float) is exactly -6, so the
// default position is exactly 0 dB and unity gain (in double it would be -2.4e-7 dB).
inline float levelPositionToDecibels (float x) noexcept
{
    return x > 0.0f ? 20.0f * std::log (x) + 6.0f : -100.0f;
}

inline float levelPositionToGain (float x) noexcept
{
    const auto dB = levelPositionToDecibels (x);
    return dB > -100.0f ? (float) std::pow (10.0, 0.05 * (double) dB) : 0.0f;
}
} // namespace cmn
