#pragma once

#include <juce_audio_processors/juce_audio_processors.h>

#include "FlaggedAsyncUpdater.h"
#include "FftAnalyser.h"
#include "cmn_LevelMeasurer.h"

#include <atomic>
#include <cstring>
#include <map>
#include <vector>

namespace cmn
{
// The uid of the built-in default preset; the processor's preset until another is chosen.
inline constexpr const char* builtInDefaultPresetGuid = "{5A0E7C31-9B24-4F6D-8E13-2C7B9D40A6F1}";

// Smoothing state of one parameter.
//
// Threading: `value` belongs to the audio thread (and to prepareToPlay, which the host
// never runs at the same time as processBlock). No other thread touches it: whichever
// thread changes the parameter (a host's audio or automation thread, the editor on the
// message thread, a state restore) publishes the new target at once, and the audio thread
// takes the latest published target over at the start of its next block. A target travels
// in one atomic word together with the change count it was read at, so the audio thread
// never sees a half-updated smoothed value, and a target read before a later change never
// replaces one read after it.
struct ParamSmoothedValue
{
    juce::SmoothedValue<float, juce::ValueSmoothingTypes::Linear> value;

    // Any thread that changes the parameter, after the new value is in place.
    void noteChange() noexcept { changeCount.fetch_add (1); }

    // Read before the parameter's value, and handed to publishTarget with the target made from it.
    juce::uint32 getChangeCount() const noexcept { return changeCount.load(); }

    // Hands a new smoothing target to the audio thread (from the thread that changed the
    // parameter), unless a target read at the same or a later change is already published: a
    // publisher that read the parameter before a change never undoes the target of a publisher
    // that read it after.
    void publishTarget (float newTarget, juce::uint32 readAtChange) noexcept
    {
        auto published = publishedTarget.load();

        do
        {
            if (published != neverPublished && ! isLater (readAtChange, countOf (published)))
                return;
        } while (! publishedTarget.compare_exchange_weak (published, pack (newTarget, readAtChange)));
    }

    // Audio thread (or prepare): applies a published target to `value`, as a ramp or,
    // with `jump`, as the new current value.
    void takePublishedTarget (bool jump = false) noexcept
    {
        const auto published = publishedTarget.load (std::memory_order_acquire);

        if (published == taken)
            return;

        taken = published;

        if (jump)
            value.setCurrentAndTargetValue (targetOf (published));
        else
            value.setTargetValue (targetOf (published));
    }

    // The last target published (any thread).
    float getPublishedTarget() const noexcept { return targetOf (publishedTarget.load (std::memory_order_relaxed)); }

private:
    // Change counts wrap around; one is later than another when it is less than half the
    // counter's range ahead.
    static bool isLater (juce::uint32 a, juce::uint32 b) noexcept { return (juce::int32) (a - b) > 0; }

    static juce::uint64 pack (float target, juce::uint32 count) noexcept
    {
        juce::uint32 bits;
        std::memcpy (&bits, &target, sizeof (bits));
        return ((juce::uint64) count << 32) | bits;
    }

    static juce::uint32 countOf (juce::uint64 packed) noexcept { return (juce::uint32) (packed >> 32); }

    static float targetOf (juce::uint64 packed) noexcept
    {
        const auto bits = (juce::uint32) packed;
        float target;
        std::memcpy (&target, &bits, sizeof (target));
        return target;
    }

    // No real publish packs to this: it would need a NaN target, which is never published.
    static constexpr juce::uint64 neverPublished = ~(juce::uint64) 0;

    std::atomic<juce::uint32> changeCount { 0 };
    std::atomic<juce::uint64> publishedTarget { neverPublished };
    juce::uint64 taken = neverPublished; // audio thread: the published word last taken
};

// The processor base of the plug-in family. The product supplies its parameters
// (createPluginParameterLayout), its editor and the three processing hooks.
class PluginProcessor : public juce::AudioProcessor,
                        public juce::AudioProcessorValueTreeState::Listener,
                        public FlaggedAsyncUpdater
{
public:
    PluginProcessor();
    ~PluginProcessor() override;

    //==============================================================================
    const juce::String getName() const override;
    void prepareToPlay (double sampleRate, int samplesPerBlock) override;
    void releaseResources() override;
    void processBlock (juce::AudioBuffer<float>& buffer, juce::MidiBuffer& midi) override;
    void processBlockBypassed (juce::AudioBuffer<float>& buffer, juce::MidiBuffer& midi) override;
    double getTailLengthSeconds() const override;
    bool acceptsMidi() const override;
    bool producesMidi() const override;
    bool isMidiEffect() const override;
    juce::AudioProcessorParameter* getBypassParameter() const override;
    juce::AudioProcessorEditor* createEditor() override = 0;
    bool hasEditor() const override;
    int getNumPrograms() override;
    int getCurrentProgram() override;
    void setCurrentProgram (int index) override;
    const juce::String getProgramName (int index) override;
    void changeProgramName (int index, const juce::String& newName) override;
    void getStateInformation (juce::MemoryBlock& destData) override;
    void setStateInformation (const void* data, int sizeInBytes) override;
    bool isBusesLayoutSupported (const BusesLayout& layouts) const override;

    void parameterChanged (const juce::String& paramID, float newValue) override;
    void handleAsyncUpdate() override;

    //==============================================================================
    virtual void handlePrepareToPlay (double sampleRate, int samplesPerBlock) = 0;
    virtual void handleReleaseResources() = 0;
    virtual void handleProcessBlock (juce::AudioBuffer<float>& buffer, juce::MidiBuffer& midi) = 0;
    // Maps a parameter's raw value to its smoothing target: the level law for the two
    // level parameters, the raw value for every other one.
    virtual float updateParamSmoothedValue (const juce::String& paramID, float value);

    //==============================================================================
    // Parameter snapshots: one attribute per parameter id holding its normalised value.
    void saveStateToXml (juce::XmlElement& xml) const;
    void loadStateFromXml (const juce::XmlElement& xml);
    bool isStateEqual (const juce::XmlElement& xml) const;

    // Fills both analyser curves for the given plot bounds.
    void createAnalyserPlot (juce::Path& inputPath, juce::Path& outputPath, juce::Rectangle<int> bounds);

    //==============================================================================
    static const juce::String inLevelParamId;
    static const juce::String bypassParamId;
    static const juce::String outLevelParamId;

    juce::UndoManager undoManager;
    juce::AudioProcessorValueTreeState valueTreeState;

    // The editor's last size (-1 x -1: never stored) and the control panel's position as
    // fractions of the spectrum area. The editor writes them on the message thread while a
    // host may save or restore the state on a thread of its own: each pair is kept in one
    // atomic word, so a reader always gets a pair that was written together.
    std::pair<int, int> getEditorSize() const noexcept;
    int editorWidth() const noexcept { return getEditorSize().first; }
    int editorHeight() const noexcept { return getEditorSize().second; }
    void setEditorSize (int width, int height) noexcept;
    juce::Point<float> controlPanelPosition() const noexcept;
    void setControlPanelPosition (juce::Point<float> position) noexcept;

    std::vector<float> frequencyMarks { 20.0f, 20.0f, 40.0f, 80.0f, 160.0f, 320.0f, 640.0f,
                                        1250.0f, 2500.0f, 5000.0f, 10000.0f, 20000.0f };
    LevelMeasurer::Ptr inputLevelMeasurer, outputLevelMeasurer;
    juce::AudioBuffer<float> inputCopy;
    FftAnalyser<float> inputAnalyser, outputAnalyser;
    juce::CriticalSection analyserLock;
    std::map<juce::String, ParamSmoothedValue> smoothedValues;
    juce::XmlElement defaultState { "Quorvex" };
    juce::String presetGuid { builtInDefaultPresetGuid };

    // The current preset: its uid and, when known, the file that holds it, as a path relative
    // to the preset folder with "/" between its parts (empty: not known, as for the built-in
    // default preset or a state block that names no file). A preset copied in a file manager
    // keeps its uid, so several files may share one: the file tells which of them the user
    // loaded. The processor keeps the pair for its whole life (editors come and go) and stores
    // it in the host state; the preset manager decides what a recorded file may name.
    struct CurrentPreset
    {
        juce::String guid, file;
    };

    // A host may save or restore the state on a thread of its own while the preset manager
    // changes the current preset on the message thread: presetGuid and the current preset's
    // file are read and written together, through these, under presetGuidLock. A file that
    // could not be written back into a state block that reads again is not kept.
    CurrentPreset getCurrentPreset() const;
    void setCurrentPreset (const juce::String& guid, const juce::String& file);
    juce::String getPresetGuid() const;
    // A uid alone: no file is known for it.
    void setPresetGuid (const juce::String& guid);
    juce::CriticalSection presetGuidLock;

    // A recorded file longer than this (characters) is not kept: no preset path is that long.
    static constexpr int maximumPresetFileLength = 4096;

protected:
    // The entry of smoothedValues for an id, or null. Resolve once, outside the audio loop.
    ParamSmoothedValue* findSmoothedValue (const juce::String& paramID) noexcept;

private:
    // The fixed render order; the chain is skipped when the host bypasses the processor or
    // the "bypass" parameter is on.
    void render (juce::AudioBuffer<float>& buffer, juce::MidiBuffer& midi, bool bypassedByHost);
    void takePublishedSmoothingTargets (int numSamples) noexcept;
    void publishSmoothingTargetsNow();
    void setParametersFrom (const juce::ValueTree& params);
    void publishSmoothingTarget (const juce::String& paramID, ParamSmoothedValue& smoothed);
    void restoreState (const juce::XmlElement& state);
    void clearUndoHistoryFromAnyThread();
    void flushParametersAndClearUndoHistory();
    std::unique_ptr<juce::XmlElement> createParameterStateXml();
    void clearUndoHistoryIfRequested();
    void feedAnalysers (const juce::AudioBuffer<float>& output) noexcept;
    void addMissingParameters (juce::ValueTree& params) const;

    std::vector<ParamSmoothedValue*> allSmoothedValues;

    // Audio thread (and prepare): false until the first block after a prepare has taken
    // its targets; until then targets are jumped to, not ramped to.
    bool renderedSincePrepare = false;

    juce::String presetFile; // the current preset's file, under presetGuidLock (see CurrentPreset)

    std::atomic<juce::uint64> editorSize;
    std::atomic<juce::uint64> controlPanelPositionBits;

    // Raised by a restore off the message thread once its values are in place: the asynchronous
    // update writes the pending values into the tree and then clears the undo history.
    std::atomic<bool> undoClearPending { false };

    // Resolved once in the constructor so that processBlock never builds a key string.
    ParamSmoothedValue* inLevelSmoothed = nullptr;
    ParamSmoothedValue* outLevelSmoothed = nullptr;
    std::atomic<float>* bypassRawValue = nullptr;

    JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR (PluginProcessor)
};
} // namespace cmn

// Supplied by the product: appends its own parameters after the three shared ones.
void createPluginParameterLayout (juce::AudioProcessorValueTreeState::ParameterLayout& layout);
