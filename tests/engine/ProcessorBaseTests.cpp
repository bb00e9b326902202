#include "QuorvexProcessor.h"

#include <gtest/gtest.h>

TEST (ProcessorBase, HasElevenParametersInLayoutOrder)
{
    QuorvexProcessor processor;
    const juce::StringArray expected { "in_level", "bypass", "out_level", "drive", "blend", "bass",
                                       "middle", "treble", "presence", "overdrive", "level" };
    juce::StringArray ids;

    for (auto* p : processor.getParameters())
        ids.add (dynamic_cast<juce::AudioProcessorParameterWithID*> (p)->paramID);

    EXPECT_EQ (ids, expected);
}
