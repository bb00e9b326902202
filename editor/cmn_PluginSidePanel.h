#pragma once

#include <juce_gui_basics/juce_gui_basics.h>

#include <functional>
#include <memory>

namespace cmn
{
// A panel that slides in over its parent's left or right edge: a title bar (a label or a
// component of the owner's), a close button, a content component and a half-transparent
// overlay that dims the rest of the parent while the panel is out. It slides through the
// desktop's animator, hides on Escape, on its close button, on a click on the overlay and
// when dragged more than half its width towards its edge. While it is out and on screen it
// holds the keyboard focus, and Tab and Shift+Tab stay among what it holds; a hidden panel
// takes no focus. Message thread only.
class PluginSidePanel : public juce::Component,
                        public juce::ComponentListener,
                        public juce::ChangeListener
{
public:
    // The dim overlay over the panel's parent: covers the parent while the panel overlaps
    // it (and from the moment a show starts), shrinks to nothing when the panel is outside,
    // and hides the panel when clicked.
    class DismissComponent : public juce::Component,
                             public juce::ComponentListener
    {
    public:
        explicit DismissComponent (PluginSidePanel& owner);
        ~DismissComponent() override;

        void mouseDown (const juce::MouseEvent& e) override;
        void paint (juce::Graphics& g) override;
        void componentMovedOrResized (juce::Component& component, bool wasMoved, bool wasResized) override;

        // Covers the parent when the panel overlaps it or when forced, else shrinks to 0 x 0.
        void syncBoundsWithOwner (bool force);

        PluginSidePanel& owner;

    private:
        JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR (DismissComponent)
    };

    PluginSidePanel (juce::StringRef title, int width, bool positionOnLeft,
                     juce::Component* content, bool deleteContentWhenNoLongerNeeded);
    ~PluginSidePanel() override;

    void mouseDrag (const juce::MouseEvent& e) override;
    void mouseUp (const juce::MouseEvent& e) override;
    void parentHierarchyChanged() override;
    void lookAndFeelChanged() override;
    void paint (juce::Graphics& g) override;
    bool keyPressed (const juce::KeyPress& key) override;
    void resized() override;
    void moved() override;
    std::unique_ptr<juce::AccessibilityHandler> createAccessibilityHandler() override;
    std::unique_ptr<juce::ComponentTraverser> createKeyboardFocusTraverser() override;
    void componentMovedOrResized (juce::Component& component, bool wasMoved, bool wasResized) override;
    void changeListenerCallback (juce::ChangeBroadcaster* source) override;

    // Slides the panel in (true) or out (false); nothing before the panel has a parent.
    void showOrHide (bool show);

    void setContent (juce::Component* newContent, bool owned);
    void setTitleBarComponent (juce::Component* newTitleBar, bool keepDismissButton, bool deleteWhenNoLongerNeeded);
    void enableDismissComponent (bool enable);

    // Where the panel belongs in a parent of the given size, shown or hidden: a hidden
    // panel lies just outside the parent, touching its edge.
    juce::Rectangle<int> getTargetBounds (juce::Rectangle<int> parentBounds, bool showing) const;

    bool isPanelShowing() const noexcept { return isShowing; }
    bool isPanelOnLeft() const noexcept { return isOnLeft; }
    int getPanelWidth() const noexcept { return panelWidth; }
    bool isDragToCloseUnderWay() const noexcept { return shouldResize; }
    // A slide was started and its end (or its cancellation) has not been handled yet.
    bool isSlideUnderWay() const noexcept { return slideUnderWay; }
    juce::Component* getContent() const noexcept { return content.get(); }
    juce::Component* getTitleBarComponent() const noexcept { return titleBar.get(); }
    juce::Label& getTitleLabel() noexcept { return titleLabel; }
    juce::DrawableButton* getCloseButton() const noexcept { return closeButton.get(); }
    DismissComponent* getDismissComponent() const noexcept { return dismissComponent.get(); }
    juce::Rectangle<int> getShadowArea() const noexcept { return shadowArea; }
    // The parent the panel slides over and listens to; none once it has left it.
    juce::Component* getPanelParent() const noexcept { return parent; }

    // The family's close button: icon 12 in the look and feel's icon-button colours.
    static std::unique_ptr<juce::DrawableButton> createCloseButton();

    std::function<void()> onPanelMove;
    std::function<void (bool)> onPanelShowHide;

private:
    juce::Component* parent = nullptr;
    juce::OptionalScopedPointer<juce::Component> titleBar;
    juce::OptionalScopedPointer<juce::Component> content;
    juce::Label titleLabel;
    std::unique_ptr<juce::DrawableButton> closeButton;
    juce::Rectangle<int> shadowArea;
    bool isOnLeft;
    bool isShowing = false;
    int panelWidth;

public:
    // Plain settings the owner may change after construction.
    int shadowWidth = 15;
    int titleBarHeight = 30;
    bool animate = true;

private:
    // Made visible, holding the keyboard focus when on screen.
    void showWithFocus();
    // A shown panel on screen takes the keyboard focus unless it or one of its children has
    // it, or a modal component above it keeps it.
    void takeFocusWhileShown();
    // Leaves the old parent (and its overlay there) and listens to the new one.
    void followParent (juce::Component* newParent);
    // At the end of a slide: bounds for the parent's current size, visibility, overlay and
    // focus as the last request asked.
    void settleInRequestedState();

    juce::Rectangle<int> startingBounds;
    bool shouldResize = false;
    int amountMoved = 0;
    bool shouldShowDismissButton = true;
    bool slideUnderWay = false; // a slide of this panel was started and its end not yet seen
    bool dismissComponentEnabled = true;
    std::unique_ptr<DismissComponent> dismissComponent;

    JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR (PluginSidePanel)
};
} // namespace cmn
