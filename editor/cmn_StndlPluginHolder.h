#pragma once

#include <juce_audio_processors/juce_audio_processors.h>
#include <juce_audio_utils/juce_audio_utils.h>

#include <atomic>
#include <memory>
#include <utility>

namespace cmn
{
// The stand-alone application's owner of the plug-in: the processor, the audio device
// manager and the player that runs the processor on the device, the mute-input switch
// that guards against a feedback loop through the device, and the audio settings dialog.
// The device set-up, the mute switch and the processor's state live in the application's
// settings between runs. Message thread, except the audio callback.
class StndlPluginHolder : private juce::AudioIODeviceCallback,
                          private juce::Value::Listener
{
public:
    struct PluginInOuts
    {
        short numIns, numOuts;
    };

    // The dialog's content: the device selector and, when the processor could feed its
    // output back into its input, the "Mute audio input" switch above it.
    class SettingsComponent : public juce::Component
    {
    public:
        SettingsComponent (StndlPluginHolder& owner, juce::AudioDeviceManager& deviceManager,
                           int maxAudioInputChannels, int maxAudioOutputChannels);
        ~SettingsComponent() override;

        void paint (juce::Graphics& g) override;
        void resized() override;
        void childBoundsChanged (juce::Component* child) override;

        // The device selector's height plus the mute row when there is one.
        int getRecommendedHeight() const;
        int getItemHeight() const;

        StndlPluginHolder& owner;
        juce::AudioDeviceSelectorComponent deviceSelector;
        juce::Label shouldMuteLabel { "feedback_mute", "Feedback Loop:" };
        juce::ToggleButton shouldMuteButton { "Mute audio input" };
        bool isResizing = false;

    private:
        JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR (SettingsComponent)
    };

    // `settings` (may be null) keeps the device set-up, the mute switch and the plug-in's
    // state; the audio device is opened only when `openAudioDevice` is true.
    StndlPluginHolder (std::unique_ptr<juce::AudioProcessor> processor,
                       juce::PropertySet* settings,
                       const juce::Array<PluginInOuts>& channelConfigurations = {},
                       bool openAudioDevice = true);
    ~StndlPluginHolder() override;

    // The product's processor as the stand-alone wrapper makes it.
    static std::unique_ptr<juce::AudioProcessor> createStandaloneProcessor();

    // Builds the settings content and shows it in the dialog frame over `parent`.
    void showAudioSettingsDialog (juce::Component* parent);

    // The most input and output channels the device selector offers: the first channel
    // configuration, overridden by the default layouts of the processor's main buses.
    std::pair<int, int> getMaxAudioChannels() const;

    // Stores what a quit keeps: the plug-in's state and, once the device is open, the device
    // set-up and the mute switch. Touches neither the display nor the device, so it also serves
    // when the display connection has broken.
    void saveState();

    void savePluginState();
    void reloadPluginState();
    void saveAudioDeviceState();

    bool isInputMuted() const noexcept { return inputMuted.load(); }

    std::unique_ptr<juce::AudioProcessor> processor;
    juce::Array<PluginInOuts> channelConfigurations;
    juce::AudioDeviceManager deviceManager;
    bool hasFeedbackLoop = true;
    juce::Value muteInput;

private:
    void valueChanged (juce::Value& value) override;

    void audioDeviceIOCallbackWithContext (const float* const* inputChannelData, int numInputChannels,
                                           float* const* outputChannelData, int numOutputChannels,
                                           int numSamples, const juce::AudioIODeviceCallbackContext& context) override;
    void audioDeviceAboutToStart (juce::AudioIODevice* device) override;
    void audioDeviceStopped() override;

    void setupAudioDevices();
    void shutDownAudioDevices();
    int getNumInputChannels() const;
    int getNumOutputChannels() const;

    juce::PropertySet* settings = nullptr;
    juce::AudioProcessorPlayer player;
    std::atomic<bool> inputMuted { true };
    bool audioDeviceOpened = false;

    JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR (StndlPluginHolder)
};
} // namespace cmn
