#pragma once

#include "cmn_DesktopWorkArea.h"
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
    void parentHierarchyChanged() override;

    StndlPluginClientWnd* getClientWnd() const;

    juce::TextButton audioSetupButton { "Audio setup..." };

private:
    // Opens inside the main display's work area (what the desktop's panels leave): the editor
    // gives up what the window needs around it, and a window still too large keeps its title
    // bar on the display.
    void placeOnScreen();
    // Tells the window manager the window's smallest and largest size: the editor's limits
    // with the window's frame around them, so that no window manager sizes the editor below
    // its minimum. Told again after each resize (the editor's limits may change with the
    // display) and for each new native window; the limits keep them told in between.
    void publishSizeLimits();

    StndlPluginHolder& holder;
    WindowSizeLimits sizeLimits { *this };

    JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR (StndlPluginMainWnd)
};
} // namespace cmn
