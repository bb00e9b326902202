#pragma once

#include <juce_gui_basics/juce_gui_basics.h>

#include <memory>

namespace cmn
{
// Marker: a component deriving from this keeps receiving mouse events while a dialog is modal.
class IDraggableComponent
{
public:
    virtual ~IDraggableComponent() = default;
};

// The small X button of the dialog frame and the promo bar.
class DismissButton : public juce::Button
{
public:
    DismissButton();

    void clicked() override;
    void paintButton (juce::Graphics& g, bool shouldDrawButtonAsHighlighted, bool shouldDrawButtonAsDown) override;

    juce::Path crossPath;
    bool isCloseButton = false;
    float pressedAlpha = 0.6f;

private:
    JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR (DismissButton)
};

// Shows any component modally inside its parent (the editor): a dimmed backdrop, a titled,
// shadowed panel around the content that can be dragged by its title and margins, closed
// by its X, by Escape or by a click outside. Tab and Shift+Tab go round the content's own
// controls only. The content closes it by posting closeCommandId to its nearest
// FullClientDialog ancestor. While shown it follows its parent's size: the backdrop covers
// the whole parent and the panel is centred again.
//
// While it is the top modal component and its window is active, the keyboard focus is inside
// it: on the control it started with, or the one the user last moved to. The window may give
// the focus to a control behind it (when it becomes active again it hands the focus back to
// whatever had it before, also to a control the dialog covers); the dialog takes it back, and
// a key that reaches it meanwhile goes to that control inside. When it closes, the focus goes
// back to the control that opened it (see OpenedBy), else to the dialog below it.
//
// Keys and the focus follow windows. With editors in several windows of one process (a host
// showing two instances), a key typed into another window acts there only, in that window's
// own dialog if it has one; a dialog never takes the focus from another window that has it,
// neither when shown nor when one of them closes, nor when another editor's window becomes
// active. Clicks are blocked as before, except on the bare window component that holds
// another editor.
class FullClientDialog : public juce::Component,
                         private juce::ComponentListener,
                         private juce::FocusChangeListener
{
public:
    struct Options
    {
        float dimAmount = 0.25f;        // backdrop opacity; no backdrop at 0 or below
        bool dismissable = true;        // the frame has an X button
        bool closeOnOutsideClick = true; // with dismissable: outside click or Escape closes
    };

    class Callback;

    static constexpr int closeCommandId = 1049886283;

    // While one lives, a dialog shown gives the focus back to `control` when it closes. A
    // control that opens a dialog names itself this way; without one the dialog takes the
    // control that has the focus when it opens (or, in an inactive window, the one the window
    // will hand the focus back to). Message thread only; the newest one counts.
    class OpenedBy
    {
    public:
        explicit OpenedBy (juce::Component& control);
        ~OpenedBy();

    private:
        juce::WeakReference<juce::Component> previous;
        JUCE_DECLARE_NON_COPYABLE (OpenedBy)
    };

    // Shows content modally over parent and takes ownership of it. Returns a weak reference
    // to the dialog; null (and nothing shown) when content is null. A null parent gives no
    // dialog either; the content is deleted then, as it was given up.
    static juce::Component::SafePointer<FullClientDialog> showDialog (juce::Component* parent,
                                                                       const juce::String& title,
                                                                       juce::Component* content,
                                                                       bool dismissable = true,
                                                                       bool closeOnOutsideClick = true,
                                                                       float dimAmount = 0.25f);

    ~FullClientDialog() override;

    void mouseExit (const juce::MouseEvent& e) override;
    void mouseDown (const juce::MouseEvent& e) override;
    void mouseDrag (const juce::MouseEvent& e) override;
    void mouseUp (const juce::MouseEvent& e) override;
    void paint (juce::Graphics& g) override;
    bool keyPressed (const juce::KeyPress& key) override;
    void resized() override;
    void childBoundsChanged (juce::Component* child) override;
    void handleCommandMessage (int commandId) override;
    bool canModalEventBeSentToComponent (const juce::Component* target) override;
    void inputAttemptWhenModal() override;
    std::unique_ptr<juce::ComponentTraverser> createKeyboardFocusTraverser() override;

    juce::Component* getContent() const noexcept { return content.get(); }
    juce::Button* getDismissButton() const noexcept { return dismissButton.get(); }
    const juce::Path& getFramePath() const noexcept { return framePath; }
    int getTitleHeight() const noexcept { return titleHeight; }

    // The area that counts as inside the dialog for clicks, and that the shadow covers.
    juce::Rectangle<int> getFrameBounds();
    juce::Rectangle<int> getTitleBounds() const;

private:
    static constexpr int minContentOffset = 20;
    static constexpr int frameMargin = 20;
    static constexpr int offscreenLimit = 65536;

    FullClientDialog (const juce::String& title, juce::Component* content, const Options& options);

    void centreContent();
    void keepContentOffEdges();
    void repositionDialogButtons();
    void refreshPath();
    void closeOnOutsideInput();
    void followParent (juce::Component& parent);
    void componentMovedOrResized (juce::Component& component, bool wasMoved, bool wasResized) override;
    void componentBroughtToFront (juce::Component& component) override;
    void globalFocusChanged (juce::Component* focusedComponent) override;

    juce::Component* windowOfKey() const;
    bool passKeyTo (juce::Component& window, const juce::KeyPress& key);

    bool contentTakesFocus() const;
    bool shouldHoldFocus() const;
    void takeFocusInside();
    void holdFocus();
    void handFocusBack();
    static juce::Component* findOpener (juce::Component& parent);

    std::unique_ptr<juce::Component> content;
    juce::Rectangle<int> frameBounds;
    juce::Rectangle<int> lastBounds;
    std::unique_ptr<juce::Button> dismissButton;
    Options options;
    int titleHeight = 0;
    juce::Path framePath;
    juce::Image shadowImage;
    bool dragging = false;
    juce::ComponentDragger dragger;
    juce::ComponentBoundsConstrainer constrainer;
    juce::Component::SafePointer<juce::Component> followedParent;
    juce::Component::SafePointer<juce::Component> followedWindow;
    juce::WeakReference<juce::Component> opener;
    juce::WeakReference<juce::Component> lastFocusedInside;

    JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR (FullClientDialog)
};

// One heap object that is both the modal callback and the dialog: the modal manager
// deletes it once the modal state has ended, and the dialog with it.
class FullClientDialog::Callback : public juce::ModalComponentManager::Callback
{
public:
    Callback (const juce::String& title, juce::Component* content, const Options& options);
    void modalStateFinished (int) override {}

    FullClientDialog dialog;
};
} // namespace cmn
