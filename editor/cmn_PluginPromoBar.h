#pragma once

#include <juce_gui_basics/juce_gui_basics.h>

#include <memory>

namespace cmn
{
class PluginEditor;
class DismissButton;

// A strip at the bottom of the editor showing banners for the maker's other products, one
// at a time, changing every five seconds with a 1.5-second cross-fade. A click on a banner
// opens its page in the browser; the X removes the bar for the rest of the editor's life.
class PluginPromoBar : public juce::Component,
                       public juce::Timer,
                       public juce::ChangeListener
{
public:
    static constexpr int barWidth = 400;
    static constexpr int barHeight = 60;
    static constexpr int rotationIntervalMs = 5000;
    static constexpr int fadeMs = 1500;

    // One banner: its image scaled to fit, centred, over the background.
    class PromoComponent : public juce::Component
    {
    public:
        PromoComponent (PluginPromoBar& bar, int imageResource, const juce::String& url);
        ~PromoComponent() override;

        void mouseDown (const juce::MouseEvent& e) override;
        void paint (juce::Graphics& g) override;
        void resized() override;

        // Where an image of the given size is drawn in a banner of the given size.
        static juce::Rectangle<int> getImageBounds (int imageWidth, int imageHeight, int width, int height);

        int getImageResource() const noexcept { return imageResource; }
        const juce::URL& getUrl() const noexcept { return url; }

    private:
        PluginPromoBar& bar;
        const int imageResource;
        juce::Image image;
        juce::URL url;

        JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR (PromoComponent)
    };

    explicit PluginPromoBar (PluginEditor& editor);
    ~PluginPromoBar() override;

    void paint (juce::Graphics& g) override;
    void resized() override;
    void timerCallback() override;
    void changeListenerCallback (juce::ChangeBroadcaster* source) override;

    int getNumBanners() const noexcept { return (int) banners.size(); }
    PromoComponent* getBanner (int index) const noexcept;
    PromoComponent* getCurrentBanner() const noexcept { return current; }
    PromoComponent* getNextBanner() const noexcept { return next; }
    juce::Button& getDismissButton() noexcept;
    bool isFading() const noexcept { return animator.isAnimating(); }

private:
    static constexpr int dismissButtonSize = 20;
    static constexpr int dismissButtonInset = 2;

    void finishAnimations();
    void dismiss();

    PluginEditor& editor;
    std::unique_ptr<DismissButton> dismissButton;
    std::vector<std::unique_ptr<PromoComponent>> banners;
    PromoComponent* current = nullptr;
    PromoComponent* next = nullptr;
    juce::ComponentAnimator animator;

    JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR (PluginPromoBar)
};
} // namespace cmn
