#include "cmn_PluginSidePanel.h"

#include "cmn_OverlayFocusTraverser.h"
#include "cmn_PluginLookAndFeel.h"
#include "cmn_PluginUtils.h"

namespace cmn
{
namespace
{
constexpr int slideDurationMs = 250;
constexpr float slideFinalAlpha = 1.0f;
constexpr double slideStartSpeed = 1.0, slideEndSpeed = 0.0;
constexpr juce::uint8 shadowAlpha = 0xB2;
constexpr juce::uint8 overlayAlpha = 0x80;
constexpr float titleFontHeight = 18.0f;
constexpr int escapeKeyCode = 27;

// Close button geometry: a 26-pixel button whose icon sits 7 pixels inside it.
constexpr int closeButtonSize = 26;
constexpr int closeButtonEdgeIndent = 7;
constexpr int closeButtonRightInset = 28;
constexpr int closeButtonTopInset = 2;
constexpr int titleButtonRoom = 30;
constexpr int maxTitleMargin = 4;
constexpr int minTitleHeightForMargin = 32;
} // namespace

std::unique_ptr<juce::DrawableButton> PluginSidePanel::createCloseButton()
{
    constexpr int closeIconId = 12;
    constexpr juce::uint8 disabledAlpha = 0x80;

    const auto& lf = getAppLookAndFeel();
    return PluginUtils::createDrawableButton (closeIconId, lf.dimTextColour, lf.textColour, lf.dimTextColour,
                                              lf.dimTextColour.withAlpha (disabledAlpha), lf.accentColour);
}

//==============================================================================
PluginSidePanel::PluginSidePanel (juce::StringRef title, int width, bool positionOnLeft,
                                  juce::Component* contentToDisplay, bool deleteContentWhenNoLongerNeeded)
    : titleLabel ("titleLabel", title),
      isOnLeft (positionOnLeft),
      panelWidth (width)
{
    lookAndFeelChanged();

    closeButton = createCloseButton();
    closeButton->setOpaque (false);
    closeButton->onClick = [this] { showOrHide (false); };
    addAndMakeVisible (*closeButton);

    enableDismissComponent (dismissComponentEnabled);

    addAndMakeVisible (titleLabel);

    auto& desktop = juce::Desktop::getInstance();
    desktop.addGlobalMouseListener (this);
    desktop.getAnimator().addChangeListener (this);

    if (contentToDisplay != nullptr)
        setContent (contentToDisplay, deleteContentWhenNoLongerNeeded);

    // Escape reaches keyPressed only while the panel or one of its children has the focus,
    // which only a shown panel takes (showOrHide); Tab and Shift+Tab keep it inside.
    OverlayFocusTraverser::keepFocusInside (*this);
    setWantsKeyboardFocus (false);
    setOpaque (false);
    setVisible (false);
    setAlwaysOnTop (true);
}

PluginSidePanel::~PluginSidePanel()
{
    auto& desktop = juce::Desktop::getInstance();
    desktop.removeGlobalMouseListener (this);
    desktop.getAnimator().removeChangeListener (this);

    if (parent != nullptr)
        parent->removeComponentListener (this);
}

//==============================================================================
void PluginSidePanel::setContent (juce::Component* newContent, bool owned)
{
    if (content.get() == newContent)
        return;

    content.set (newContent, owned);

    if (content != nullptr)
        addAndMakeVisible (*content);

    resized();
}

void PluginSidePanel::setTitleBarComponent (juce::Component* newTitleBar, bool keepDismissButton,
                                            bool deleteWhenNoLongerNeeded)
{
    if (titleBar.get() != newTitleBar)
    {
        titleBar.set (newTitleBar, deleteWhenNoLongerNeeded);

        if (titleBar != nullptr)
            addAndMakeVisible (*titleBar);

        if (closeButton != nullptr)
            closeButton->toFront (false);

        resized();
    }

    shouldShowDismissButton = keepDismissButton;
}

void PluginSidePanel::enableDismissComponent (bool enable)
{
    dismissComponentEnabled = enable;

    if (! enable)
    {
        dismissComponent.reset();
        return;
    }

    dismissComponent = std::make_unique<DismissComponent> (*this);
    dismissComponent->setAlwaysOnTop (true);

    if (getParentComponent() != nullptr && parent != nullptr)
    {
        parent->addAndMakeVisible (*dismissComponent);
        toFront (false);
        takeFocusWhileShown();
    }
}

//==============================================================================
juce::Rectangle<int> PluginSidePanel::getTargetBounds (juce::Rectangle<int> parentBounds, bool showing) const
{
    const auto parentWidth = parentBounds.getWidth();
    const auto parentHeight = parentBounds.getHeight();
    const auto shownWidth = juce::jmin (panelWidth, parentWidth);
    const auto hiddenWidth = juce::jmax (panelWidth, 0);

    if (isOnLeft)
        return showing ? juce::Rectangle<int> (0, 0, shownWidth, parentHeight)
                       : juce::Rectangle<int> (-panelWidth, 0, hiddenWidth, parentHeight);

    return showing ? juce::Rectangle<int> (parentWidth - shownWidth, 0, shownWidth, parentHeight)
                   : juce::Rectangle<int> (parentWidth, 0, hiddenWidth, parentHeight);
}

void PluginSidePanel::showOrHide (bool show)
{
    if (parent == nullptr)
        return;

    const auto target = getTargetBounds (parent->getLocalBounds(), show);
    auto& animator = juce::Desktop::getInstance().getAnimator();

    // Already sliding there: a second request (the list clearing its selection, a click on
    // the overlay during the slide-out) must not restart the slide with a fresh image.
    if (animate && show == isShowing && animator.isAnimating (this) && animator.getComponentDestination (this) == target)
        return;

    isShowing = show;

    // Keys go to a panel only while it is out: one on its way out lets go of the focus (an
    // animated slide has already hidden it, which moves the focus on), so that nothing is
    // left typing into a panel outside the parent.
    setWantsKeyboardFocus (show);

    // With a proxy the animator hides the panel and slides a snapshot of it; at the end it
    // puts the panel itself at the target.
    if (animate)
    {
        slideUnderWay = true;
        animator.animateComponent (this, target, slideFinalAlpha, slideDurationMs, true, slideStartSpeed, slideEndSpeed);
    }
    else
    {
        setBounds (target);
    }

    if (! isShowing)
    {
        giveAwayKeyboardFocus();
        return;
    }

    showWithFocus();

    // The overlay dims the parent from the first moment of a show.
    if (dismissComponent != nullptr)
        dismissComponent->syncBoundsWithOwner (true);
}

void PluginSidePanel::showWithFocus()
{
    setVisible (true);
    takeFocusWhileShown();
}

void PluginSidePanel::takeFocusWhileShown()
{
    // A panel whose parent is in no window cannot take the focus: it takes it when it is
    // back on screen (parentHierarchyChanged).
    if (isShowing && juce::Component::isShowing() && ! hasKeyboardFocus (true)
        && ! isCurrentlyBlockedByAnotherModalComponent())
        grabKeyboardFocus();
}

void PluginSidePanel::changeListenerCallback (juce::ChangeBroadcaster*)
{
    // Every window of the process shares the desktop's animator: the start and end of any
    // component's animation end up here. Only the end of a slide this panel started counts,
    // whether it ran its course or someone cancelled it.
    if (! slideUnderWay || juce::Desktop::getInstance().getAnimator().isAnimating (this))
        return;

    slideUnderWay = false;
    settleInRequestedState();

    // The owner sees the panel where it ends: it lays itself out and hands the panel the focus.
    if (onPanelShowHide != nullptr)
        onPanelShowHide (isShowing);
}

void PluginSidePanel::settleInRequestedState()
{
    // The animator leaves the panel at the destination of the slide it last started, or
    // wherever it stood when the slide was cancelled. That destination may be stale: a
    // request during a slide finds the panel still at the slide's start (a hide right after
    // a show finds it already hidden and moves nothing), and the parent may have been
    // resized since. The panel, its visibility and the overlay follow the last request.
    if (parent != nullptr)
        setBounds (getTargetBounds (parent->getLocalBounds(), isShowing));

    if (isShowing)
        showWithFocus();
    else
        setVisible (false);

    if (dismissComponent != nullptr)
        dismissComponent->syncBoundsWithOwner (isShowing);
}

//==============================================================================
void PluginSidePanel::parentHierarchyChanged()
{
    if (auto* newParent = getParentComponent(); newParent != parent)
        followParent (newParent);

    // Also called when an ancestor moved: hosts take the editor out of its window and put it
    // back when they move or re-dock it, and a slide may have ended meanwhile.
    takeFocusWhileShown();
}

void PluginSidePanel::followParent (juce::Component* newParent)
{
    if (parent != nullptr)
    {
        parent->removeComponentListener (this);

        if (dismissComponent != nullptr)
            parent->removeChildComponent (dismissComponent.get());
    }

    // A panel taken out of its parent lets go of it: the old parent may be deleted first.
    parent = newParent;

    if (parent == nullptr)
        return;

    parent->addComponentListener (this);

    if (dismissComponent != nullptr)
        parent->addAndMakeVisible (*dismissComponent);

    toFront (false);
}

void PluginSidePanel::componentMovedOrResized (juce::Component& component, bool, bool wasResized)
{
    if (! wasResized || &component != parent)
        return;

    // A hidden panel follows the parent's edge and height, a shown one its height; no slide.
    // During a slide the animator puts the panel at the slide's destination at the end, so
    // the end of the slide places it for the parent's size instead.
    if (! slideUnderWay)
        setBounds (getTargetBounds (component.getLocalBounds(), isShowing));

    // The overlay follows the parent's size even when the panel's bounds stay the same (a
    // shown left panel while the parent only grows wider).
    if (dismissComponent != nullptr)
        dismissComponent->syncBoundsWithOwner (isShowing);
}

void PluginSidePanel::moved()
{
    if (onPanelMove != nullptr)
        onPanelMove();
}

//==============================================================================
void PluginSidePanel::resized()
{
    const auto width = getWidth();
    const auto height = getHeight();

    const auto shadow = juce::jmin (shadowWidth, width);
    const auto contentWidth = width - shadow;
    const auto contentX = isOnLeft ? 0 : shadow;
    shadowArea = { isOnLeft ? contentWidth : 0, 0, shadow, height };

    const auto titleHeight = juce::jmin (titleBarHeight, height);
    const auto margin = titleHeight >= minTitleHeightForMargin
                            ? juce::jmin ((titleHeight - titleButtonRoom) / 2, maxTitleMargin)
                            : 0;

    auto closeButtonPlaced = false;

    if (shouldShowDismissButton && closeButton != nullptr)
    {
        closeButton->setEdgeIndent (closeButtonEdgeIndent);
        closeButton->setBounds (contentX + contentWidth - margin - closeButtonRightInset,
                                margin + closeButtonTopInset, closeButtonSize, closeButtonSize);
        closeButtonPlaced = true;
    }

    if (titleBar != nullptr)
    {
        titleBar->setBounds (contentX, 0, contentWidth, titleHeight);
    }
    else
    {
        const auto buttonRoom = closeButtonPlaced ? margin + titleButtonRoom : 0;
        titleLabel.setBounds (contentX, 0, juce::jmax (0, contentWidth - buttonRoom), titleHeight);
    }

    if (content != nullptr)
        content->setBounds (contentX, titleHeight, contentWidth, height - titleHeight);
}

void PluginSidePanel::paint (juce::Graphics& g)
{
    if (shadowArea.getWidth() >= 1 && shadowArea.getHeight() >= 1)
    {
        const auto shadowColour = getAppLookAndFeel().findColour (juce::SidePanel::shadowBaseColour);
        const auto innerEdge = (isOnLeft ? shadowArea.getTopLeft() : shadowArea.getTopRight()).toFloat();
        const auto outerEdge = (isOnLeft ? shadowArea.getTopRight() : shadowArea.getTopLeft()).toFloat();

        g.setGradientFill (juce::ColourGradient (shadowColour.withAlpha (shadowAlpha), innerEdge,
                                                 shadowColour.withAlpha ((juce::uint8) 0), outerEdge, false));
        g.fillRect (shadowArea);
        g.excludeClipRegion (shadowArea);
    }

    g.fillAll (getAppLookAndFeel().panelColour);
}

void PluginSidePanel::lookAndFeelChanged()
{
    titleLabel.setFont (getAppLookAndFeel().boldFont.withHeight (titleFontHeight));
    titleLabel.setColour (juce::Label::textColourId, findColour (juce::SidePanel::titleTextColour));
    titleLabel.setJustificationType (juce::Justification::centred);
}

//==============================================================================
bool PluginSidePanel::keyPressed (const juce::KeyPress& key)
{
    if (key.getKeyCode() == escapeKeyCode && ! key.getModifiers().isAnyModifierKeyDown())
    {
        juce::MessageManager::callAsync ([safeThis = juce::Component::SafePointer<PluginSidePanel> (this)]
                                         {
                                             if (safeThis != nullptr)
                                                 safeThis->showOrHide (false);
                                         });
    }

    // Escape included, every key goes on to the parents.
    return false;
}

//==============================================================================
void PluginSidePanel::mouseDrag (const juce::MouseEvent& e)
{
    // As a global mouse listener the panel sees the drags of every component.
    if (e.eventComponent == nullptr)
        return;

    if (shouldResize)
    {
        const auto x = getParentComponent() != nullptr
                           ? getParentComponent()->getLocalPoint (e.eventComponent, e.getPosition()).x
                           : e.eventComponent->localPointToGlobal (e.getPosition()).x;

        if (isOnLeft)
        {
            amountMoved = startingBounds.getRight() - x;
            setBounds (getBounds().withX (startingBounds.getX() - juce::jmax (amountMoved, 0)));
        }
        else
        {
            amountMoved = x - startingBounds.getX();
            setBounds (getBounds().withX (startingBounds.getX() + juce::jmax (amountMoved, 0)));
        }

        return;
    }

    if (! isShowing)
        return;

    const auto pressPosition = getLocalPoint (e.eventComponent, e.getMouseDownPosition());
    const auto dragPosition = getLocalPoint (e.eventComponent, e.getPosition());

    // A drag that came from outside and entered the panel starts a drag-to-close.
    if (! getLocalBounds().contains (pressPosition) && getLocalBounds().contains (dragPosition))
    {
        shouldResize = true;
        startingBounds = getBounds();
    }
}

void PluginSidePanel::mouseUp (const juce::MouseEvent&)
{
    if (! shouldResize)
        return;

    // Back in when dragged less than half the width, out otherwise.
    showOrHide (amountMoved < panelWidth / 2);
    amountMoved = 0;
    shouldResize = false;
}

std::unique_ptr<juce::AccessibilityHandler> PluginSidePanel::createAccessibilityHandler()
{
    return std::make_unique<juce::AccessibilityHandler> (*this, juce::AccessibilityRole::group);
}

std::unique_ptr<juce::ComponentTraverser> PluginSidePanel::createKeyboardFocusTraverser()
{
    return std::make_unique<OverlayFocusTraverser> (*this);
}

//==============================================================================
PluginSidePanel::DismissComponent::DismissComponent (PluginSidePanel& ownerToUse)
    : owner (ownerToUse)
{
    setOpaque (false);
    owner.addComponentListener (this);
}

PluginSidePanel::DismissComponent::~DismissComponent()
{
    owner.removeComponentListener (this);
}

void PluginSidePanel::DismissComponent::syncBoundsWithOwner (bool force)
{
    auto* overlayParent = getParentComponent();

    if (overlayParent == nullptr)
        return;

    const auto parentWidth = overlayParent->getWidth();
    const auto parentHeight = overlayParent->getHeight();
    const auto panel = owner.getBounds();

    const auto overlaps = juce::jmin (panel.getRight(), parentWidth) - juce::jmax (panel.getX(), 0) > 0
                          && juce::jmin (panel.getBottom(), parentHeight) > juce::jmax (panel.getY(), 0);

    if (overlaps || force)
        setBounds (0, 0, parentWidth, parentHeight);
    else
        setBounds (0, 0, 0, 0);
}

void PluginSidePanel::DismissComponent::componentMovedOrResized (juce::Component& component, bool, bool)
{
    if (&component == &owner)
        syncBoundsWithOwner (false);
}

void PluginSidePanel::DismissComponent::paint (juce::Graphics& g)
{
    g.fillAll (juce::Colours::black.withAlpha (overlayAlpha));
}

void PluginSidePanel::DismissComponent::mouseDown (const juce::MouseEvent&)
{
    owner.showOrHide (false);
}
} // namespace cmn
