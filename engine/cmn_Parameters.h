#pragma once

#include <juce_audio_processors/juce_audio_processors.h>

#include "cmn_XmlReader.h"

#include <cmath>

namespace cmn
{
// Whether number text from outside reads as a number that is not finite: "inf", "infinity" or
// "nan" in any letter case after white space and a sign, or a decimal number whose magnitude
// is beyond double's ("1e400", a digit string hundreds of digits long). Text with no leading
// number ("abc") is not a number at all and is not counted here.
inline bool isNonFiniteNumberText (const juce::String& text) noexcept
{
    constexpr juce::int64 exponentCap = 1000000; // far beyond any double, far from overflow

    auto s = text.toRawUTF8();

    while (*s == ' ' || (*s >= 9 && *s <= 13))
        ++s;

    if (*s == '-' || *s == '+')
        ++s;

    // `word` in lower case; ASCII letters differ from their capitals only in bit 0x20.
    const auto startsWith = [s] (const char* word) {
        for (int i = 0; word[i] != 0; ++i)
            if (s[i] == 0 || (char) (s[i] | 0x20) != word[i])
                return false;

        return true;
    };

    if (startsWith ("inf") || startsWith ("nan"))
        return true;

    // The decimal order of magnitude: the value is 0.d1d2... times 10 to this power.
    juce::int64 order = 0;
    bool nonZero = false, pointSeen = false;

    for (;; ++s)
    {
        if (*s >= '0' && *s <= '9')
        {
            if (! nonZero && *s == '0')
            {
                order -= pointSeen ? 1 : 0;
                continue;
            }

            nonZero = true;
            order += pointSeen ? 0 : 1;
        }
        else if (*s == '.' && ! pointSeen)
        {
            pointSeen = true;
        }
        else
        {
            break;
        }
    }

    if (! nonZero)
        return false;

    if (*s == 'e' || *s == 'E')
    {
        auto e = s + 1;
        const bool negativeExponent = *e == '-';

        if (*e == '-' || *e == '+')
            ++e;

        juce::int64 exponent = 0;

        for (; *e >= '0' && *e <= '9'; ++e)
            exponent = juce::jmin (exponentCap, exponent * 10 + (*e - '0'));

        order += negativeExponent ? -exponent : exponent;
    }

    // At a positive order the magnitude is at least 1, so a reading of 0 means an overflow
    // (the reader gives 0 for what it cannot hold); at a negative one it is an underflow to 0.
    return order > 0 && readNumberText (text) == 0.0;
}

// Number text from outside read as a value of a parameter whose range is low..high: the
// leading number, limited to the range in double, so that it never becomes infinity as a
// float ("1e39" gives `high`). Text that is not a number reads as 0, as the framework reads
// it; a number that is not finite gives `fallback`, the parameter's default: a file, a state
// block or a text has no last value to keep, and 0 would silence a level.
inline double readParameterNumber (const juce::String& text, double low, double high, double fallback) noexcept
{
    if (isNonFiniteNumberText (text))
        return fallback;

    return juce::jlimit (low, high, readNumberText (text));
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
