#pragma once

#include <juce_gui_basics/juce_gui_basics.h>

#include <memory>

namespace cmn
{
class PluginEditor;

// The about box: the product's logo, name, version and copyright line and a link to the
// maker's web site, shown inside the editor through the dialog frame. It has no buttons:
// the frame's X, Escape or a click outside close it. The box itself takes the keyboard focus
// when it opens, so that Return opens nothing; Tab moves to the link, which then shows a
// focus mark and opens the site on Return.
class PluginAboutBox : public juce::Component
{
public:
    static constexpr int boxWidth = 400;
    static constexpr int boxHeight = 380;
    static constexpr int logoResourceId = 29;
    static constexpr const char* linkText = "Other software from Vantrel";

    // Where paint() and resized() put things at a given size.
    struct Layout
    {
        juce::Rectangle<int> logo;       // empty without a logo
        juce::Rectangle<int> name;
        juce::Rectangle<int> version;
        juce::Rectangle<int> copyright;
        juce::Rectangle<int> link;
        float nameFontHeight = 0.0f;
        float versionFontHeight = 0.0f;
        float copyrightFontHeight = 0.0f;
    };

    explicit PluginAboutBox (PluginEditor& editor);
    ~PluginAboutBox() override;

    // Opens the about box over the editor; the dialog frame owns it from then on.
    static void showDialog (PluginEditor& editor);

    static Layout getLayout (int width, int height, bool hasLogo);

    void paint (juce::Graphics& g) override;
    void resized() override;

    juce::HyperlinkButton& getLink() noexcept { return *link; }
    bool hasLogo() const noexcept { return logo.isValid(); }

private:
    // A hyperlink that opens its address through the editor's one launcher.
    class Link : public juce::HyperlinkButton
    {
    public:
        using juce::HyperlinkButton::HyperlinkButton;
        void clicked() override;
        void paintButton (juce::Graphics& g, bool highlighted, bool down) override;

        juce::Font textFont; // the font given to setFont (not resized to the height)
    };

    PluginEditor& editor;
    juce::Image logo;
    std::unique_ptr<Link> link;

    JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR (PluginAboutBox)
};
} // namespace cmn
