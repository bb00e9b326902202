#include "cmn_StndlPluginMainWnd.h"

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
    setUsingNativeTitleBar (false);

    // Posted, so that the click has ended before the dialog takes the window modally.
    audioSetupButton.onClick = [this]
    {
        juce::MessageManager::callAsync ([safeThis = juce::Component::SafePointer<StndlPluginMainWnd> (this)]
                                         {
                                             if (safeThis != nullptr)
                                                 if (auto* client = safeThis->getClientWnd())
                                                     safeThis->holder.showAudioSettingsDialog (client);
                                         });
    };
    juce::Component::addAndMakeVisible (audioSetupButton);

    setContentOwned (new StndlPluginClientWnd (holder), true);
    setResizable (false, false);
    centreWithSize (getWidth(), getHeight());
}

StndlPluginMainWnd::~StndlPluginMainWnd() = default;

StndlPluginClientWnd* StndlPluginMainWnd::getClientWnd() const
{
    return dynamic_cast<StndlPluginClientWnd*> (getContentComponent());
}

void StndlPluginMainWnd::closeButtonPressed()
{
    juce::JUCEApplication::quit();
}

void StndlPluginMainWnd::resized()
{
    juce::DocumentWindow::resized();

    const auto titleBar = getTitleBarArea();
    audioSetupButton.setBounds (titleBar.getX() + audioSetupButtonX, titleBar.getY() + audioSetupButtonMargin,
                                audioSetupButtonWidth, juce::jmax (0, titleBar.getHeight() - 2 * audioSetupButtonMargin));
}
} // namespace cmn
