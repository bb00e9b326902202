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
    return juce::NormalisableRange<ValueType> (ValueType (0), ValueType (1), clamp, clamp,
                                               [] (ValueType start, ValueType end, ValueType v) { return juce::jlimit (start, end, v); });
}

// The level law: slider position x stands for 20·ln(x) + 6 dB; x = 0 is -100 dB (silence).
inline double levelPositionToDecibels (double x) noexcept
{
    return x > 0.0 ? 20.0 * std::log (x) + 6.0 : -100.0;
}

inline float levelPositionToGain (float x) noexcept
{
    const auto dB = levelPositionToDecibels (x);
    return dB > -100.0 ? (float) std::pow (10.0, 0.05 * dB) : 0.0f;
}

// e^-0.3: the slider position of 0 dB, the default of both level parameters.
inline const float levelZeroDecibelPosition = std::exp (-0.3f);
} // namespace cmn
