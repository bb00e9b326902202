// The shell's layout with the status bar and the spectrum view in place.
#include "EditorTestSupport.h"

#include "cmn_PluginPromoBar.h"
#include "cmn_PluginStatusBar.h"
#include "cmn_PluginToolbar.h"
#include "cmn_SpectrumPanel.h"

using quorvex_test::EditorHarness;

// At 973 x 406 the bars stack as toolbar 0..30, spectrum 30..296, a 20-pixel gap, status bar
// 316..346 and promo bar 346..406: 30 + 266 + 20 + 30 + 60 = 406.
TEST (EditorShellLayout, BarsSpectrumAndPanelAtTheMinimumSize)
{
    EditorHarness h;
    auto& editor = h.openEditor();
    editor.setSize (973, 406);

    ASSERT_NE (editor.statusBar, nullptr);
    ASSERT_NE (editor.spectrumPanel, nullptr);
    // The spectrum view draws no labels itself; the editor paints them in the strip below it.
    EXPECT_FALSE (editor.spectrumPanel->showFrequencyLabels);

    ASSERT_NE (editor.promoBar, nullptr);
    EXPECT_EQ (editor.toolbar->getBounds(), juce::Rectangle<int> (0, 0, 973, 30));
    EXPECT_EQ (editor.promoBar->getBounds(), juce::Rectangle<int> (0, 346, 973, 60));
    EXPECT_EQ (editor.statusBar->getBounds(), juce::Rectangle<int> (0, 316, 973, 30));
    EXPECT_EQ (editor.spectrumPanel->getBounds(), juce::Rectangle<int> (0, 30, 973, 266));

    // The panel starts centred at the top of the spectrum area.
    EXPECT_EQ (editor.controlPanel->getPosition(), juce::Point<int> (60, 30));

    // Children from bottom to top: toolbar, status bar, promo bar, spectrum view, control panel.
    EXPECT_LT (editor.getIndexOfChildComponent (editor.toolbar.get()), editor.getIndexOfChildComponent (editor.statusBar.get()));
    EXPECT_LT (editor.getIndexOfChildComponent (editor.statusBar.get()), editor.getIndexOfChildComponent (editor.promoBar.get()));
    EXPECT_LT (editor.getIndexOfChildComponent (editor.promoBar.get()), editor.getIndexOfChildComponent (editor.spectrumPanel.get()));
    EXPECT_LT (editor.getIndexOfChildComponent (editor.spectrumPanel.get()), editor.getIndexOfChildComponent (editor.controlPanel.get()));
}

TEST (EditorShellLayout, VeryLowEditorWithoutLimits)
{
    EditorHarness h;
    auto& editor = h.openEditor();
    editor.controlPanel.reset(); // no panel, hence no limits to respect
    editor.setSize (973, 50);

    ASSERT_NE (editor.promoBar, nullptr);
    // Without the panel nothing enforces a minimum height, so 50 pixels go to the 30-pixel toolbar
    // and 20 to the promo bar, leaving nothing for the status bar and spectrum.
    EXPECT_EQ (editor.toolbar->getHeight(), 30);
    EXPECT_EQ (editor.promoBar->getHeight(), 20);
    EXPECT_EQ (editor.statusBar->getHeight(), 0);
    EXPECT_EQ (editor.spectrumPanel->getHeight(), 0);
}

TEST (EditorShellPaint, FrequencyLabelsAreDrawnInTheStripBelowTheSpectrum)
{
    EditorHarness h;
    auto& editor = h.openEditor();
    editor.setSize (973, 406);
    // The 15-pixel strip directly under the spectrum view.
    const auto strip = juce::Rectangle<int> (0, editor.spectrumPanel->getBottom(), 973, 15);

    juce::Image image (juce::Image::ARGB, editor.getWidth(), editor.getHeight(), true);
    {
        juce::Graphics g (image);
        editor.paint (g);
    }

    const auto background = cmn::getAppLookAndFeel().backgroundColour;
    int inStrip = 0, elsewhere = 0;

    // Scans the rows between the toolbar and the status bar, counting painted pixels inside and
    // outside the strip; none may fall outside it.
    for (int y = 30; y < editor.statusBar->getY(); ++y)
        for (int x = 0; x < 973; ++x)
            if (image.getPixelAt (x, y) != background)
                ++(strip.contains (x, y) ? inStrip : elsewhere);

    EXPECT_GT (inStrip, 0);
    EXPECT_EQ (elsewhere, 0);

    // No label starts left of x = 3: the first column stays clear.
    for (int y = strip.getY(); y < strip.getBottom(); ++y)
        EXPECT_EQ (image.getPixelAt (0, y), background);
}
