/*
 * Builds the application's window around the client window: a self-drawn title bar holding an
 * audio set-up button, content that sizes the window, and no user resizing. On creation the window
 * limits the editor to the main display's work area minus the window frame and centres itself
 * there. After each resize, and each change of native window, it passes the editor's size limits
 * plus the frame to sizeLimits. The button posts its click so the settings dialog opens over the
 * client window.
 */
#include "cmn_StndlPluginMainWnd.h"

#include "cmn_PluginEditor.h"
#include "cmn_PluginLookAndFeel.h"

namespace cmn
{
namespace
{
constexpr int audioSetupButtonX = 8;
constexpr int audioSetupButtonWidth = 110;
constexpr int audioSetupButtonMargin = 3;
} // namespace

StndlPluginMainWnd::StndlPluginMainWnd (StndlPluginHolder& holderToUse)
    : juce::DocumentWindow (JucePlugin_Name, getAppLookAndFeel().backgroundColour,
                            juce::DocumentWindow::minimiseButton | juce::DocumentWindow::closeButton),
      holder (holderToUse)
{
    // The set-up button is laid out inside getTitleBarArea, the title bar this window draws
    // itself.
    setUsingNativeTitleBar (false);

    // Posted, so that the click has ended before the dialog takes the window modally.
    audioSetupButton.onClick = [this]
    {
        // The SafePointer and the client check cover a window closed, or a content component gone,
        // before the posted call runs.
        juce::MessageManager::callAsync ([safeThis = juce::Component::SafePointer<StndlPluginMainWnd> (this)]
                                         {
                                             if (safeThis != nullptr)
                                                 if (auto* client = safeThis->getClientWnd())
                                                     safeThis->holder.showAudioSettingsDialog (client);
                                         });
    };
    // Calling Component's own version adds the button to the window itself, over the title bar,
    // rather than to the content.
    juce::Component::addAndMakeVisible (audioSetupButton);

    // With the second argument true, the window follows the client's size, which in turn follows
    // the editor.
    setContentOwned (new StndlPluginClientWnd (holder), true);
    setResizable (false, false);
    placeOnScreen();
}

void StndlPluginMainWnd::placeOnScreen()
{
    // A window without a peer appears on the main display, as centreWithSize assumes.
    const auto* display = juce::Desktop::getInstance().getDisplays().getPrimaryDisplay();

    if (display == nullptr)
    {
        centreWithSize (getWidth(), getHeight());
        return;
    }

    // For example, a work area of 1920x1040 with a window of 820x640 around an 800x600 client
    // leaves a frame of 20x40, so the editor is limited to 1900x1000.
    const auto area = getDesktopWorkArea (*display);

    if (auto* client = getClientWnd())
        if (auto* editor = dynamic_cast<PluginEditor*> (client->getEditor()))
            editor->limitSizeTo (area.getWidth() - (getWidth() - client->getWidth()),
                                 area.getHeight() - (getHeight() - client->getHeight()));

    const auto centred = getLocalBounds().withCentre (area.getCentre());
    // The top-left corner is clamped into the area. A 1200-pixel-high window centred in a
    // 1040-pixel area would start at -80 and instead starts at the top, keeping its title bar
    // reachable.
    setBounds (centred.withPosition (juce::jmax (centred.getX(), area.getX()), juce::jmax (centred.getY(), area.getY())));
}

StndlPluginMainWnd::~StndlPluginMainWnd() = default;

StndlPluginClientWnd* StndlPluginMainWnd::getClientWnd() const
{
    return dynamic_cast<StndlPluginClientWnd*> (getContentComponent());
}

void StndlPluginMainWnd::closeButtonPressed()
{
    // Closing the window quits the whole application.
    juce::JUCEApplication::quit();
}

void StndlPluginMainWnd::resized()
{
    juce::DocumentWindow::resized();

    const auto titleBar = getTitleBarArea();
    // The button sits 8 pixels in from the title bar's left edge, 110 wide and inset 3 pixels top
    // and bottom. Its height is clamped to zero for a very low title bar.
    audioSetupButton.setBounds (titleBar.getX() + audioSetupButtonX, titleBar.getY() + audioSetupButtonMargin,
                                audioSetupButtonWidth, juce::jmax (0, titleBar.getHeight() - 2 * audioSetupButtonMargin));
    publishSizeLimits();
}

void StndlPluginMainWnd::parentHierarchyChanged()
{
    juce::DocumentWindow::parentHierarchyChanged();

    // Also called when the window gets a new native window.
    publishSizeLimits();
}

void StndlPluginMainWnd::publishSizeLimits()
{
    auto* client = getClientWnd();
    auto* editor = client != nullptr ? client->getEditor() : nullptr;
    auto* limits = editor != nullptr ? editor->getConstrainer() : nullptr;

    // The limits need a native window, so nothing is published until the window is on the desktop.
    if (limits == nullptr || ! isOnDesktop())
        return;

    // The window is the editor with the title bar and the border around it.
    const auto frame = juce::Point<int> (getWidth() - editor->getWidth(), getHeight() - editor->getHeight());
    sizeLimits.set (frame + juce::Point<int> (limits->getMinimumWidth(), limits->getMinimumHeight()),
                    frame + juce::Point<int> (limits->getMaximumWidth(), limits->getMaximumHeight()));
}
} // namespace cmn
