#pragma once

#include <juce_gui_basics/juce_gui_basics.h>

#include <memory>

namespace cmn
{
// The small message box of the update check ("up to date", "no internet") shown inside the
// editor through the dialog frame: a question-mark disc, the message and an "Ok" button.
class VersionIsAppOfDateDialog : public juce::Component
{
public:
    static constexpr int contentWidth = 500;
    static constexpr int contentHeight = 200;
    static constexpr const char* title = "Latest Version Checker";

    VersionIsAppOfDateDialog (juce::Component* parent, const juce::String& message);
    ~VersionIsAppOfDateDialog() override;

    // Shows `message` over `parent`; nothing happens when the parent is null.
    static void showDialog (juce::Component* parent, const juce::String& message);

    void paint (juce::Graphics& g) override;
    void resized() override;

    const juce::String& getMessage() const noexcept { return message; }
    juce::TextButton& getOkButton() noexcept { return *okButton; }

    // Painting geometry at the current size.
    juce::Rectangle<int> getIconArea() const;
    juce::Rectangle<int> getTextArea() const;

private:
    static constexpr int margin = 10;
    static constexpr int buttonRowHeight = 24;

    void closeFrame();

    juce::String message;
    std::unique_ptr<juce::TextButton> okButton;

    JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR (VersionIsAppOfDateDialog)
};
} // namespace cmn
