/*
 * Builds the new-version window and handles its two buttons. launch creates the content from a
 * checker, hands it to an asynchronously launched DialogWindow and then sets the content size
 * again. The constructor fills the labels, the buttons and a read-only release-notes editor from
 * the checker's data. buttonClicked ends the window's modal state and, on OK, opens the copied
 * download address. Each text shown puts the product name from the build's version in place of
 * "_VER_".
 */
#include "cmn_PluginLatestVersionUserDialog.h"

#include "BinResManager.h"
#include "cmn_ExternalLauncher.h"
#include "cmn_PluginLatestVersionChecker.h"
#include "cmn_PluginLookAndFeel.h"
#include "cmn_PluginVersion.h"

namespace cmn
{
namespace
{
// Label text height; the icon is a fixed 64-pixel square ending at x = 84, just left of the
// message label at x = 88.
constexpr float labelFontHeight = 15.0f;
const juce::Rectangle<float> iconArea { 20.0f, 17.0f, 64.0f, 64.0f };

// Replaces every "_VER_" in the text, so a text without that marker comes back unchanged.
juce::String withProductName (const juce::String& text)
{
    return text.replace ("_VER_", PluginVersion::CURRENT().productName);
}

std::unique_ptr<juce::Label> makeLabel (const juce::String& name, const juce::String& text)
{
    auto label = std::make_unique<juce::Label> (name, text);
    label->setFont (juce::Font (labelFontHeight, juce::Font::plain));
    label->setJustificationType (juce::Justification::topLeft);
    label->setEditable (false, false, false);
    return label;
}
} // namespace

PluginLatestVersionUserDialog::PluginLatestVersionUserDialog (const PluginLatestVersionChecker& checker)
    : downloadUrl (checker.getDownloadUrl())
{
    messageLabel = makeLabel ("Content Label", getMessageText());
    addAndMakeVisible (*messageLabel);

    okButton = std::make_unique<juce::TextButton> ("OK Button");
    okButton->setButtonText ("OK");
    okButton->addListener (this);
    addAndMakeVisible (*okButton);

    cancelButton = std::make_unique<juce::TextButton> ("Cancel Button");
    cancelButton->setButtonText ("Cancel");
    cancelButton->addListener (this);
    addAndMakeVisible (*cancelButton);

    releaseNotesLabel = makeLabel ("Change Log Label", "Release Notes:");
    addAndMakeVisible (*releaseNotesLabel);

    releaseNotesEditor = std::make_unique<juce::TextEditor> ("Change Log");
    releaseNotesEditor->setMultiLine (true, true);
    releaseNotesEditor->setReturnKeyStartsNewLine (true);
    releaseNotesEditor->setReadOnly (true);
    releaseNotesEditor->setScrollbarsShown (true);
    releaseNotesEditor->setCaretVisible (false);
    releaseNotesEditor->setPopupMenuEnabled (false);
    // Passing false puts the release notes in without sending a change message.
    releaseNotesEditor->setText (checker.getReleaseNotes(), false);
    addAndMakeVisible (*releaseNotesEditor);

    // Null when the resource is missing or is not SVG; paint then draws only the background.
    icon = loadIcon();
}

PluginLatestVersionUserDialog::~PluginLatestVersionUserDialog()
{
    okButton->removeListener (this);
    cancelButton->removeListener (this);
}

std::unique_ptr<juce::Drawable> PluginLatestVersionUserDialog::loadIcon()
{
    juce::MemoryBlock block;

    // The resource is read as text and must have an "svg" root tag; anything else leaves the
    // dialog without an icon rather than failing.
    if (! EmbededBinaryResources::getBinResource (iconResourceId, block))
        return {};

    const auto xml = juce::parseXML (juce::String::createStringFromData (block.getData(), (int) block.getSize()));

    if (xml == nullptr || ! xml->getTagName().equalsIgnoreCase ("svg"))
        return {};

    return juce::Drawable::createFromSVG (*xml);
}

juce::String PluginLatestVersionUserDialog::getWindowTitle()
{
    return withProductName ("A new version of '_VER_' is available");
}

juce::String PluginLatestVersionUserDialog::getMessageText()
{
    return withProductName ("A new version of '_VER_' is available - would you like to download it?");
}

juce::DialogWindow* PluginLatestVersionUserDialog::launch (const PluginLatestVersionChecker& checker)
{
    auto content = std::make_unique<PluginLatestVersionUserDialog> (checker);
    // The content is sized before launch so that the window is built around 518×269.
    content->setSize (contentWidth, contentHeight);

    juce::DialogWindow::LaunchOptions options;
    options.dialogTitle = getWindowTitle();
    options.dialogBackgroundColour = getAppLookAndFeel().backgroundColour;
    // The window takes ownership of the content and deletes it with itself.
    options.content.setOwned (content.release());
    options.componentToCentreAround = nullptr;
    options.escapeKeyTriggersCloseButton = true;
    options.useNativeTitleBar = true;
    options.resizable = false;
    options.useBottomRightCornerResizer = false;
    auto* window = options.launchAsync();

    // The window was sized around the content before it switched to the native title bar,
    // which leaves it a JUCE frame too large: give the content its own size back.
    if (window != nullptr)
        window->setContentComponentSize (contentWidth, contentHeight);

    return window;
}

void PluginLatestVersionUserDialog::paint (juce::Graphics& g)
{
    g.fillAll (getAppLookAndFeel().backgroundColour);

    if (icon != nullptr)
        icon->drawWithin (g, iconArea, juce::RectanglePlacement::stretchToFit, 1.0f);
}

void PluginLatestVersionUserDialog::resized()
{
    const auto w = getWidth(), h = getHeight();
    // Labels and editor sit at fixed positions for the 518×269 content, while the buttons follow
    // the bottom-right corner: at 518×269, Cancel lands at (424, 232) and OK at (340, 232),
    // leaving 14 pixels between them.
    messageLabel->setBounds (88, 40, 397, 51);
    releaseNotesLabel->setBounds (22, 92, 341, 24);
    releaseNotesEditor->setBounds (24, 112, 476, 102);
    cancelButton->setBounds (w - 94, h - 37, 70, 28);
    okButton->setBounds (w - 178, h - 37, 70, 28);
}

void PluginLatestVersionUserDialog::buttonClicked (juce::Button* button)
{
    // Content that is not inside a DialogWindow ignores the click.
    auto* window = findParentComponentOfClass<juce::DialogWindow>();

    if (window == nullptr)
        return;

    if (button == okButton.get())
    {
        const auto address = downloadUrl;   // the window may go once its modal state ends
        // Modal result 1 stands for OK and 0 for Cancel.
        window->exitModalState (1);
        ExternalLauncher::launchInDefaultBrowser (juce::URL (address));
    }
    else if (button == cancelButton.get())
    {
        window->exitModalState (0);
    }
}
} // namespace cmn
