#pragma once

#include <juce_gui_basics/juce_gui_basics.h>

#include <initializer_list>

namespace cmn
{
// Drawing and layout shared by the three preset questions.
namespace PresetQuestion
{
// Background, the question icon at the left of the work area and the text beside it.
void paintQuestion (juce::Graphics& g, const juce::Component& question, const juce::String& text, int maximumLines,
                    float minimumHorizontalScale);

// Places the buttons in the bottom row: with u = row width / units, a gap of 2u, then each
// button 3u wide with a gap of u between them.
void layoutButtonRow (const juce::Component& question, int units, std::initializer_list<juce::Component*> buttons);

// The area above the button row.
juce::Rectangle<int> areaAboveButtonRow (const juce::Component& question);

// Shows a question modally inside the editor through the dialog frame, which owns it.
void show (juce::Component& editor, const juce::String& title, juce::Component* question);

// Posts the close command to the dialog frame that shows the question.
void closeQuestion (juce::Component& question);
} // namespace PresetQuestion
} // namespace cmn
