/*
 * Tests the about box in two ways: the pure layout function at fixed sizes, and the box opened as
 * a modal dialog inside a visible editor window. Each fixture test opens a fresh editor on the
 * desktop and opens the box through the static showDialog call. It then checks geometry, colours,
 * painted pixels, clicks and keyboard focus. Clicks and key presses go through the window's peer,
 * and link launches are read back from the fixture's recorder. TearDown cancels every modal
 * component and waits for the dialog to leave before the editor closes.
 */
#include "EditorTestSupport.h"
#include "MouseInjection.h"
#include "cmn_ExternalLauncher.h"
#include "cmn_FullClientDialog.h"
#include "cmn_PluginAboutBox.h"
#include "cmn_PluginLookAndFeel.h"
#include "cmn_PluginWebSettings.h"

using cmn::PluginAboutBox;
using quorvex_test::pumpUntil;

namespace
{
// Registered during static initialisation so gtest sets this environment up before any test in the
// binary runs; the pointer is kept only to force the call.
[[maybe_unused]] auto* const userFolders = ::testing::AddGlobalTestEnvironment (new quorvex_test::TemporaryUserFolders);

// Scans the area row by row and returns at the first pixel whose packed ARGB differs from colour,
// so an empty area gives false. The comparison is exact, so anti-aliased edges also count as
// different.
bool hasPixelOtherThan (const juce::Image& image, juce::Rectangle<int> area, juce::Colour colour)
{
    for (int y = area.getY(); y < area.getBottom(); ++y)
        for (int x = area.getX(); x < area.getRight(); ++x)
            if (image.getPixelAt (x, y).getARGB() != colour.getARGB())
                return true;

    return false;
}
} // namespace

TEST (AboutBoxLayout, StandardSizeWithLogo)
{
    // At 400 x 380 with a logo there is a 20-pixel margin and an 80-pixel logo square. The name
    // starts 15 pixels right of the logo (20 + 80 + 15 = 115) and runs to the right margin (400 -
    // 20 - 115 = 265).
    const auto layout = PluginAboutBox::getLayout (400, 380, true);

    EXPECT_EQ (layout.logo, juce::Rectangle<int> (20, 20, 80, 80));
    EXPECT_EQ (layout.name, juce::Rectangle<int> (115, 20, 265, 80));
    EXPECT_EQ (layout.version, juce::Rectangle<int> (20, 100, 360, 35));
    EXPECT_EQ (layout.copyright, juce::Rectangle<int> (20, 165, 360, 24));
    EXPECT_EQ (layout.link, juce::Rectangle<int> (20, 214, 360, 30));
    EXPECT_FLOAT_EQ (layout.nameFontHeight, 28.0f);
    EXPECT_FLOAT_EQ (layout.versionFontHeight, 21.0f);
    EXPECT_FLOAT_EQ (layout.copyrightFontHeight, 18.0f);
}

TEST (AboutBoxLayout, WithoutLogoTheNameStartsAfterTheGap)
{
    // Without a logo the name keeps the same 15-pixel gap after the left margin (20 + 15 = 35) and
    // widens to 400 - 20 - 35 = 345. The rows below do not move.
    const auto layout = PluginAboutBox::getLayout (400, 380, false);

    EXPECT_TRUE (layout.logo.isEmpty());
    EXPECT_EQ (layout.name, juce::Rectangle<int> (35, 20, 345, 80));
    EXPECT_EQ (layout.version, juce::Rectangle<int> (20, 100, 360, 35));
    EXPECT_EQ (layout.link, juce::Rectangle<int> (20, 214, 360, 30));
}

TEST (AboutBoxLayout, BoxSmallerThanItsMarginsHasNoNegativeSizes)
{
    // 30 x 30 leaves nothing inside the 20-pixel margins, so every rectangle must clamp to zero
    // size instead of going negative. The link collapses to the margin corner (20, 20).
    const auto layout = PluginAboutBox::getLayout (30, 30, true);

    for (const auto& r : { layout.logo, layout.name, layout.version, layout.copyright, layout.link })
    {
        EXPECT_GE (r.getWidth(), 0);
        EXPECT_GE (r.getHeight(), 0);
    }

    EXPECT_EQ (layout.link, juce::Rectangle<int> (20, 20, 0, 0));
}

//==============================================================================
class AboutBoxInEditor : public ::testing::Test
{
public:
    // The editor goes on the desktop because the tests send clicks and keys through the window's
    // peer, which only a component on the desktop has.
    void SetUp() override
    {
        editor = &h.openEditor();
        editor->setSize (1024, 600);
        editor->addToDesktop (juce::ComponentPeer::windowIsTemporary);
        editor->setVisible (true);
    }

    void TearDown() override
    {
        // Closes whatever dialog a test left open, then waits for it to leave the editor before
        // the window goes, so no dialog outlives the editor it covers.
        juce::ModalComponentManager::getInstance()->cancelAllModalComponents();
        EXPECT_TRUE (pumpUntil ([this] { return ! hasDialogChild(); }));
        editor->removeFromDesktop();
        h.closeEditor();
    }

    bool hasDialogChild() const { return quorvex_test::hasDialogChild (*editor); }
    cmn::FullClientDialog* findDialog() const { return quorvex_test::findShownDialog (*editor); }

    // Returns null when no dialog appeared or its content is not an about box, so each test can
    // ASSERT_NE before using the result.
    PluginAboutBox* open()
    {
        PluginAboutBox::showDialog (*editor);
        auto* dialog = findDialog();
        return dialog != nullptr ? dynamic_cast<PluginAboutBox*> (dialog->getContent()) : nullptr;
    }

    quorvex_test::EditorHarness h;
    QuorvexEditor* editor = nullptr;
    // Holds the addresses the code asked the launcher to open while the fixture lives; the tests
    // compare its openedAddresses.
    cmn::ExternalLauncher::Recorder launches;
};

TEST_F (AboutBoxInEditor, OpensInTheDialogFrameAtItsSize)
{
    auto* box = open();
    ASSERT_NE (box, nullptr);

    EXPECT_EQ (findDialog()->getName(), "About");
    EXPECT_EQ (box->getWidth(), 400);
    EXPECT_EQ (box->getHeight(), 380);
    EXPECT_TRUE (box->isOpaque());
    EXPECT_TRUE (box->hasLogo());
    EXPECT_EQ (box->getNumChildComponents(), 1);   // the link only: the frame's X closes it
}

TEST_F (AboutBoxInEditor, LinkTextFontColourAndAddress)
{
    auto* box = open();
    ASSERT_NE (box, nullptr);
    auto& link = box->getLink();
    auto& lookAndFeel = cmn::getAppLookAndFeel();

    EXPECT_EQ (link.getButtonText(), "Other software from Vantrel");
    EXPECT_EQ (link.getBounds(), juce::Rectangle<int> (20, 214, 360, 30));
    EXPECT_TRUE (link.getTooltip().isEmpty());
    EXPECT_TRUE (link.isVisible());
    EXPECT_EQ (link.getURL().toString (true), cmn::PluginWebSettings::fromBuild().siteUrl + "/products");

    // The accent colour darker by 0.4: each channel times 1 / 1.4, truncated; alpha kept.
    const auto accent = lookAndFeel.accentColour;
    // Worked example: a channel of 200 gives 200 / 1.4 = 142.86, which the cast cuts to 142.
    const auto darker = juce::Colour ((juce::uint8) (accent.getRed() / 1.4f), (juce::uint8) (accent.getGreen() / 1.4f),
                                      (juce::uint8) (accent.getBlue() / 1.4f), accent.getAlpha());
    EXPECT_EQ (link.findColour (juce::HyperlinkButton::textColourId), darker);
}

TEST_F (AboutBoxInEditor, ClickOnTheLinkOpensTheMakersSiteAndLeavesTheBoxOpen)
{
    auto* box = open();
    ASSERT_NE (box, nullptr);
    // Lets calls posted while the box opened run before the click, so the click meets the settled
    // box.
    ASSERT_TRUE (quorvex_test::runPostedCalls());

    auto& link = box->getLink();
    mouse_injection::click (*editor, link, link.getLocalBounds().getCentre());
    // The launch can arrive through the message loop, so the test pumps messages until the
    // recorder holds an address or pumpUntil gives up.
    ASSERT_TRUE (pumpUntil ([this] { return ! launches.openedAddresses.isEmpty(); }));
    ASSERT_TRUE (quorvex_test::runPostedCalls());

    EXPECT_EQ (launches.openedAddresses, juce::StringArray (cmn::PluginWebSettings::fromBuild().siteUrl + "/products"));
    // The dialog is still found after the click, so following the link leaves the box open.
    EXPECT_NE (findDialog(), nullptr);
}

TEST_F (AboutBoxInEditor, PaintsLogoTextsAndScreenshot)
{
    auto* box = open();
    ASSERT_NE (box, nullptr);
    ASSERT_TRUE (quorvex_test::runPostedCalls());

    // The snapshot covers the box alone in its own coordinates, so the rectangles from getLayout
    // apply to it directly.
    const auto image = box->createComponentSnapshot (box->getLocalBounds());
    const auto background = cmn::getAppLookAndFeel().backgroundColour;
    const auto layout = PluginAboutBox::getLayout (400, 380, true);

    EXPECT_EQ (image.getPixelAt (5, 5).getARGB(), background.getARGB());   // the margin
    EXPECT_TRUE (hasPixelOtherThan (image, layout.logo, background));
    EXPECT_TRUE (hasPixelOtherThan (image, layout.name, background));
    EXPECT_TRUE (hasPixelOtherThan (image, layout.version, background));
    EXPECT_TRUE (hasPixelOtherThan (image, layout.copyright, background));
    // This band, y 290 to 360, lies below the link, which ends at 214 + 30 = 244, and must be pure
    // background.
    EXPECT_FALSE (hasPixelOtherThan (image, { 20, 290, 360, 70 }, background));   // nothing below the link

    EXPECT_TRUE (quorvex_test::saveScreenshot (image, "about_box.png"));
    EXPECT_TRUE (quorvex_test::saveScreenshot (editor->createComponentSnapshot (editor->getLocalBounds()), "about_box_in_editor.png"));
}

// Escape as the windowing system delivers it, through the window's peer.
TEST_F (AboutBoxInEditor, EscapeClosesIt)
{
    ASSERT_NE (open(), nullptr);
    EXPECT_TRUE (mouse_injection::pressKey (*editor, juce::KeyPress (juce::KeyPress::escapeKey)));
    EXPECT_TRUE (pumpUntil ([this] { return ! hasDialogChild(); })) << "the dialog is still there";
    EXPECT_EQ (juce::Component::getNumCurrentlyModalComponents(), 0);
}

// Return right after the box opens launches nothing: the focus starts on the box, not on the
// link. Tab moves it to the link, which then shows a focus mark, and Return opens the site.
TEST_F (AboutBoxInEditor, ReturnAtOnceOpensNothingAndTheLinkShowsItsFocus)
{
    // Keyboard checks need the window to hold the focus. If the display will not grant it, the
    // test stops here instead of failing later on a misleading focus check.
    ASSERT_TRUE (mouse_injection::activateWindow (*editor)) << "this display gave the window no keyboard focus";
    auto* box = open();
    ASSERT_NE (box, nullptr);
    auto& link = box->getLink();
    // Taken before any focus change, for comparison with the focused snapshot further down.
    const auto unfocusedLink = box->createComponentSnapshot (link.getBounds());

    EXPECT_TRUE (box->hasKeyboardFocus (false));
    EXPECT_FALSE (link.hasKeyboardFocus (false));
    mouse_injection::pressKey (*editor, juce::KeyPress (juce::KeyPress::returnKey));
    // Posted calls run before the recorder is checked, so a launch delayed by the message loop
    // would still show up as a failure.
    ASSERT_TRUE (quorvex_test::runPostedCalls());
    EXPECT_TRUE (launches.openedAddresses.isEmpty()) << launches.openedAddresses.joinIntoString (" ");
    ASSERT_NE (findDialog(), nullptr);

    mouse_injection::pressKey (*editor, juce::KeyPress (juce::KeyPress::tabKey));
    ASSERT_TRUE (link.hasKeyboardFocus (false));
    const auto focusedLink = box->createComponentSnapshot (link.getBounds());
    EXPECT_TRUE (quorvex_test::saveScreenshot (focusedLink, "about_box_link_focused.png"));

    // The mark: a frame round the text in the link's colour. Its left side lies in a column
    // just before the text, where the unfocused link shows only the box's background.
    const auto background = cmn::getAppLookAndFeel().backgroundColour;
    // Width of the link text in the bold font at 17.25 pixels. besideText then starts 8 pixels
    // left of the centred text and is 6 wide, so it ends 2 pixels before the text begins.
    const auto textWidth = juce::roundToInt (cmn::getAppLookAndFeel().boldFont.withHeight (17.25f).getStringWidthFloat (link.getButtonText()));
    const juce::Rectangle<int> besideText ((link.getWidth() - textWidth) / 2 - 8, 0, 6, link.getHeight());
    const auto countMarked = [&] (const juce::Image& image)
    {
        int n = 0;

        for (int y = besideText.getY(); y < besideText.getBottom(); ++y)
            for (int x = besideText.getX(); x < besideText.getRight(); ++x)
            {
                const auto c = image.getPixelAt (x, y);
                // A pixel counts as marked when its red, green and blue together differ from the
                // background by more than 30. That tolerates faint anti-aliasing but not a drawn
                // line.
                n += std::abs (c.getRed() - background.getRed()) + std::abs (c.getGreen() - background.getGreen())
                             + std::abs (c.getBlue() - background.getBlue()) > 30 ? 1 : 0;
            }

        return n;
    };

    EXPECT_EQ (countMarked (unfocusedLink), 0) << "the unfocused link draws beside its text";
    // Requiring more than half the link's height in marked pixels asks for a vertical line beside
    // the text, not a stray dot.
    EXPECT_GT (countMarked (focusedLink), link.getHeight() / 2) << "no focus mark beside the text";

    mouse_injection::pressKey (*editor, juce::KeyPress (juce::KeyPress::returnKey));
    ASSERT_TRUE (pumpUntil ([this] { return ! launches.openedAddresses.isEmpty(); })) << "Return on the link opened nothing";
    EXPECT_EQ (launches.openedAddresses, juce::StringArray (cmn::PluginWebSettings::fromBuild().siteUrl + "/products"));

    // Tab goes round the box and its link only.
    mouse_injection::pressKey (*editor, juce::KeyPress (juce::KeyPress::tabKey));
    // With the link focused, one Tab wraps back to the box itself.
    EXPECT_TRUE (box->hasKeyboardFocus (false));
}
