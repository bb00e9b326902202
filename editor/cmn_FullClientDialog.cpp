#include "cmn_FullClientDialog.h"

#include "cmn_OverlayFocusTraverser.h"
#include "cmn_PluginEditor.h"
#include "cmn_PluginLookAndFeel.h"

namespace cmn
{
namespace
{
constexpr float crossThickness = 0.15f;
constexpr float dismissButtonWidthPerTitleHeight = 1.8f;
constexpr float titleHeightPerFontHeight = 1.4f;
constexpr float panelInset = 4.5f;
constexpr float panelCornerSize = 9.0f;
constexpr float outlineThickness = 2.0f;
constexpr int shadowInset = 10;
constexpr float shadowCornerSize = 12.0f;
const juce::DropShadow frameShadow { juce::Colour (0x80000000), 10, { 0, 2 } };

// The control named by the newest living FullClientDialog::OpenedBy.
juce::WeakReference<juce::Component>& namedOpener()
{
    static juce::WeakReference<juce::Component> opener;
    return opener;
}

bool isInside (const juce::Component& outer, const juce::Component* c)
{
    return c != nullptr && (c == &outer || outer.isParentOf (c));
}

// The window a dialog of another window is passing a key to (FullClientDialog::passKeyTo).
juce::Component* windowTakingKey = nullptr;

// The framework keeps one stack of modal components for the whole process and hands keys
// and focus to its top one, whichever window that is in. Dialogs act per window instead.

// The top modal component shown in `window`, `except` left out; null when it has none.
juce::Component* topModalIn (const juce::Component* window, const juce::Component* except = nullptr)
{
    auto& manager = *juce::ModalComponentManager::getInstance();

    for (int i = 0; i < manager.getNumModalComponents(); ++i)
        if (auto* c = manager.getModalComponent (i); c != nullptr && c != except && c->getTopLevelComponent() == window)
            return c;

    return nullptr;
}

// Blocked by the top modal component of its own window (`except` left out), whatever other
// windows show.
bool isBlockedInItsWindow (const juce::Component& c, const juce::Component* except = nullptr)
{
    auto* top = topModalIn (c.getTopLevelComponent(), except);
    return top != nullptr && ! isInside (*top, &c) && ! top->canModalEventBeSentToComponent (&c);
}

bool holdsAnEditor (const juce::Component& c)
{
    if (dynamic_cast<const PluginEditor*> (&c) != nullptr)
        return true;

    for (auto* child : c.getChildren())
        if (holdsAnEditor (*child))
            return true;

    return false;
}

// A window of this process other than `window` that has the keyboard focus; null if none has.
juce::Component* otherFocusedWindow (const juce::Component* window)
{
    for (int i = juce::ComponentPeer::getNumPeers(); --i >= 0;)
        if (auto* peer = juce::ComponentPeer::getPeer (i); peer != nullptr && &peer->getComponent() != window && peer->isFocused())
            return &peer->getComponent();

    return nullptr;
}
} // namespace

//==============================================================================
FullClientDialog::OpenedBy::OpenedBy (juce::Component& control)
    : previous (namedOpener())
{
    namedOpener() = &control;
}

FullClientDialog::OpenedBy::~OpenedBy()
{
    namedOpener() = previous;
}

//==============================================================================
DismissButton::DismissButton()
    : juce::Button ("dismiss_btn")
{
    crossPath.addLineSegment ({ 0.0f, 0.0f, 1.0f, 1.0f }, crossThickness);
    crossPath.addLineSegment ({ 1.0f, 0.0f, 0.0f, 1.0f }, crossThickness);
}

void DismissButton::clicked()
{
    // The click may close what holds the button: leave the pressed look behind first.
    setState (juce::Button::buttonNormal);
    repaint();
}

void DismissButton::paintButton (juce::Graphics& g, bool shouldDrawButtonAsHighlighted, bool shouldDrawButtonAsDown)
{
    auto& lf = getAppLookAndFeel();

    auto background = lf.titleBarColour;
    auto cross = lf.dimTextColour;

    if (shouldDrawButtonAsHighlighted)
    {
        background = isCloseButton ? lf.closeButtonOverColour : lf.titleButtonOverColour;
        cross = lf.textColour;
    }

    if (shouldDrawButtonAsDown || ! isEnabled())
        cross = cross.withAlpha (pressedAlpha);

    g.fillAll (background);

    const auto w = getWidth();
    const auto h = (float) getHeight();
    const juce::Rectangle<float> square ((float) ((w - getHeight()) / 2) + 0.3f * h, 0.3f * h,
                                         juce::jmax (0.4f * h, 0.0f), juce::jmax (0.4f * h, 0.0f));

    g.setColour (cross);
    g.fillPath (crossPath, crossPath.getTransformToScaleToFit (square, true, juce::Justification::centred));
}

//==============================================================================
FullClientDialog::Callback::Callback (const juce::String& title, juce::Component* contentToShow, const Options& opts)
    : dialog (title, contentToShow, opts)
{
}

FullClientDialog::FullClientDialog (const juce::String& title, juce::Component* contentToShow, const Options& opts)
    : juce::Component (title),
      content (contentToShow),
      options (opts)
{
    setOpaque (false);
    titleHeight = juce::roundToInt (getAppLookAndFeel().boldFont.getHeight() * titleHeightPerFontHeight);
    // Larger than any component, so the whole content stays inside the dialog.
    constrainer.setMinimumOnscreenAmounts (offscreenLimit, offscreenLimit, offscreenLimit, offscreenLimit);
    // A focus moved by Tab onto a control behind the dialog would count as an input attempt
    // outside it and close it.
    OverlayFocusTraverser::keepFocusInside (*this);
}

FullClientDialog::~FullClientDialog()
{
    juce::Desktop::getInstance().removeFocusChangeListener (this);

    // The parent may be gone already: a host can close the editor while a dialog is open.
    if (followedParent != nullptr)
        followedParent->removeComponentListener (this);

    if (followedWindow != nullptr)
        followedWindow->removeComponentListener (this);

    setVisible (false);

    if (auto* parent = getParentComponent())
        parent->removeChildComponent (this);

    shadowImage = {};
    framePath.clear();
    dismissButton.reset();
    content.reset();
}

juce::Component::SafePointer<FullClientDialog> FullClientDialog::showDialog (juce::Component* parent,
                                                                             const juce::String& title,
                                                                             juce::Component* contentToShow,
                                                                             bool dismissable,
                                                                             bool closeOnOutsideClick,
                                                                             float dimAmount)
{
    if (contentToShow == nullptr)
        return {};

    if (parent == nullptr)
    {
        delete contentToShow;
        return {};
    }

    auto callback = std::make_unique<Callback> (title, contentToShow, Options { dimAmount, dismissable, closeOnOutsideClick });
    auto& dialog = callback->dialog;
    dialog.opener = findOpener (*parent);

    parent->addChildComponent (dialog);
    dialog.followParent (*parent);

    if (dismissable)
    {
        auto button = std::make_unique<DismissButton>();
        button->setTooltip ("Dismiss");
        button->setWantsKeyboardFocus (false);
        button->onClick = [&dialog] { dialog.postCommandMessage (closeCommandId); };
        dialog.addAndMakeVisible (*button);
        dialog.dismissButton = std::move (button);
    }

    dialog.addAndMakeVisible (*contentToShow);

    dialog.setBounds (parent->getLocalBounds());
    dialog.centreContent();

    dialog.setAlwaysOnTop (true);
    dialog.setVisible (true);
    // Escape must reach the dialog: it takes the focus itself only when nothing in the
    // content can.
    dialog.setWantsKeyboardFocus (! dialog.contentTakesFocus());
    // Taking the focus would take it from another window the user is in (another editor's);
    // the dialog takes it when its own window becomes active.
    const auto takeFocus = otherFocusedWindow (parent->getTopLevelComponent()) == nullptr;

    if (takeFocus)
        dialog.takeFocusInside();

    contentToShow->repaint();
    dialog.setBounds (parent->getLocalBounds());

    juce::Component::SafePointer<FullClientDialog> result (&dialog);
    dialog.enterModalState (takeFocus, callback.release(), false);
    juce::Desktop::getInstance().addFocusChangeListener (&dialog);
    return result;
}

juce::Component* FullClientDialog::findOpener (juce::Component& parent)
{
    if (auto* named = namedOpener().get())
        return named;

    if (auto* focused = juce::Component::getCurrentlyFocusedComponent();
        focused != nullptr && focused->getTopLevelComponent() == parent.getTopLevelComponent())
        return focused;

    // An inactive window gives the focus back to this control when it becomes active again.
    if (auto* peer = parent.getPeer())
        if (auto* last = peer->getLastFocusedSubcomponent(); last != nullptr && last != &peer->getComponent())
            return last;

    return nullptr;
}

void FullClientDialog::followParent (juce::Component& parent)
{
    followedParent = &parent;
    parent.addComponentListener (this);

    // A window that becomes active again with no control to hand the focus back to brings
    // its modal components to the front instead.
    followedWindow = parent.getTopLevelComponent();

    if (followedWindow != nullptr && followedWindow != followedParent)
        followedWindow->addComponentListener (this);
}

// A host resizes the editor at any time: the backdrop takes the new size, and resized()
// centres the panel in it again (a panel the user dragged aside included).
void FullClientDialog::componentMovedOrResized (juce::Component& component, bool, bool wasResized)
{
    if (wasResized && &component == followedParent.getComponent())
        setBounds (component.getLocalBounds());
}

void FullClientDialog::componentBroughtToFront (juce::Component& component)
{
    if (&component == followedWindow.getComponent() || &component == followedParent.getComponent())
        holdFocus();
}

//==============================================================================
bool FullClientDialog::contentTakesFocus() const
{
    return content != nullptr
        && (content->getWantsKeyboardFocus() || ! juce::KeyboardFocusTraverser().getAllComponents (content.get()).empty());
}

// The top modal component of its window, shown: a dialog stacked over this one holds the
// focus instead.
bool FullClientDialog::shouldHoldFocus() const
{
    return isShowing() && topModalIn (getTopLevelComponent()) == this;
}

void FullClientDialog::takeFocusInside()
{
    if (auto* last = lastFocusedInside.get();
        last != nullptr && last->isShowing() && last->isEnabled() && last->getWantsKeyboardFocus())
        last->grabKeyboardFocus();
    else if (contentTakesFocus())
        content->grabKeyboardFocus();
    else
        grabKeyboardFocus();
}

// Brings the focus back inside when the window put it elsewhere in the same window. The
// focus in another window (a pop-up menu, a draggable tool window) is left alone.
void FullClientDialog::holdFocus()
{
    if (! shouldHoldFocus())
        return;

    // Taking the focus in an inactive window would take it from the active one.
    if (auto* peer = getPeer(); peer == nullptr || ! peer->isFocused())
        return;

    auto* focused = juce::Component::getCurrentlyFocusedComponent();

    if (isInside (*this, focused))
        return;

    if (focused == nullptr || focused->getTopLevelComponent() == getTopLevelComponent())
        takeFocusInside();
}

void FullClientDialog::globalFocusChanged (juce::Component*)
{
    // Called later than the change: look at the focus as it is now.
    auto* focused = juce::Component::getCurrentlyFocusedComponent();

    if (focused != nullptr && focused != this && isParentOf (focused))
        lastFocusedInside = focused;
    else if (focused != nullptr)
        holdFocus();
}

// Called as the modal state ends, while the dialog is still visible: the opener takes the
// focus before hiding would hand it to the first control of the parent. Whether this dialog
// is still modal or not, it counts as closed.
void FullClientDialog::handFocusBack()
{
    if (auto* peer = getPeer(); peer == nullptr || ! peer->isFocused())
        return;

    auto* focused = juce::Component::getCurrentlyFocusedComponent();

    if (focused != nullptr && ! isInside (*this, focused) && ! isBlockedInItsWindow (*focused, this))
        return; // the user is somewhere else already

    if (auto* control = opener.get(); control != nullptr && control->isShowing() && control->isEnabled()
                                      && control->getWantsKeyboardFocus()
                                      && control->getTopLevelComponent() == getTopLevelComponent()
                                      && ! isBlockedInItsWindow (*control, this))
    {
        control->grabKeyboardFocus();
        return;
    }

    if (auto* below = dynamic_cast<FullClientDialog*> (topModalIn (getTopLevelComponent(), this)))
        below->takeFocusInside();
}

//==============================================================================
juce::Rectangle<int> FullClientDialog::getTitleBounds() const
{
    if (content == nullptr)
        return {};

    const auto c = content->getBounds();
    return { c.getX(), c.getY() - titleHeight, c.getWidth(), titleHeight };
}

juce::Rectangle<int> FullClientDialog::getFrameBounds()
{
    if (content == nullptr)
        return {};

    const auto c = content->getBounds();
    const juce::Rectangle<int> frame (c.getX() - frameMargin, c.getY() - titleHeight - frameMargin,
                                      c.getWidth() + 2 * frameMargin, c.getHeight() + titleHeight + 2 * frameMargin);

    if (frame.getWidth() != frameBounds.getWidth() || frame.getHeight() != frameBounds.getHeight())
        shadowImage = {};

    frameBounds = frame;
    return frame;
}

void FullClientDialog::centreContent()
{
    if (content == nullptr)
        return;

    content->setBounds (getLocalBounds().withSizeKeepingCentre (content->getWidth(), content->getHeight()));
    keepContentOffEdges();
}

void FullClientDialog::keepContentOffEdges()
{
    const auto pos = content->getPosition();
    const juce::Point<int> kept (juce::jmax (pos.x, minContentOffset), juce::jmax (pos.y, minContentOffset));

    if (kept != pos)
        content->setTopLeftPosition (kept);
}

void FullClientDialog::repositionDialogButtons()
{
    if (dismissButton == nullptr || content == nullptr)
        return;

    const auto c = content->getBounds();
    const auto buttonWidth = juce::roundToInt ((float) titleHeight * dismissButtonWidthPerTitleHeight);
    const auto contentWidth = juce::jmax (c.getWidth(), 0);
    const auto rowAndContentHeight = juce::jmax (c.getHeight() + titleHeight, 0);

    dismissButton->setBounds (c.getX() + contentWidth - juce::jmin (buttonWidth, contentWidth),
                              c.getY() - titleHeight,
                              buttonWidth,
                              juce::jmin (titleHeight, rowAndContentHeight));
}

void FullClientDialog::refreshPath()
{
    framePath.clear();

    if (content != nullptr)
    {
        const auto c = content->getBounds().toFloat();
        const auto t = (float) titleHeight;
        framePath.addRoundedRectangle (c.getX() - panelInset, c.getY() - t - panelInset,
                                       juce::jmax (c.getWidth() + 2.0f * panelInset, 0.0f),
                                       juce::jmax (c.getHeight() + t + 2.0f * panelInset, 0.0f),
                                       panelCornerSize);
    }

    repaint();
}

//==============================================================================
void FullClientDialog::paint (juce::Graphics& g)
{
    auto& lf = getAppLookAndFeel();

    if (options.dimAmount > 0.0f)
        g.fillAll (juce::Colours::grey.withAlpha (options.dimAmount));

    if (content == nullptr)
        return;

    const auto frame = getFrameBounds();

    if (shadowImage.isNull() && ! frame.isEmpty())
    {
        shadowImage = juce::Image (juce::Image::ARGB, frame.getWidth(), frame.getHeight(), true);
        juce::Graphics sg (shadowImage);
        juce::Path shadowShape;
        shadowShape.addRoundedRectangle ((float) shadowInset, (float) shadowInset,
                                         (float) (frame.getWidth() - 2 * shadowInset),
                                         (float) (frame.getHeight() - 2 * shadowInset),
                                         shadowCornerSize);
        frameShadow.drawForPath (sg, shadowShape);
    }

    if (shadowImage.isValid())
        g.drawImageAt (shadowImage, frame.getX(), frame.getY());

    g.setColour (lf.panelColour);
    g.fillPath (framePath);

    if (titleHeight > 0)
    {
        auto titleArea = getTitleBounds();

        if (dismissButton != nullptr)
        {
            const auto buttonX = dismissButton->getX();
            const auto x = juce::jmin (titleArea.getX(), buttonX);
            titleArea = titleArea.withX (x).withWidth (buttonX - x);
        }

        g.setColour (lf.textColour);
        g.setFont (lf.normalFont);
        g.drawFittedText (getName(), titleArea, juce::Justification::centred, 1);
    }

    g.setColour (lf.outlineColour);
    g.strokePath (framePath, juce::PathStrokeType (outlineThickness, juce::PathStrokeType::mitered, juce::PathStrokeType::butt));
}

void FullClientDialog::resized()
{
    if (getLocalBounds() != lastBounds)
    {
        lastBounds = getLocalBounds();
        centreContent();
    }

    repositionDialogButtons();
    refreshPath();
}

void FullClientDialog::childBoundsChanged (juce::Component* child)
{
    if (child == nullptr || child != content.get())
        return;

    keepContentOffEdges();
    repositionDialogButtons();
    refreshPath();
}

//==============================================================================
void FullClientDialog::mouseDown (const juce::MouseEvent& e)
{
    if (content != nullptr && getFrameBounds().contains (e.getPosition()))
    {
        dragger.startDraggingComponent (content.get(), e);
        dragging = true;
    }
    else
    {
        closeOnOutsideInput();
    }
}

void FullClientDialog::mouseDrag (const juce::MouseEvent& e)
{
    if (dragging && content != nullptr)
        dragger.dragComponent (content.get(), e, &constrainer);
}

void FullClientDialog::mouseUp (const juce::MouseEvent&)
{
    dragging = false;
}

void FullClientDialog::mouseExit (const juce::MouseEvent&)
{
    dragging = false;
}

bool FullClientDialog::keyPressed (const juce::KeyPress& key)
{
    // Every window hands a key whose target is blocked to the top modal component of the
    // process, in whichever window: a key typed into another window acts in that window.
    if (auto* window = windowOfKey(); window != nullptr && window != getTopLevelComponent())
        return passKeyTo (*window, key);

    // The window routes keys to the top modal component while the focus sits on a control
    // behind it: the key belongs to the control inside.
    if (shouldHoldFocus() && ! hasKeyboardFocus (true))
    {
        takeFocusInside();

        if (auto* peer = getPeer(); peer != nullptr && hasKeyboardFocus (true))
        {
            peer->handleKeyPress (key);
            return true;
        }

        // No focus to be had: a Tab from behind would count as input outside and close it.
        if (key.isKeyCode (juce::KeyPress::tabKey))
            return true;
    }

    // By key code alone: Escape closes whatever modifiers are held.
    if (key.getKeyCode() == juce::KeyPress::escapeKey)
    {
        inputAttemptWhenModal();
        return true;
    }

    return false;
}

// The window a key that reaches this dialog was typed into: the one with the focused
// component, else another window that has the keyboard focus; null for this dialog's own.
juce::Component* FullClientDialog::windowOfKey() const
{
    if (auto* focused = juce::Component::getCurrentlyFocusedComponent())
        return focused->getTopLevelComponent();

    return otherFocusedWindow (getTopLevelComponent());
}

// Delivers a key typed into another window there as if this dialog were not modal: to that
// window's own top dialog (which takes the focus inside first), else to its focused component.
// The key is used up either way: it never goes on to this dialog's editor.
bool FullClientDialog::passKeyTo (juce::Component& window, const juce::KeyPress& key)
{
    // Passed on once and back here: nothing in that window may take it.
    if (windowTakingKey != nullptr)
        return true;

    const juce::ScopedValueSetter<juce::Component*> passing (windowTakingKey, &window);

    if (auto* own = dynamic_cast<FullClientDialog*> (topModalIn (&window)); own != nullptr && ! own->hasKeyboardFocus (true))
        own->keyPressed (key);
    else if (auto* peer = window.getPeer())
        peer->handleKeyPress (key);

    return true;
}

std::unique_ptr<juce::ComponentTraverser> FullClientDialog::createKeyboardFocusTraverser()
{
    return std::make_unique<OverlayFocusTraverser> (*this);
}

//==============================================================================
void FullClientDialog::handleCommandMessage (int commandId)
{
    if (commandId != closeCommandId)
        return;

    const auto wasModal = isCurrentlyModal (false);
    juce::Desktop::getInstance().removeFocusChangeListener (this);

    // Leaving the modal state brings the top modal component left to the front, and its window
    // takes the keyboard focus. When that one is in another window, hiding ends the modal
    // state (with the same result, 0) and leaves the focus in this window.
    juce::Component* next = nullptr;

    for (int i = 0; next == nullptr && i < getNumCurrentlyModalComponents(); ++i)
        if (auto* c = getCurrentlyModalComponent (i); c != this)
            next = c;

    if (next == nullptr || next->getTopLevelComponent() == getTopLevelComponent())
        exitModalState (0);

    if (wasModal)
        handFocusBack();

    setVisible (false);
}

bool FullClientDialog::canModalEventBeSentToComponent (const juce::Component* target)
{
    if (target == nullptr)
        return false;

    // A key passed on to another window goes where it would go if that window were alone.
    if (auto* window = target->getTopLevelComponent(); window == windowTakingKey && window != getTopLevelComponent())
        return ! isBlockedInItsWindow (*target);

    // Another editor's window that becomes active with no control to hand the focus back to
    // gives it to one of its own; blocked, it would bring this dialog's window to the front
    // and give it the focus.
    if (target->getParentComponent() == nullptr && target != getTopLevelComponent() && holdsAnEditor (*target))
        return true;

    if (dynamic_cast<const juce::AlertWindow*> (target) != nullptr
        || dynamic_cast<const IDraggableComponent*> (target) != nullptr)
        return true;

    return options.dismissable && options.closeOnOutsideClick
        && dynamic_cast<const PluginEditor*> (target) != nullptr;
}

void FullClientDialog::inputAttemptWhenModal()
{
    closeOnOutsideInput();
}

void FullClientDialog::closeOnOutsideInput()
{
    if (options.dismissable && options.closeOnOutsideClick)
        postCommandMessage (closeCommandId);
    else
        juce::ModalComponentManager::getInstance()->bringModalComponentsToFront();
}
} // namespace cmn
