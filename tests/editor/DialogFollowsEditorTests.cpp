// The in-editor dialogs while the host resizes the editor: the backdrop covers the editor's
// whole current area and the box stays inside it, centred (run under Xvfb).
#include "EditorTestSupport.h"

#include "cmn_FullClientDialog.h"
#include "cmn_PluginAboutBox.h"
#include "cmn_PluginPresetManager.h"
#include "cmn_StndlPluginClientWnd.h"
#include "cmn_StndlPluginHolder.h"
#include "cmn_VersionIsAppOfDateDialog.h"

#include <functional>
#include <memory>

namespace juce
{
inline void PrintTo (const Rectangle<int>& r, std::ostream* out) { *out << r.toString(); }
} // namespace juce

using cmn::FullClientDialog;
using quorvex_test::pumpUntil;

namespace
{
[[maybe_unused]] auto* const userFolders = ::testing::AddGlobalTestEnvironment (new quorvex_test::TemporaryUserFolders);

constexpr int minOffset = 20;   // the frame keeps its content this far from the left and top

// The editor a host resizes and the component a dialog covers: the editor itself in a
// plug-in window, the client window around the editor for the stand-alone app's audio setup.
class DialogScene
{
public:
    explicit DialogScene (bool standalone)
    {
        if (standalone)
        {
            holder = std::make_unique<cmn::StndlPluginHolder> (std::make_unique<QuorvexProcessor>(), nullptr,
                                                               juce::Array<cmn::StndlPluginHolder::PluginInOuts>(), false);
            client = std::make_unique<cmn::StndlPluginClientWnd> (*holder);
            editor = client->getEditor();
            top = client.get();
            parent = client.get();
        }
        else
        {
            editor = &harness.openEditor();
            top = editor;
            parent = editor;
        }

        top->addToDesktop (juce::ComponentPeer::windowIsTemporary);
        top->setVisible (true);
    }

    // The dialog goes first: the audio setup's content listens to the holder's device manager.
    ~DialogScene()
    {
        juce::ModalComponentManager::getInstance()->cancelAllModalComponents();
        EXPECT_TRUE (pumpUntil ([this] { return ! hasDialogChild(); }));
        top->removeFromDesktop();
        client.reset();
        harness.closeEditor();
        holder.reset();
    }

    bool hasDialogChild() const { return quorvex_test::hasDialogChild (*parent); }
    cmn::FullClientDialog* findDialog() const { return quorvex_test::findShownDialog (*parent); }

    cmn::PluginEditor& pluginEditor() const { return *dynamic_cast<cmn::PluginEditor*> (editor); }

    quorvex_test::EditorHarness harness;
    std::unique_ptr<cmn::StndlPluginHolder> holder;
    std::unique_ptr<cmn::StndlPluginClientWnd> client;
    juce::AudioProcessorEditor* editor = nullptr;
    juce::Component* top = nullptr;      // on the desktop
    juce::Component* parent = nullptr;   // what the dialog covers
};

struct DialogKind
{
    const char* name;
    bool standalone;
    std::function<void (DialogScene&)> show;
};

const DialogKind dialogKinds[] = {
    { "About", false, [] (DialogScene& s) { cmn::PluginAboutBox::showDialog (s.pluginEditor()); } },
    { "update message", false,
      [] (DialogScene& s) { cmn::VersionIsAppOfDateDialog::showDialog (s.parent, "You are running the latest version."); } },
    { "save-as question", false, [] (DialogScene& s) { s.pluginEditor().presetManager->saveCurrentPresetAskUserForName (nullptr); } },
    { "delete question", false, [] (DialogScene& s) { s.pluginEditor().presetManager->deleteCurrentPresetAskUser(); } },
    { "audio setup", true, [] (DialogScene& s) { s.holder->showAudioSettingsDialog (s.parent); } },
};

// Where the frame puts a content of this size in this parent: centred, then no nearer the
// left and top edges than 20 pixels.
juce::Rectangle<int> centredContent (juce::Rectangle<int> parent, juce::Rectangle<int> content)
{
    const auto centred = parent.withSizeKeepingCentre (content.getWidth(), content.getHeight());
    return centred.withPosition (juce::jmax (centred.getX(), minOffset), juce::jmax (centred.getY(), minOffset));
}

// The dialog covers the parent and its box sits centred in it; the panel (title row and
// content) lies inside the parent whenever centring leaves room for its title row.
void expectCoversAndCentres (FullClientDialog& dialog, juce::Component& parent)
{
    const auto area = parent.getLocalBounds();
    const auto content = dialog.getContent()->getBounds();
    const auto panel = content.withTop (content.getY() - dialog.getTitleHeight());

    EXPECT_EQ (dialog.getBounds(), area) << "the backdrop";
    EXPECT_EQ (content, centredContent (area, content)) << "the box";

    if (content.getWidth() <= area.getWidth() && content.getHeight() + 2 * dialog.getTitleHeight() <= area.getHeight())
    {
        EXPECT_TRUE (area.contains (panel)) << panel.toString() << " outside " << area.toString();
    }

    EXPECT_TRUE (dialog.isCurrentlyModal());
}
} // namespace

//==============================================================================
// Every dialog, opened in a large editor, through a shrink to the smallest size, a grow and
// a grow back: the host's resizes arrive as the editor's own setSize.
TEST (DialogFollowsTheEditor, EveryDialogCoversTheEditorAndStaysCentredThroughResizes)
{
    const juce::Point<int> sizes[] = { { 973, 480 }, { 1600, 1000 }, { 2400, 1500 }, { 1100, 620 } };

    for (const auto& kind : dialogKinds)
    {
        SCOPED_TRACE (kind.name);
        DialogScene scene (kind.standalone);
        scene.editor->setSize (2400, 1500);
        ASSERT_EQ (scene.parent->getWidth(), 2400);

        kind.show (scene);
        ASSERT_TRUE (quorvex_test::runPostedCalls());
        auto* dialog = scene.findDialog();
        ASSERT_NE (dialog, nullptr);
        expectCoversAndCentres (*dialog, *scene.parent);

        for (const auto& size : sizes)
        {
            SCOPED_TRACE (juce::String (size.x) + " x " + juce::String (size.y));
            scene.editor->setSize (size.x, size.y);
            ASSERT_EQ (scene.parent->getLocalBounds(), juce::Rectangle<int> (size.x, size.y));
            ASSERT_EQ (scene.findDialog(), dialog);
            expectCoversAndCentres (*dialog, *scene.parent);

            if (size.x == 973 && juce::String (kind.name) == "About")
                EXPECT_TRUE (quorvex_test::saveScreenshot (scene.top->createComponentSnapshot (scene.top->getLocalBounds()),
                                                           "about_box_after_shrink.png"));
        }
    }
}

// A box the user dragged aside: a resize brings it back to the centre, inside the editor.
TEST (DialogFollowsTheEditor, ADraggedBoxComesBackInsideTheShrunkEditor)
{
    DialogScene scene (false);
    scene.editor->setSize (1600, 1000);
    cmn::PluginAboutBox::showDialog (scene.pluginEditor());
    auto* dialog = scene.findDialog();
    ASSERT_NE (dialog, nullptr);

    const auto title = dialog->getTitleBounds().getCentre();
    mouse_injection::drag (*scene.top, *dialog, title, title + juce::Point<int> { 900, 500 });
    ASSERT_GT (dialog->getContent()->getX(), 973) << "dragged to the right part of the editor";

    scene.editor->setSize (973, 480);
    expectCoversAndCentres (*dialog, *scene.parent);
    EXPECT_TRUE (scene.parent->getLocalBounds().intersects (dialog->getTitleBounds())) << "its title row can be reached";
}
