#pragma once

#include <juce_audio_processors/juce_audio_processors.h>

#include "cmn_XmlReader.h"

#include <cmath>

namespace cmn
{
// Number text from outside read as a value of a parameter whose range is low..high: the
// leading number, limited to the range in double, so that it never becomes infinity as a
// float ("1e39" gives `high`). Text that is not a number reads as 0, as the framework reads
// it; a number that is not finite gives `fallback`, the parameter's default: a file, a state
// block or a text has no last value to keep, and 0 would silence a level.
inline double readParameterNumber (const juce::String& text, double low, double high, double fallback) noexcept
{
    const auto number = readNumber (text);

    if (number.kind == NumberText::Kind::notFinite)
        return fallback;

    return juce::jlimit (low, high, number.kind == NumberText::Kind::finite ? number.value : 0.0);
}

// The parameters of the processor. They are JUCE's float and bool parameters in every
// respect (id, name, range, default, texts, attributes) except for what they keep of a
// normalised value given from outside (host automation, the parameter tree, snapshots,
// attachments), whose setValue stores it as it comes:
//  - a finite value outside 0..1 is clamped into 0..1;
//  - NaN or an infinity changes nothing: the parameter keeps its last value (its default
//    until it is first set), so one bad automation point leaves the sound as it was.
//
// JUCE keeps the value of its own classes private to their setValue, so these two keep
// theirs here and answer get() from it; the base classes' copy stays at the default and is
// never read.
class FloatParameter final : public juce::AudioParameterFloat
{
public:
    FloatParameter (const juce::ParameterID& parameterID, const juce::String& parameterName,
                    juce::NormalisableRange<float> normalisableRange, float defaultValue,
                    const juce::AudioParameterFloatAttributes& attributes = {})
        : juce::AudioParameterFloat (parameterID, parameterName, normalisableRange, defaultValue, attributes),
          value (defaultValue)
    {
    }

    float get() const noexcept { return value.load(); }
    operator float() const noexcept { return get(); }

    FloatParameter& operator= (float newValue)
    {
        if (get() != newValue)
            setValueNotifyingHost (convertTo0to1 (newValue));

        return *this;
    }

    float getValue() const override { return convertTo0to1 (value.load()); }

    void setValue (float newValue) override
    {
        if (! std::isfinite (newValue))
            return;

        value = range.convertFrom0to1 (juce::jlimit (0.0f, 1.0f, newValue));
        valueChanged (get());
    }

private:
    std::atomic<float> value;

    JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR (FloatParameter)
};

class BoolParameter final : public juce::AudioParameterBool
{
public:
    BoolParameter (const juce::ParameterID& parameterID, const juce::String& parameterName, bool defaultValue,
                   const juce::AudioParameterBoolAttributes& attributes = {})
        : juce::AudioParameterBool (parameterID, parameterName, defaultValue, attributes),
          value (defaultValue ? 1.0f : 0.0f)
    {
    }

    bool get() const noexcept { return value.load() >= 0.5f; }
    operator bool() const noexcept { return get(); }

    BoolParameter& operator= (bool newValue)
    {
        if (get() != newValue)
            setValueNotifyingHost (newValue ? 1.0f : 0.0f);

        return *this;
    }

    float getValue() const override { return value.load(); }

    void setValue (float newValue) override
    {
        if (! std::isfinite (newValue))
            return;

        value = juce::jlimit (0.0f, 1.0f, newValue);
        valueChanged (get());
    }

private:
    std::atomic<float> value;

    JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR (BoolParameter)
};
} // namespace cmn
