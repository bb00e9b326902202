#pragma once

#include "cmn_StndlPluginClientWnd.h"

namespace cmn
{
// The stand-alone application's window: the client window with the plug-in's editor as
// its content and, in the title bar, a button that opens the audio settings at any time
// (the toolbar's input-muted button shows only while the input is muted).
class StndlPluginMainWnd : public juce::DocumentWindow
{
public:
    explicit StndlPluginMainWnd (StndlPluginHolder& holder);
    ~StndlPluginMainWnd() override;

    void closeButtonPressed() override;
    void resized() override;

    StndlPluginClientWnd* getClientWnd() const;

    juce::TextButton audioSetupButton { "Audio setup..." };

private:
    // Opens inside the user area of the main display: the editor gives up what the window
    // needs around it, and a window still too large keeps its title bar on the display.
    void placeOnScreen();

    StndlPluginHolder& holder;

    JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR (StndlPluginMainWnd)
};
} // namespace cmn
