#pragma once

#include <juce_gui_basics/juce_gui_basics.h>

#include <memory>

namespace cmn
{
class PluginLatestVersionChecker;

// Content of the new-version window: the message, the release notes, "OK" (open the
// download address in the browser) and "Cancel". The window is a desktop window of its
// own and may outlive the editor and its checker, so the download address is copied when
// the window opens and the checker is not reached again.
class PluginLatestVersionUserDialog : public juce::Component,
                                      public juce::Button::Listener
{
public:
    static constexpr int contentWidth = 518;
    static constexpr int contentHeight = 269;
    static constexpr int iconResourceId = 28;

    explicit PluginLatestVersionUserDialog (const PluginLatestVersionChecker& checker);
    ~PluginLatestVersionUserDialog() override;

    // Builds the content and opens the window asynchronously; the window deletes itself
    // and its content when dismissed. Returns the window at once.
    static juce::DialogWindow* launch (const PluginLatestVersionChecker& checker);

    static juce::String getWindowTitle();
    static juce::String getMessageText();

    void paint (juce::Graphics& g) override;
    void resized() override;
    void buttonClicked (juce::Button* button) override;

    bool hasIcon() const noexcept { return icon != nullptr; }
    const juce::String& getDownloadUrl() const noexcept { return downloadUrl; }

private:
    static std::unique_ptr<juce::Drawable> loadIcon();

    const juce::String downloadUrl;
    std::unique_ptr<juce::Label> messageLabel;
    std::unique_ptr<juce::TextButton> okButton;
    std::unique_ptr<juce::TextButton> cancelButton;
    std::unique_ptr<juce::Label> releaseNotesLabel;
    std::unique_ptr<juce::TextEditor> releaseNotesEditor;
    std::unique_ptr<juce::Drawable> icon;

    JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR (PluginLatestVersionUserDialog)
};
} // namespace cmn
