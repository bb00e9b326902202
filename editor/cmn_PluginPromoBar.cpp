/*
 * Builds the bar's banners from the fixed table, each with its page URL from the build's web
 * settings, and rotates them. A timer picks the banner after the current one, wrapping to the
 * first, and cross-fades it in over the current one through the component animator. The animator's
 * change callback then hides the old banner and makes next the current one. current and next are
 * plain pointers into banners, which owns the components. A dismiss removes the bar from the
 * editor later, from the message loop.
 */
#include "cmn_PluginPromoBar.h"

#include "cmn_ExternalLauncher.h"
#include "cmn_FullClientDialog.h"
#include "cmn_PluginEditor.h"
#include "cmn_PluginLookAndFeel.h"
#include "cmn_PluginUtils.h"
#include "cmn_PluginWebSettings.h"

namespace cmn
{
namespace
{
// imageResource goes to PluginUtils::loadResourceImage and page to the web settings' getPageUrl.
struct BannerInfo
{
    int imageResource;
    const char* page;
};

// In rotation order.
constexpr BannerInfo bannerInfos[] = {
    { 1, "products/tarnwick" },
    { 3, "products/harvane" },
    { 2, "products/skellow" },
};
} // namespace

//==============================================================================
PluginPromoBar::PromoComponent::PromoComponent (PluginPromoBar& ownerBar, int resourceId, const juce::String& address)
    : bar (ownerBar),
      imageResource (resourceId),
      image (PluginUtils::loadResourceImage (resourceId)),
      url (address)
{
    setMouseCursor (juce::MouseCursor::PointingHandCursor);
}

PluginPromoBar::PromoComponent::~PromoComponent() = default;

void PluginPromoBar::PromoComponent::mouseDown (const juce::MouseEvent&)
{
    ExternalLauncher::launchInDefaultBrowser (url);
}

// Returns an empty rectangle for an image with no size, which paint then skips. Example: an
// 800×100 image in a 400×60 banner first gets width 480, which is over 400, so it becomes 400×50
// at (0, 5).
juce::Rectangle<int> PluginPromoBar::PromoComponent::getImageBounds (int imageWidth, int imageHeight, int width, int height)
{
    if (imageWidth <= 0 || imageHeight <= 0)
        return {};

    // Fit inside, proportions kept, centred.
    auto drawnHeight = (float) height;
    auto drawnWidth = (float) imageWidth * (float) height / (float) imageHeight;

    if (drawnWidth > (float) width)
    {
        drawnWidth = (float) width;
        drawnHeight = (float) imageHeight * (float) width / (float) imageWidth;
    }

    return { juce::roundToInt (((float) width - drawnWidth) / 2.0f),
             juce::roundToInt (((float) height - drawnHeight) / 2.0f),
             juce::roundToInt (drawnWidth),
             juce::roundToInt (drawnHeight) };
}

void PluginPromoBar::PromoComponent::paint (juce::Graphics& g)
{
    g.fillAll (getAppLookAndFeel().backgroundColour);

    const auto area = getImageBounds (image.getWidth(), image.getHeight(), getWidth(), getHeight());

    if (! area.isEmpty())
        g.drawImage (image, area.getX(), area.getY(), area.getWidth(), area.getHeight(),
                     0, 0, image.getWidth(), image.getHeight());
}

void PluginPromoBar::PromoComponent::resized() {}

//==============================================================================
PluginPromoBar::PluginPromoBar (PluginEditor& ownerEditor)
    : editor (ownerEditor)
{
    setOpaque (true);

    const auto settings = PluginWebSettings::fromBuild();

    for (const auto& info : bannerInfos)
        banners.push_back (std::make_unique<PromoComponent> (*this, info.imageResource, settings.getPageUrl (info.page)));

    for (size_t i = 0; i < banners.size(); ++i)
    {
        // Only the first banner starts opaque and visible; the others start transparent and
        // hidden, so each first fade-in starts from nothing.
        banners[i]->setAlpha (i == 0 ? 1.0f : 0.0f);
        addChildComponent (*banners[i]);
    }

    dismissButton = std::make_unique<DismissButton>();
    addAndMakeVisible (*dismissButton);
    dismissButton->onClick = [this] { dismiss(); };

    animator.addChangeListener (this);

    // current must be set before the timer starts, because timerCallback looks up the banner after
    // it. front() is safe here because the table gives three banners.
    current = banners.front().get();
    current->setVisible (true);

    setSize (barWidth, barHeight);
    startTimer (rotationIntervalMs);
}

PluginPromoBar::~PluginPromoBar()
{
    animator.removeChangeListener (this);
    animator.cancelAllAnimations (false);
    // The pointers are cleared before the banners they point into are destroyed.
    current = next = nullptr;

    while (! banners.empty())
        banners.pop_back();

    dismissButton.reset();
    stopTimer();
}

PluginPromoBar::PromoComponent* PluginPromoBar::getBanner (int index) const noexcept
{
    return juce::isPositiveAndBelow (index, (int) banners.size()) ? banners[(size_t) index].get() : nullptr;
}

juce::Button& PluginPromoBar::getDismissButton() noexcept
{
    return *dismissButton;
}

void PluginPromoBar::paint (juce::Graphics& g)
{
    g.fillAll (getAppLookAndFeel().backgroundColour);
}

void PluginPromoBar::finishAnimations()
{
    animator.cancelAllAnimations (true);
}

void PluginPromoBar::resized()
{
    // Jumping any fade to its end first means the bounds set below are not overridden later by the
    // animator's older destination.
    finishAnimations();

    if (current != nullptr)
        current->setBounds (getLocalBounds());

    if (next != nullptr)
        next->setBounds (getLocalBounds());

    dismissButton->setBounds (getWidth() - dismissButtonSize - dismissButtonInset, dismissButtonInset,
                              dismissButtonSize, dismissButtonSize);
}

void PluginPromoBar::timerCallback()
{
    // With a 5000 ms interval and a 1500 ms fade, a fade is normally over by now; any that is not
    // is moved to its end before next is chosen.
    finishAnimations();

    const auto found = std::find_if (banners.begin(), banners.end(), [this] (const auto& b) { return b.get() == current; });
    // With three banners, the last one wraps to the first, and a current that is not found also
    // gives the first.
    next = banners.empty() ? nullptr
         : (found == banners.end() || std::next (found) == banners.end()) ? banners.front().get()
                                                                          : std::next (found)->get();

    if (next != nullptr)
    {
        next->setBounds (getLocalBounds());
        next->setVisible (true);
        // next goes above the fading banner, and the dismiss button goes back above both so it
        // stays clickable.
        next->toFront (false);
        dismissButton->toFront (false);

        // In place, from transparent, unless it is fully shown already.
        animator.fadeIn (next, fadeMs);
    }

    // Through a snapshot that the animator places just behind the banner, which is hidden at once.
    if (current != nullptr)
        animator.fadeOut (current, fadeMs);
}

void PluginPromoBar::changeListenerCallback (juce::ChangeBroadcaster* source)
{
    // The animator broadcasts as fades start and end. The swap happens only once nothing is
    // animating and a next banner is waiting.
    if (source != &animator || animator.isAnimating() || next == nullptr)
        return;

    if (current != nullptr)
        current->setVisible (false);

    current = next;
    next = nullptr;
}

void PluginPromoBar::dismiss()
{
    // Deferred because the click comes from the bar's own child button, which this removal
    // destroys. The SafePointer covers a bar that is deleted before the call runs.
    juce::MessageManager::callAsync ([safeBar = juce::Component::SafePointer<PluginPromoBar> (this)]
    {
        if (safeBar == nullptr)
            return;

        auto& owner = safeBar->editor;
        owner.removeChildComponent (safeBar.getComponent());

        // The bar is released only if the editor still holds this bar; the editor then lays itself
        // out without it.
        if (owner.promoBar.get() == safeBar.getComponent())
            owner.promoBar.reset();

        owner.resized();
    });
}
} // namespace cmn
