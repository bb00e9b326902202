/*
 * Tests the stand-alone plugin holder, its audio settings dialog and the windows that open that
 * dialog, using GoogleTest and JUCE components. makeHolder builds a holder that opens no audio
 * device. It takes either the product processor or a BusOnlyProcessor, whose bus layout decides
 * the channel counts and whether a feedback loop, and with it the input mute, exists. Dialog tests
 * show the settings on a TestWindow and find the visible FullClientDialog and its
 * SettingsComponent among direct children. They then let the posted second layout run before
 * checking geometry. Each dialog is closed through its posted close command, and the test pumps
 * messages until the dialog has been deleted.
 */
#include "EditorTestSupport.h"
#include "MenuTestSupport.h"

#include "cmn_FullClientDialog.h"
#include "cmn_PluginEditor.h"
#include "cmn_PluginToolbar.h"
#include "cmn_StndlPluginClientWnd.h"
#include "cmn_StndlPluginHolder.h"
#include "cmn_StndlPluginMainWnd.h"

#include <memory>

using namespace menu_test;

namespace
{
// Registered at static initialisation so GoogleTest, which takes ownership of the environment,
// sets it up before the first test and tears it down after the last; the pointer itself is never
// read.
[[maybe_unused]] auto* const userFolders = ::testing::AddGlobalTestEnvironment (new quorvex_test::TemporaryUserFolders);

// A processor with the buses a test asks for and nothing else.
class BusOnlyProcessor : public juce::AudioProcessor
{
public:
    // Every override below is a no-op or a fixed answer, so only the bus layout passed here
    // affects what the holder derives from this processor.
    explicit BusOnlyProcessor (const BusesProperties& buses) : juce::AudioProcessor (buses) {}

    // One stereo output and no input bus: the holder reports 0 inputs and, as the tests check,
    // sees no feedback loop.
    static std::unique_ptr<juce::AudioProcessor> outputOnly()
    {
        return std::make_unique<BusOnlyProcessor> (BusesProperties().withOutput ("Output", juce::AudioChannelSet::stereo(), true));
    }

    // Bus counts that differ from any configuration given alongside them, so a test can tell which
    // source the holder used.
    static std::unique_ptr<juce::AudioProcessor> monoInStereoOut()
    {
        return std::make_unique<BusOnlyProcessor> (BusesProperties()
                                                       .withInput ("Input", juce::AudioChannelSet::mono(), true)
                                                       .withOutput ("Output", juce::AudioChannelSet::stereo(), true));
    }

    const juce::String getName() const override { return "BusOnly"; }
    void prepareToPlay (double, int) override {}
    void releaseResources() override {}
    void processBlock (juce::AudioBuffer<float>&, juce::MidiBuffer&) override {}
    double getTailLengthSeconds() const override { return 0.0; }
    bool acceptsMidi() const override { return false; }
    bool producesMidi() const override { return false; }
    juce::AudioProcessorEditor* createEditor() override { return nullptr; }
    bool hasEditor() const override { return false; }
    int getNumPrograms() override { return 1; }
    int getCurrentProgram() override { return 0; }
    void setCurrentProgram (int) override {}
    const juce::String getProgramName (int) override { return {}; }
    void changeProgramName (int, const juce::String&) override {}
    void getStateInformation (juce::MemoryBlock&) override {}
    void setStateInformation (const void*, int) override {}
};

// settings may be null; channels lists in/out configurations, of which, as the channel test shows,
// only the first counts.
std::unique_ptr<cmn::StndlPluginHolder> makeHolder (std::unique_ptr<juce::AudioProcessor> processor,
                                                    juce::PropertySet* settings = nullptr,
                                                    const juce::Array<cmn::StndlPluginHolder::PluginInOuts>& channels = {})
{
    // No audio device is opened in tests.
    return std::make_unique<cmn::StndlPluginHolder> (std::move (processor), settings, channels, false);
}

// Searches only the direct children of parent and skips hidden dialogs, returning the first
// visible one or null.
cmn::FullClientDialog* findDialog (juce::Component& parent)
{
    for (auto* child : parent.getChildren())
        if (auto* dialog = dynamic_cast<cmn::FullClientDialog*> (child); dialog != nullptr && dialog->isVisible())
            return dialog;

    return nullptr;
}

// Returns the first direct child of the dialog that is a SettingsComponent, or null if it holds
// none.
cmn::StndlPluginHolder::SettingsComponent* findSettings (cmn::FullClientDialog& dialog)
{
    for (auto* child : dialog.getChildren())
        if (auto* settings = dynamic_cast<cmn::StndlPluginHolder::SettingsComponent*> (child))
            return settings;

    return nullptr;
}

// Closes the dialog as its buttons do and waits until it has been deleted.
void closeDialog (cmn::FullClientDialog& dialog)
{
    // The SafePointer turns null once the dialog is deleted, which lets the wait below watch for
    // deletion without touching freed memory.
    juce::Component::SafePointer<cmn::FullClientDialog> closing (&dialog);
    // Posted, so nothing closes until the message loop runs; pumpUntil below runs it.
    dialog.postCommandMessage (cmn::FullClientDialog::closeCommandId);
    EXPECT_TRUE (pumpUntil ([closing] { return closing == nullptr; }));
}

// The settings lay themselves out a second time from a call they post when built.
void waitForTheSecondLayout()
{
    // A failed ASSERT here returns from this helper only; the test that called it goes on.
    ASSERT_TRUE (quorvex_test::runPostedCalls());
}
} // namespace

//==============================================================================
TEST (StandaloneSettingsHolder, MaximumChannelsComeFromTheFirstConfigurationAndTheMainBuses)
{
    using InOuts = cmn::StndlPluginHolder::PluginInOuts;

    // One row per processor and configuration pair; name labels failures through SCOPED_TRACE.
    struct Case
    {
        const char* name;
        std::function<std::unique_ptr<juce::AudioProcessor>()> makeProcessor;
        juce::Array<InOuts> configurations;
        int expectedInputs, expectedOutputs;
    };

    // Together the rows fix the rule: a present bus gives that direction's count, a missing input
    // bus leaves the first configuration's inputs, only the first configuration counts, negative
    // counts clamp to 0, and with neither processor nor configuration both are 0. For example the
    // fifth row reads { -3, 4 } as 0 inputs and 4 outputs and ignores { 8, 8 }.
    const Case cases[] = {
        { "product, stereo buses", [] { return std::make_unique<QuorvexProcessor>(); }, {}, 2, 2 },
        { "no input bus, no configurations", BusOnlyProcessor::outputOnly, {}, 0, 2 },
        { "no input bus keeps the configuration's inputs", BusOnlyProcessor::outputOnly, { InOuts { 1, 6 } }, 1, 2 },
        { "buses override the configuration", BusOnlyProcessor::monoInStereoOut, { InOuts { 4, 4 } }, 1, 2 },
        { "no processor, negative counts read as 0", [] { return std::unique_ptr<juce::AudioProcessor>(); },
          { InOuts { -3, 4 }, InOuts { 8, 8 } }, 0, 4 },
        { "no processor, no configurations", [] { return std::unique_ptr<juce::AudioProcessor>(); }, {}, 0, 0 },
    };

    for (const auto& c : cases)
    {
        SCOPED_TRACE (c.name);
        auto holder = makeHolder (c.makeProcessor(), nullptr, c.configurations);
        EXPECT_EQ (holder->getMaxAudioChannels(), std::make_pair (c.expectedInputs, c.expectedOutputs));
    }
}

TEST (StandaloneSettingsHolder, InputIsMutedByDefaultOnlyWhenAFeedbackLoopIsPossible)
{
    auto product = makeHolder (std::make_unique<QuorvexProcessor>());
    // The product has both input and output buses, so sound coming in could come back out; that is
    // the case where mute starts on.
    EXPECT_TRUE (product->hasFeedbackLoop);
    EXPECT_TRUE ((bool) product->muteInput.getValue());
    EXPECT_TRUE (product->isInputMuted());

    auto outputOnly = makeHolder (BusOnlyProcessor::outputOnly());
    EXPECT_FALSE (outputOnly->hasFeedbackLoop);
    EXPECT_FALSE (outputOnly->isInputMuted());

    // The user's last choice wins over the default.
    juce::PropertySet settings;
    // The key the holder reads for the remembered mute choice; false here beats the product's
    // default of muted.
    settings.setValue ("shouldMuteInput", false);
    auto remembered = makeHolder (std::make_unique<QuorvexProcessor>(), &settings);
    EXPECT_FALSE (remembered->isInputMuted());
}

TEST (StandaloneSettingsHolder, KeepsTheMuteSwitchAndThePluginStateInItsSettings)
{
    juce::PropertySet settings;

    {
        auto holder = makeHolder (std::make_unique<QuorvexProcessor>(), &settings);
        // Assigning to the Value changes the holder's property, which saveAudioDeviceState then
        // writes into settings.
        holder->muteInput = false;
        holder->saveAudioDeviceState();

        // The parameter changes after the explicit save, so its restored value below shows the
        // holder also writes the plugin state later, by the time it goes out of scope at the
        // closing brace.
        auto* parameter = holder->processor->getParameters()[0];
        parameter->setValueNotifyingHost (0.25f);
    }

    EXPECT_FALSE (settings.getBoolValue ("shouldMuteInput", true));

    // A second holder on the same PropertySet must restore both the mute choice and the parameter.
    auto holder = makeHolder (std::make_unique<QuorvexProcessor>(), &settings);
    EXPECT_FALSE (holder->isInputMuted());
    EXPECT_NEAR (holder->processor->getParameters()[0]->getValue(), 0.25f, 1.0e-4f);
}

//==============================================================================
TEST (StandaloneSettingsDialog, ShowsInTheDialogFrameWithTheHoldersDeviceManagerAndTheMuteRow)
{
    auto holder = makeHolder (std::make_unique<QuorvexProcessor>());
    TestWindow window (1000, 700);

    // Opens the dialog as a child of window, covering all of it as the bounds check below shows.
    holder->showAudioSettingsDialog (&window);

    auto* dialog = findDialog (window);
    ASSERT_NE (dialog, nullptr);
    EXPECT_EQ (dialog->getName(), "Audio setup");
    EXPECT_EQ (dialog->getBounds(), window.getLocalBounds());

    auto* settings = findSettings (*dialog);
    ASSERT_NE (settings, nullptr);
    // Compared by address: the selector must edit the holder's own device manager, not another
    // one.
    EXPECT_EQ (&settings->deviceSelector.deviceManager, &holder->deviceManager);
    EXPECT_EQ (&settings->owner, holder.get());
    EXPECT_TRUE (settings->isOpaque());

    // Sizes are final only after the posted second layout, so every geometry check waits for it.
    waitForTheSecondLayout();

    // With an item height of 24 the switch sits at y = 12, 24 high, and the selector
    // starts at y = 36; the content is 500 wide and as high as recommended.
    ASSERT_EQ (settings->getItemHeight(), 24);
    EXPECT_EQ (settings->getWidth(), 500);
    // The mute row is 1.5 item heights: 12 above, 24 for the switch, then the selector at 36.
    EXPECT_EQ (settings->shouldMuteButton.getBounds(), juce::Rectangle<int> (175, 12, 300, 24));
    EXPECT_EQ (settings->deviceSelector.getY(), 36);
    EXPECT_EQ (settings->getHeight(), settings->getRecommendedHeight());
    // Recommended height is the selector plus the mute row, here the selector's height + 36.
    EXPECT_EQ (settings->getRecommendedHeight(), settings->deviceSelector.getHeight() + 36);

    EXPECT_TRUE (settings->shouldMuteButton.isVisible());
    EXPECT_EQ (settings->shouldMuteButton.getButtonText(), "Mute audio input");
    EXPECT_TRUE (settings->shouldMuteLabel.isVisible());
    EXPECT_EQ (settings->shouldMuteLabel.getName(), "feedback_mute");
    EXPECT_EQ (settings->shouldMuteLabel.getText(), "Feedback Loop:");
    EXPECT_EQ (settings->shouldMuteLabel.getAttachedComponent(), &settings->shouldMuteButton);
    EXPECT_TRUE (settings->shouldMuteLabel.isAttachedOnLeft());

    // Renders the dialog and its children off screen; only the saving of the file is checked, not
    // its pixels.
    auto image = dialog->createComponentSnapshot (dialog->getLocalBounds(), true, 1.0f);
    EXPECT_TRUE (quorvex_test::saveScreenshot (image, "audio_settings.png"));

    closeDialog (*dialog);
    EXPECT_EQ (findDialog (window), nullptr);
}

TEST (StandaloneSettingsDialog, TheSwitchEditsTheHoldersMuteValue)
{
    auto holder = makeHolder (std::make_unique<QuorvexProcessor>());
    TestWindow window (1000, 700);
    holder->showAudioSettingsDialog (&window);

    auto* dialog = findDialog (window);
    ASSERT_NE (dialog, nullptr);
    auto* settings = findSettings (*dialog);
    ASSERT_NE (settings, nullptr);
    waitForTheSecondLayout();

    // Starts on because the product holder mutes input by default.
    EXPECT_TRUE (settings->shouldMuteButton.getToggleState());

    // (12, 12) lies inside the switch; it is converted to window coordinates so the click is
    // routed like a real one.
    click (window, window.getLocalPoint (&settings->shouldMuteButton, juce::Point<int> (12, 12)));

    // The Value changes at once with the click, while isInputMuted follows only once messages are
    // pumped.
    EXPECT_FALSE ((bool) holder->muteInput.getValue());
    EXPECT_TRUE (pumpUntil ([&holder] { return ! holder->isInputMuted(); }));

    closeDialog (*dialog);
}

TEST (StandaloneSettingsDialog, WithoutAFeedbackLoopThereIsNoMuteRow)
{
    auto holder = makeHolder (BusOnlyProcessor::outputOnly());
    TestWindow window (1000, 700);
    holder->showAudioSettingsDialog (&window);

    auto* dialog = findDialog (window);
    ASSERT_NE (dialog, nullptr);
    auto* settings = findSettings (*dialog);
    ASSERT_NE (settings, nullptr);
    waitForTheSecondLayout();

    EXPECT_FALSE (settings->shouldMuteButton.isVisible());
    EXPECT_FALSE (settings->shouldMuteLabel.isVisible());
    // Without the mute row the selector starts at the top and the content is exactly its height.
    EXPECT_EQ (settings->deviceSelector.getY(), 0);
    EXPECT_EQ (settings->getRecommendedHeight(), settings->deviceSelector.getHeight());
    EXPECT_EQ (settings->getHeight(), settings->deviceSelector.getHeight());

    closeDialog (*dialog);
}

TEST (StandaloneSettingsDialog, TheContentFollowsTheDeviceSelectorsHeight)
{
    auto holder = makeHolder (std::make_unique<QuorvexProcessor>());
    TestWindow window (1000, 900);
    holder->showAudioSettingsDialog (&window);

    auto* dialog = findDialog (window);
    ASSERT_NE (dialog, nullptr);
    auto* settings = findSettings (*dialog);
    ASSERT_NE (settings, nullptr);
    waitForTheSecondLayout();

    // Taller rows make the selector size itself taller; the content follows, with the
    // mute row now 30 + 15 high.
    const auto selectorHeightBefore = settings->deviceSelector.getHeight();
    // Changing the item height makes the selector resize itself, and the settings must follow
    // without any layout call from the test.
    settings->deviceSelector.setItemHeight (30);

    EXPECT_GT (settings->deviceSelector.getHeight(), selectorHeightBefore);
    // 45 is 1.5 × 30, the same row rule that gives 36 for an item height of 24.
    EXPECT_EQ (settings->getHeight(), settings->deviceSelector.getHeight() + 45);

    closeDialog (*dialog);
}

//==============================================================================
// The stand-alone window: the toolbar's input-muted button shows while the input is muted
// and opens the audio settings over the client window.
TEST (StandaloneClientWindow, InputMutedButtonOpensTheAudioSettingsOverTheClientWindow)
{
    auto holder = makeHolder (std::make_unique<QuorvexProcessor>());
    auto client = std::make_unique<cmn::StndlPluginClientWnd> (*holder);
    // getEditor returns the base editor type; the cast is needed to reach the toolbar.
    auto* editor = dynamic_cast<cmn::PluginEditor*> (client->getEditor());
    ASSERT_NE (editor, nullptr);
    EXPECT_EQ (client->getBounds().getWidth(), editor->getWidth());

    // The window takes the client's size so the client fills it and computed click points land on
    // it.
    TestWindow window (client->getWidth(), client->getHeight());
    window.addAndMakeVisible (*client);

    ASSERT_NE (editor->toolbar, nullptr);
    auto* mutedButton = editor->toolbar->inputMutedButton.get();
    ASSERT_NE (mutedButton, nullptr);
    // Visible because the product holder starts with its input muted.
    EXPECT_TRUE (mutedButton->isVisible());
    EXPECT_FALSE (mutedButton->getBounds().isEmpty());

    click (window, window.getLocalPoint (mutedButton, mutedButton->getLocalBounds().getCentre()));
    // The button opens the dialog asynchronously, inside the client rather than the outer window.
    ASSERT_TRUE (pumpUntil ([&client] { return findDialog (*client) != nullptr; }));

    auto* dialog = findDialog (*client);
    EXPECT_EQ (dialog->getName(), "Audio setup");
    EXPECT_EQ (dialog->getBounds(), client->getLocalBounds());
    closeDialog (*dialog);

    // Unmuted, the warning goes away.
    holder->muteInput = false;
    // The toolbar hides the warning only after the change has gone through the message loop.
    EXPECT_TRUE (pumpUntil ([mutedButton] { return ! mutedButton->isVisible(); }));

    // The client is detached and destroyed while the window that held it still exists.
    window.removeChildComponent (client.get());
    client.reset();
}

TEST (StandaloneClientWindow, FollowsTheEditorsSize)
{
    auto holder = makeHolder (std::make_unique<QuorvexProcessor>());
    // No window is needed: the client resizes itself straight from its editor.
    cmn::StndlPluginClientWnd client (*holder);
    auto* editor = client.getEditor();
    ASSERT_NE (editor, nullptr);

    editor->setSize (1100, 640);
    EXPECT_EQ (client.getWidth(), 1100);
    EXPECT_EQ (client.getHeight(), 640);
}

//==============================================================================
// The stand-alone app's window: its title bar always offers the audio settings, also
// once the input is unmuted and the toolbar's warning button has gone.
TEST (StandaloneMainWindow, TitleBarButtonOpensTheAudioSettingsAlsoWithTheInputUnmuted)
{
    auto holder = makeHolder (std::make_unique<QuorvexProcessor>());
    // Unmuted first so the toolbar warning is hidden and only the title bar button can open the
    // dialog.
    holder->muteInput = false;

    cmn::StndlPluginMainWnd window (*holder);
    window.setVisible (true);
    auto* client = window.getClientWnd();
    ASSERT_NE (client, nullptr);
    auto* editor = dynamic_cast<cmn::PluginEditor*> (client->getEditor());
    ASSERT_NE (editor, nullptr);
    ASSERT_NE (editor->toolbar, nullptr);
    EXPECT_FALSE (editor->toolbar->inputMutedButton->isVisible()) << "no warning while the input is live";

    auto& button = window.audioSetupButton;
    EXPECT_TRUE (button.isShowing());
    // The button's bounds are printed on failure to show where it ended up.
    EXPECT_TRUE (window.getTitleBarArea().contains (button.getBounds())) << button.getBounds().toString();
    EXPECT_TRUE (quorvex_test::saveScreenshot (window.createComponentSnapshot (window.getLocalBounds(), true, 1.0f),
                                               "standalone_window.png"));

    // Two rounds check that the button opens the dialog again after one has been closed and
    // deleted.
    for (int round = 0; round < 2; ++round)
    {
        click (window, window.getLocalPoint (&button, button.getLocalBounds().getCentre()));
        ASSERT_TRUE (pumpUntil ([client] { return findDialog (*client) != nullptr; })) << "round " << round;

        auto* dialog = findDialog (*client);
        EXPECT_EQ (dialog->getName(), "Audio setup");
        EXPECT_NE (findSettings (*dialog), nullptr);
        closeDialog (*dialog);
        EXPECT_EQ (findDialog (*client), nullptr);
    }
}
