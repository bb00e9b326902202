/*
 * Owns the stand-alone plug-in: the processor, the device manager, and the player that runs the
 * processor on the device. The constructor decides whether a feedback loop is possible, reads the
 * mute switch from the settings, restores the plug-in's state and then opens the device. On the
 * audio thread the callback reads only the atomic inputMuted flag, which valueChanged keeps equal
 * to the message-thread muteInput value. The destructor saves state while the device is still
 * marked open, closes the device, and detaches the player from the processor before destroying the
 * processor. SettingsComponent binds its mute button to the same value.
 */
#include "cmn_StndlPluginHolder.h"

#include "cmn_FullClientDialog.h"
#include "cmn_PluginLookAndFeel.h"

juce::AudioProcessor* JUCE_CALLTYPE createPluginFilter();

namespace cmn
{
namespace
{
const char* const muteInputKey = "shouldMuteInput";
const char* const audioSetupKey = "audioSetup";
const char* const pluginStateKey = "filterState";

constexpr int settingsWidth = 500;
constexpr int settingsInitialHeight = 550;
constexpr double muteButtonXFraction = 0.35;
constexpr double muteButtonWidthFraction = 0.6;
} // namespace

//==============================================================================
StndlPluginHolder::StndlPluginHolder (std::unique_ptr<juce::AudioProcessor> processorToUse,
                                      juce::PropertySet* settingsToUse,
                                      const juce::Array<PluginInOuts>& channels,
                                      bool openAudioDevice)
    : processor (std::move (processorToUse)),
      channelConfigurations (channels),
      settings (settingsToUse)
{
    // Input and output on the same device can feed the output back into the input: such
    // a processor starts with its input muted until the user says otherwise.
    hasFeedbackLoop = getNumInputChannels() > 0 && getNumOutputChannels() > 0;

    // When nothing is stored yet, the default is to mute exactly when a feedback loop is possible.
    const auto muted = settings != nullptr ? settings->getBoolValue (muteInputKey, hasFeedbackLoop) : hasFeedbackLoop;
    muteInput = muted;
    // The atomic flag is set directly because the listener is not attached yet, and the audio
    // thread reads only this flag.
    inputMuted = muted;
    muteInput.addListener (this);

    // The state is restored before the device opens, so the first processed block already uses it.
    reloadPluginState();

    if (openAudioDevice)
        setupAudioDevices();
}

StndlPluginHolder::~StndlPluginHolder()
{
    muteInput.removeListener (this);
    // Saving must come before the shutdown: shutDownAudioDevices clears audioDeviceOpened, and
    // saveState stores the device set-up and mute switch only while that flag is set.
    saveState();

    if (audioDeviceOpened)
        shutDownAudioDevices();

    // The player lets go of the processor before reset() destroys it, so the player never holds a
    // dead pointer.
    player.setProcessor (nullptr);
    processor.reset();
}

std::unique_ptr<juce::AudioProcessor> StndlPluginHolder::createStandaloneProcessor()
{
    // Both the wrapper type and the type of the next new plug-in are set to stand-alone, so the
    // created processor reports itself as stand-alone. The type is then set back to undefined so
    // that later plug-ins are not tagged the same way.
    juce::PluginHostType::jucePlugInClientCurrentWrapperType = juce::AudioProcessor::wrapperType_Standalone;
    juce::AudioProcessor::setTypeOfNextNewPlugin (juce::AudioProcessor::wrapperType_Standalone);
    std::unique_ptr<juce::AudioProcessor> created (createPluginFilter());
    juce::AudioProcessor::setTypeOfNextNewPlugin (juce::AudioProcessor::wrapperType_Undefined);
    return created;
}

int StndlPluginHolder::getNumInputChannels() const
{
    // Only the first configuration counts, and negative counts are clamped. For example, {-1, 2}
    // gives 0 inputs; with no configurations the processor's main bus decides.
    if (! channelConfigurations.isEmpty())
        return juce::jmax (0, (int) channelConfigurations[0].numIns);

    return processor != nullptr ? processor->getMainBusNumInputChannels() : 0;
}

int StndlPluginHolder::getNumOutputChannels() const
{
    if (! channelConfigurations.isEmpty())
        return juce::jmax (0, (int) channelConfigurations[0].numOuts);

    return processor != nullptr ? processor->getMainBusNumOutputChannels() : 0;
}

void StndlPluginHolder::valueChanged (juce::Value& value)
{
    // Writes from the settings button or the client window land in the shared source and arrive
    // here, then go on to the audio thread through the atomic flag.
    if (value.refersToSameSourceAs (muteInput))
        inputMuted = (bool) muteInput.getValue();
}

//==============================================================================
void StndlPluginHolder::saveState()
{
    savePluginState();

    if (audioDeviceOpened)
        saveAudioDeviceState();
}

void StndlPluginHolder::savePluginState()
{
    if (settings == nullptr || processor == nullptr)
        return;

    juce::MemoryBlock data;
    processor->getStateInformation (data);
    // The binary state is stored as Base64 text under its key.
    settings->setValue (pluginStateKey, data.toBase64Encoding());
}

void StndlPluginHolder::reloadPluginState()
{
    if (settings == nullptr || processor == nullptr)
        return;

    juce::MemoryBlock data;

    // Data that is missing, fails to decode or decodes to nothing leaves the processor's current
    // state untouched.
    if (data.fromBase64Encoding (settings->getValue (pluginStateKey)) && data.getSize() > 0)
        processor->setStateInformation (data.getData(), (int) data.getSize());
}

void StndlPluginHolder::saveAudioDeviceState()
{
    if (settings == nullptr)
        return;

    // The device set-up is written only when the manager yields state XML; otherwise the set-up
    // stored earlier is kept.
    if (auto xml = deviceManager.createStateXml())
        settings->setValue (audioSetupKey, xml.get());

    settings->setValue (muteInputKey, (bool) muteInput.getValue());
}

//==============================================================================
void StndlPluginHolder::setupAudioDevices()
{
    // The processor is attached before the callback is registered, so the first callback already
    // reaches it.
    player.setProcessor (processor.get());
    deviceManager.addAudioCallback (this);

    const auto savedSetup = settings != nullptr ? settings->getXmlValue (audioSetupKey) : nullptr;
    // A stored set-up is tried first; the final true makes the manager fall back to the default
    // device if that fails.
    deviceManager.initialise (getNumInputChannels(), getNumOutputChannels(), savedSetup.get(), true);
    // This flag gates both saving the device state and shutting the device down.
    audioDeviceOpened = true;
}

void StndlPluginHolder::shutDownAudioDevices()
{
    // The callback is removed before the device closes, so no block runs during the close.
    deviceManager.removeAudioCallback (this);
    deviceManager.closeAudioDevice();
    audioDeviceOpened = false;
}

void StndlPluginHolder::audioDeviceIOCallbackWithContext (const float* const* inputChannelData, int numInputChannels,
                                                          float* const* outputChannelData, int numOutputChannels,
                                                          int numSamples, const juce::AudioIODeviceCallbackContext& context)
{
    // With no input channels the player hands the processor silent inputs.
    if (inputMuted.load())
        player.audioDeviceIOCallbackWithContext (nullptr, 0, outputChannelData, numOutputChannels, numSamples, context);
    else
        player.audioDeviceIOCallbackWithContext (inputChannelData, numInputChannels, outputChannelData,
                                                 numOutputChannels, numSamples, context);
}

void StndlPluginHolder::audioDeviceAboutToStart (juce::AudioIODevice* device)
{
    player.audioDeviceAboutToStart (device);
}

void StndlPluginHolder::audioDeviceStopped()
{
    player.audioDeviceStopped();
}

//==============================================================================
std::pair<int, int> StndlPluginHolder::getMaxAudioChannels() const
{
    // Start from the first channel configuration, then let the default layouts of the main buses
    // replace it. For example, a configuration of {1, 2} with a stereo input bus gives 2 inputs.
    auto maxInputs = 0, maxOutputs = 0;

    if (! channelConfigurations.isEmpty())
    {
        maxInputs = juce::jmax (0, (int) channelConfigurations[0].numIns);
        maxOutputs = juce::jmax (0, (int) channelConfigurations[0].numOuts);
    }

    if (processor != nullptr)
    {
        if (auto* bus = processor->getBus (true, 0))
            maxInputs = juce::jmax (0, bus->getDefaultLayout().size());

        if (auto* bus = processor->getBus (false, 0))
            maxOutputs = juce::jmax (0, bus->getDefaultLayout().size());
    }

    return { maxInputs, maxOutputs };
}

void StndlPluginHolder::showAudioSettingsDialog (juce::Component* parent)
{
    const auto [maxInputs, maxOutputs] = getMaxAudioChannels();
    // First the content gets its width, so the device selector can lay out and take a height. The
    // height is then set from getRecommendedHeight, and ownership passes to the dialog.
    auto content = std::make_unique<SettingsComponent> (*this, deviceManager, maxInputs, maxOutputs);
    content->setSize (settingsWidth, settingsInitialHeight);
    content->setSize (settingsWidth, content->getRecommendedHeight());

    FullClientDialog::showDialog (parent, "Audio setup", content.release());
}

//==============================================================================
StndlPluginHolder::SettingsComponent::SettingsComponent (StndlPluginHolder& ownerToUse,
                                                         juce::AudioDeviceManager& deviceManagerToUse,
                                                         int maxAudioInputChannels, int maxAudioOutputChannels)
    : owner (ownerToUse),
      deviceSelector (deviceManagerToUse,
                      0, maxAudioInputChannels,
                      0, maxAudioOutputChannels,
                      false,
                      ownerToUse.processor != nullptr && ownerToUse.processor->producesMidi(),
                      true,
                      false)
{
    // The device selector arguments are: input channels 0 to max, output channels 0 to max, no
    // MIDI input options, a MIDI output selector only if the processor produces MIDI, channels
    // shown as stereo pairs, and advanced options not hidden.
    setOpaque (true);

    shouldMuteButton.setClickingTogglesState (true);
    // The toggle state refers to the holder's value, so a click mutes or unmutes the audio thread
    // through the holder's valueChanged.
    shouldMuteButton.getToggleStateValue().referTo (owner.muteInput);

    addAndMakeVisible (deviceSelector);

    // The mute row exists only when a feedback loop is possible; getRecommendedHeight and resized
    // test the same flag.
    if (owner.hasFeedbackLoop)
    {
        addAndMakeVisible (shouldMuteButton);
        addAndMakeVisible (shouldMuteLabel);
        shouldMuteLabel.attachToComponent (&shouldMuteButton, true);
    }

    // The selector settles its own height only once its controls exist: lay out again then.
    juce::MessageManager::callAsync ([safeThis = juce::Component::SafePointer<SettingsComponent> (this)]
                                     {
                                         // The SafePointer skips the layout if the dialog closed
                                         // before the posted call ran.
                                         if (safeThis != nullptr)
                                             safeThis->resized();
                                     });
}

StndlPluginHolder::SettingsComponent::~SettingsComponent() = default;

int StndlPluginHolder::SettingsComponent::getItemHeight() const
{
    return deviceSelector.getItemHeight();
}

int StndlPluginHolder::SettingsComponent::getRecommendedHeight() const
{
    const auto itemHeight = getItemHeight();
    // For example, an item height of 24 adds 36: the 24-pixel row plus a 12-pixel gap, the same
    // amounts that resized removes.
    return deviceSelector.getHeight() + (owner.hasFeedbackLoop ? itemHeight + itemHeight / 2 : 0);
}

void StndlPluginHolder::SettingsComponent::paint (juce::Graphics& g)
{
    g.fillAll (getAppLookAndFeel().backgroundColour);
}

void StndlPluginHolder::SettingsComponent::resized()
{
    // The flag stays set only for this call, so the setBounds on the selector below does not make
    // childBoundsChanged resize this component again.
    const juce::ScopedValueSetter<bool> resizing (isResizing, true);

    auto r = getLocalBounds();

    if (owner.hasFeedbackLoop)
    {
        const auto itemHeight = getItemHeight();
        const auto width = r.getWidth();

        r.removeFromTop (itemHeight);
        // The button starts half a row down and spans 60% of the width from 35% across. For a
        // width of 500 it sits at x 175 and is 300 wide, and the attached label takes the space to
        // its left.
        shouldMuteButton.setBounds ((int) (muteButtonXFraction * width), itemHeight / 2,
                                    (int) (muteButtonWidthFraction * width), itemHeight);
        r.removeFromTop (itemHeight / 2);
    }

    deviceSelector.setBounds (r);
}

void StndlPluginHolder::SettingsComponent::childBoundsChanged (juce::Component* child)
{
    // When the selector changes its own height, for example after another device type shows more
    // controls, the content grows or shrinks to fit.
    if (! isResizing && child == &deviceSelector)
        setSize (getWidth(), getRecommendedHeight());
}
} // namespace cmn
