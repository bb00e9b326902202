#include "cmn_PluginProcessor.h"
#include "cmn_LevelRange.h"
#include "cmn_Parameters.h"
#include "cmn_XmlReader.h"

#include <cfloat>
#include <cstring>

namespace cmn
{
const juce::String PluginProcessor::inLevelParamId { "in_level" };
const juce::String PluginProcessor::bypassParamId { "bypass" };
const juce::String PluginProcessor::outLevelParamId { "out_level" };

namespace
{
constexpr int parameterVersion = 1;
constexpr double smoothingSeconds = 0.05;
constexpr float bypassThreshold = 0.5f;

std::unique_ptr<FloatParameter> makeLevelParameter (const juce::String& id, const juce::String& name,
                                                   juce::AudioProcessorParameter::Category category)
{
    // The host's text is read by the product's own number reader: the leading number, limited
    // to 0..1; a number that is not finite gives the default (0 dB).
    return std::make_unique<FloatParameter> (
        juce::ParameterID { id, parameterVersion }, name, makeLevelRange<float>(), levelZeroDecibelPosition,
        juce::AudioParameterFloatAttributes()
            .withCategory (category)
            .withValueFromStringFunction ([] (const juce::String& text) {
                return (float) readParameterNumber (text, 0.0, 1.0, levelZeroDecibelPosition);
            }));
}

juce::AudioProcessorValueTreeState::ParameterLayout createParameterLayout()
{
    juce::AudioProcessorValueTreeState::ParameterLayout layout;

    layout.add (makeLevelParameter (PluginProcessor::inLevelParamId, "Input",
                                    juce::AudioProcessorParameter::inputGain));

    // Only "On" and "on" switch bypass on; every other text is off.
    layout.add (std::make_unique<BoolParameter> (
        juce::ParameterID { PluginProcessor::bypassParamId, parameterVersion }, "Bypass", false,
        juce::AudioParameterBoolAttributes()
            .withStringFromValueFunction ([] (bool on, int) { return on ? TRANS ("On") : TRANS ("Off"); })
            .withValueFromStringFunction ([] (const juce::String& text) { return text == "On" || text == "on"; })));

    layout.add (makeLevelParameter (PluginProcessor::outLevelParamId, "Output",
                                    juce::AudioProcessorParameter::outputGain));

    createPluginParameterLayout (layout);
    return layout;
}

// The editor's resize limit; a stored size beyond it is read as the limit.
constexpr int largestStoredEditorSize = 10000;
constexpr int noStoredEditorSize = -1;

// A snapshot attribute read as the parameter's normalised value: held inside 0..1 before it is
// narrowed to float (1e39 gives 1, not inf); text that is not a number reads as 0, a number
// that is not finite ("inf", "nan", "1e400") as the parameter's default.
float readNormalisedAttribute (const juce::XmlElement& xml, const juce::AudioProcessorParameter& parameter,
                               const juce::String& name)
{
    return (float) readParameterNumber (xml.getStringAttribute (name), 0.0, 1.0, parameter.getDefaultValue());
}

// A stored editor dimension: -1 (no size stored) or a size up to the editor's resize limit.
int readStoredEditorDimension (const juce::XmlElement& xml, const juce::String& name)
{
    const auto v = readIntegerText (xml.getStringAttribute (name));
    return v == noStoredEditorSize ? noStoredEditorSize : (int) juce::jlimit ((juce::int64) 0, (juce::int64) largestStoredEditorSize, v);
}

// A stored control-panel coordinate: a fraction of the spectrum area, 0..1.
float readStoredPanelCoordinate (const juce::XmlElement& xml, const juce::String& name)
{
    return (float) juce::jlimit (0.0, 1.0, readNumberText (xml.getStringAttribute (name)));
}

const juce::String& parameterIdOf (const juce::AudioProcessorParameter* p)
{
    static const juce::String none;

    if (auto* withId = dynamic_cast<const juce::AudioProcessorParameterWithID*> (p))
        return withId->paramID;

    return none;
}

// Each stored value that names a parameter becomes a number inside the parameter's range:
// text that is not a number reads as 0, a number that is not finite ("nan", "inf", "1e9999")
// as the parameter's default, and the rest is clamped. The tree keeps the value as given until
// the parameter changes, so an unclamped value would be saved again as it came. Values of
// children that name no parameter are never read and stay as they are.
void limitParameterValues (juce::ValueTree& params, const juce::AudioProcessorValueTreeState& state)
{
    static const juce::Identifier idProperty { "id" }, valueProperty { "value" };

    for (auto child : params)
    {
        if (! child.hasProperty (valueProperty))
            continue;

        if (auto* parameter = state.getParameter (child.getProperty (idProperty).toString()))
        {
            const auto& range = parameter->getNormalisableRange();
            const auto value = readParameterNumber (child.getProperty (valueProperty).toString(), range.start, range.end,
                                                    parameter->convertFrom0to1 (parameter->getDefaultValue()));
            child.setProperty (valueProperty, value, nullptr);
        }
    }
}

const juce::XmlElement* childElement (const juce::XmlElement& parent, int index)
{
    for (auto* child : parent.getChildIterator())
        if (! child->isTextElement() && index-- == 0)
            return child;

    return nullptr;
}

// Two 32-bit halves in one word, so that a pair is stored and loaded in one piece.
juce::uint64 packPair (juce::uint32 first, juce::uint32 second) noexcept
{
    return ((juce::uint64) first << 32) | second;
}

juce::uint32 firstOf (juce::uint64 packed) noexcept { return (juce::uint32) (packed >> 32); }
juce::uint32 secondOf (juce::uint64 packed) noexcept { return (juce::uint32) packed; }

juce::uint32 floatBits (float f) noexcept
{
    juce::uint32 bits;
    std::memcpy (&bits, &f, sizeof (bits));
    return bits;
}

float floatFromBits (juce::uint32 bits) noexcept
{
    float f;
    std::memcpy (&f, &bits, sizeof (f));
    return f;
}

juce::uint64 packSize (int width, int height) noexcept { return packPair ((juce::uint32) width, (juce::uint32) height); }
juce::uint64 packPosition (juce::Point<float> p) noexcept { return packPair (floatBits (p.x), floatBits (p.y)); }
} // namespace

//==============================================================================
PluginProcessor::PluginProcessor()
    : juce::AudioProcessor (BusesProperties()
                                .withInput ("Input", juce::AudioChannelSet::stereo(), true)
                                .withOutput ("Output", juce::AudioChannelSet::stereo(), true)),
      valueTreeState (*this, &undoManager, "params", createParameterLayout()),
      editorSize (packSize (-1, -1)),
      controlPanelPositionBits (packPosition ({ 0.5f, 0.0f }))
{
    inputLevelMeasurer = new LevelMeasurer();
    outputLevelMeasurer = new LevelMeasurer();

    for (const auto& child : valueTreeState.state)
    {
        const auto id = child.getProperty ("id").toString();

        if (id.isEmpty())
            continue;

        valueTreeState.addParameterListener (id, this);
        auto& smoothed = smoothedValues[id];

        // Start at the parameter's value, and publish it as the first target.
        if (auto* raw = valueTreeState.getRawParameterValue (id))
        {
            smoothed.value.setCurrentAndTargetValue (updateParamSmoothedValue (id, raw->load()));
            parameterChanged (id, raw->load());
        }
    }

    for (auto& entry : smoothedValues)
        allSmoothedValues.push_back (&entry.second);

    inLevelSmoothed = findSmoothedValue (inLevelParamId);
    outLevelSmoothed = findSmoothedValue (outLevelParamId);
    bypassRawValue = valueTreeState.getRawParameterValue (bypassParamId);

    saveStateToXml (defaultState);
}

PluginProcessor::~PluginProcessor()
{
    cancelPendingUpdate();
    inputAnalyser.stop();
    outputAnalyser.stop();
    inputLevelMeasurer = nullptr;
    outputLevelMeasurer = nullptr;
}

//==============================================================================
const juce::String PluginProcessor::getName() const { return "Quorvex"; }

void PluginProcessor::prepareToPlay (double sampleRate, int samplesPerBlock)
{
    inputAnalyser.prepareToPlay (sampleRate, samplesPerBlock);
    outputAnalyser.prepareToPlay (sampleRate, samplesPerBlock);

    const auto rampLength = (int) std::floor (smoothingSeconds * sampleRate);

    for (auto* smoothed : allSmoothedValues)
    {
        smoothed->takePublishedTarget();
        smoothed->value.reset (rampLength);
    }

    renderedSincePrepare = false;

    // Sized for the announced block, so that the first block of that shape allocates nothing.
    inputCopy.setSize (juce::jmax (getTotalNumInputChannels(), getTotalNumOutputChannels()),
                       juce::jmax (0, samplesPerBlock), false, true, true);

    handlePrepareToPlay (sampleRate, samplesPerBlock);
}

void PluginProcessor::releaseResources()
{
    handleReleaseResources();
    inputAnalyser.stop();
    outputAnalyser.stop();
}

void PluginProcessor::processBlock (juce::AudioBuffer<float>& buffer, juce::MidiBuffer& midi)
{
    render (buffer, midi, false);
}

// The host's own bypass: the same render with the chain skipped, whatever the "bypass"
// parameter says.
void PluginProcessor::processBlockBypassed (juce::AudioBuffer<float>& buffer, juce::MidiBuffer& midi)
{
    render (buffer, midi, true);
}

void PluginProcessor::render (juce::AudioBuffer<float>& buffer, juce::MidiBuffer& midi, bool bypassedByHost)
{
    const juce::ScopedNoDenormals noDenormals;
    const auto numSamples = buffer.getNumSamples();

    for (auto channel = getTotalNumInputChannels(); channel < getTotalNumOutputChannels(); ++channel)
        if (channel < buffer.getNumChannels())
            buffer.clear (channel, 0, numSamples);

    // Every value set before this block (on any thread) is taken here, at the block's start;
    // a value set while the block renders waits for the next one.
    takePublishedSmoothingTargets (numSamples);
    const auto bypassed = bypassedByHost
                          || (bypassRawValue != nullptr && bypassRawValue->load (std::memory_order_relaxed) > bypassThreshold);

    if (inputCopy.getNumChannels() != buffer.getNumChannels() || inputCopy.getNumSamples() != numSamples)
        inputCopy.setSize (buffer.getNumChannels(), numSamples, false, true, true);

    if (inLevelSmoothed != nullptr)
        inLevelSmoothed->value.applyGain (buffer, numSamples);

    const auto numInputChannels = juce::jmin (getTotalNumInputChannels(), buffer.getNumChannels());

    for (int channel = 0; channel < numInputChannels; ++channel)
        inputCopy.copyFrom (channel, 0, buffer, channel, 0, numSamples);

    if (! bypassed)
        handleProcessBlock (buffer, midi);

    if (outLevelSmoothed != nullptr)
        outLevelSmoothed->value.applyGain (buffer, numSamples);

    inputLevelMeasurer->processBuffer (inputCopy, inputCopy.getNumSamples());
    outputLevelMeasurer->processBuffer (buffer, numSamples);

    feedAnalysers (buffer);
}

// The spectrum view holds analyserLock for milliseconds while it builds both curves. The
// audio thread never waits for it: when the lock is taken, this block's feed is dropped,
// as the analysers drop a block that does not fit their ring buffer.
void PluginProcessor::feedAnalysers (const juce::AudioBuffer<float>& output) noexcept
{
    const juce::ScopedTryLock sl (analyserLock);

    if (! sl.isLocked())
        return;

    inputAnalyser.addAudioData (inputCopy, inputCopy.getNumChannels());
    outputAnalyser.addAudioData (output, output.getNumChannels());
}

double PluginProcessor::getTailLengthSeconds() const { return 0.0; }
bool PluginProcessor::acceptsMidi() const { return false; }
bool PluginProcessor::producesMidi() const { return false; }
bool PluginProcessor::isMidiEffect() const { return false; }

// JUCE's LV2 wrapper writes the host's "enabled" port into the bypass parameter at the start
// of every block, which would undo the "bypass" parameter that the LV2 description also
// publishes as a parameter of its own (the editor's switch, host automation, a restored
// state). In LV2 the processor names no bypass parameter: the wrapper then leaves "bypass"
// alone and calls processBlockBypassed while the host disables the plug-in.
juce::AudioProcessorParameter* PluginProcessor::getBypassParameter() const
{
    if (wrapperType == wrapperType_LV2)
        return nullptr;

    for (auto* p : getParameters())
        if (parameterIdOf (p) == bypassParamId)
            return p;

    return nullptr;
}

bool PluginProcessor::hasEditor() const { return true; }
int PluginProcessor::getNumPrograms() { return 1; }
int PluginProcessor::getCurrentProgram() { return 0; }
void PluginProcessor::setCurrentProgram (int) {}
const juce::String PluginProcessor::getProgramName (int) { return {}; }
void PluginProcessor::changeProgramName (int, const juce::String&) {}

bool PluginProcessor::isBusesLayoutSupported (const BusesLayout& layouts) const
{
    const auto& output = layouts.getMainOutputChannelSet();

    if (output != juce::AudioChannelSet::mono() && output != juce::AudioChannelSet::stereo())
        return false;

    return layouts.getMainInputChannelSet() == output;
}

//==============================================================================
// Called at once on the thread that changed the parameter: a host's audio thread between
// blocks, a host's automation thread, the editor on the message thread, a restore. That
// thread publishes the new smoothing target itself, so the value reaches the next block that
// starts after this call, however late the message thread runs; nothing here waits, locks,
// allocates or posts a message, as the host's audio thread may be the caller.
void PluginProcessor::parameterChanged (const juce::String& paramID, float)
{
    if (auto* smoothed = findSmoothedValue (paramID))
    {
        smoothed->noteChange();
        publishSmoothingTarget (paramID, *smoothed);
    }
}

// What the message thread still does for the processor: the undo clearing that a restore on
// another thread hands over.
void PluginProcessor::handleAsyncUpdate()
{
    clearUndoHistoryIfRequested();
}

// A value or target that is not a number is never handed to the audio thread: the ramp
// would carry it into the chain's recursion. The present target stays. The change count is
// read before the value, so that a target made from a value read before another thread's
// change never replaces the target that thread publishes after it.
void PluginProcessor::publishSmoothingTarget (const juce::String& paramID, ParamSmoothedValue& smoothed)
{
    auto* raw = valueTreeState.getRawParameterValue (paramID);

    if (raw == nullptr)
        return;

    const auto readAtChange = smoothed.getChangeCount();
    const auto value = raw->load();

    if (! std::isfinite (value))
        return;

    if (const auto target = updateParamSmoothedValue (paramID, value); std::isfinite (target))
        smoothed.publishTarget (target, readAtChange);
}

float PluginProcessor::updateParamSmoothedValue (const juce::String& paramID, float value)
{
    if (paramID == inLevelParamId || paramID == outLevelParamId)
        return levelPositionToGain (value);

    return value;
}

ParamSmoothedValue* PluginProcessor::findSmoothedValue (const juce::String& paramID) noexcept
{
    const auto it = smoothedValues.find (paramID);
    return it != smoothedValues.end() ? &it->second : nullptr;
}

// The first block after a prepare that renders samples starts at the targets; later blocks
// ramp to them. An empty block (some wrappers pass them) renders nothing and does not count.
void PluginProcessor::takePublishedSmoothingTargets (int numSamples) noexcept
{
    for (auto* smoothed : allSmoothedValues)
        smoothed->takePublishedTarget (! renderedSincePrepare);

    renderedSincePrepare = renderedSincePrepare || numSamples > 0;
}

// Once a restore or a snapshot load has set its values, every parameter's present value is
// published again from the restoring thread, whether or not the parameter notified: the next
// rendered block starts from the restored values. A target published already at the same
// change is kept as it is.
void PluginProcessor::publishSmoothingTargetsNow()
{
    for (auto& [id, smoothed] : smoothedValues)
        publishSmoothingTarget (id, smoothed);
}

// Each child in turn gives the parameter its id names the child's value, or the default
// without one; a later child with the same id wins (as in the framework's tree).
void PluginProcessor::setParametersFrom (const juce::ValueTree& params)
{
    static const juce::Identifier idProperty { "id" }, valueProperty { "value" };

    for (const auto& child : params)
    {
        const auto id = child.getProperty (idProperty).toString();
        auto* parameter = valueTreeState.getParameter (id);
        auto* raw = valueTreeState.getRawParameterValue (id);

        if (parameter == nullptr || raw == nullptr)
            continue;

        const auto value = (float) child.getProperty (valueProperty, parameter->convertFrom0to1 (parameter->getDefaultValue()));

        if (value != raw->load())
            parameter->setValueNotifyingHost (parameter->convertTo0to1 (value));
    }
}

// The undo history belongs to the message thread: there it is cleared at once; a restore on
// another thread leaves the clearing to the asynchronous update. Called once every restored
// value is in place, so the clearing never runs before the last of them.
void PluginProcessor::clearUndoHistoryFromAnyThread()
{
    if (juce::MessageManager::existsAndIsCurrentThread())
    {
        flushParametersAndClearUndoHistory();
        return;
    }

    undoClearPending.store (true);
    triggerAsyncUpdate();
}

void PluginProcessor::clearUndoHistoryIfRequested()
{
    if (undoClearPending.exchange (false))
        flushParametersAndClearUndoHistory();
}

// The tree's timer writes parameter values that the tree does not hold yet into it through
// the undo manager, whenever it next runs: restored values written after the clearing would
// become an undo step back to the values before the restore. So they are written (copyState
// flushes them under the tree's lock) before the history is cleared, and the timer finds
// nothing left to write.
void PluginProcessor::flushParametersAndClearUndoHistory()
{
    valueTreeState.copyState();
    undoManager.clearUndoHistory();
}

//==============================================================================
// The parameter tree's element for the state block. On the message thread it is the tree
// itself: copyState flushes the parameter values into the tree and copies it under the
// tree's lock. That flush records each pending value in the undo history, which belongs to
// the message thread; a host saving on a thread of its own gets the same element written
// from the parameters instead, one child per parameter in the tree's order (by id), so
// that neither the tree nor the undo history is touched there.
std::unique_ptr<juce::XmlElement> PluginProcessor::createParameterStateXml()
{
    if (juce::MessageManager::existsAndIsCurrentThread())
        if (auto params = valueTreeState.copyState().createXml())
            return params;

    static const juce::Identifier paramsType { "params" }, paramType { "PARAM" }, idProperty { "id" },
        valueProperty { "value" };

    std::map<juce::String, float> values;

    for (auto* p : getParameters())
        if (const auto& id = parameterIdOf (p); id.isNotEmpty())
            if (auto* raw = valueTreeState.getRawParameterValue (id))
                values[id] = raw->load();

    auto params = std::make_unique<juce::XmlElement> (paramsType);

    for (const auto& [id, value] : values)
    {
        auto* child = params->createNewChildElement (paramType.toString());
        child->setAttribute (idProperty, id);
        child->setAttribute (valueProperty, juce::var (value).toString());
    }

    return params;
}

//==============================================================================
void PluginProcessor::getStateInformation (juce::MemoryBlock& destData)
{
    juce::XmlElement state ("state");
    state.addChildElement (createParameterStateXml().release());

    auto* other = state.createNewChildElement ("otherState");
    const auto current = getCurrentPreset();
    other->setAttribute ("preset_uid", current.guid);
    const auto [width, height] = getEditorSize();
    const auto position = controlPanelPosition();
    other->setAttribute ("wnd.x", width);
    other->setAttribute ("wnd.y", height);
    other->setAttribute ("ctrl.x", (double) position.x);
    other->setAttribute ("ctrl.y", (double) position.y);

    // After the attributes that earlier builds write; they read the attributes by name and
    // ignore this one. A block that names no file reads as before in any build.
    if (current.file.isNotEmpty())
        other->setAttribute ("preset_file", current.file);

    copyXmlToBinary (state, destData);
}

void PluginProcessor::setStateInformation (const void* data, int sizeInBytes)
{
    const auto xml = XmlReader::parseStateBlock (data, sizeInBytes);

    if (xml == nullptr || ! xml->getTagName().equalsIgnoreCase ("state"))
        return;

    restoreState (*xml);

    // Last, after every restored value and the other state are in place, with or without them.
    clearUndoHistoryFromAnyThread();
}

void PluginProcessor::restoreState (const juce::XmlElement& xml)
{
    // The tree and the undo history belong to the message thread: the framework's replaceState
    // flushes the values into the new tree through the undo manager and clears its history,
    // on the calling thread, while the toolbar and the slider attachments use that history on
    // the message thread. Off it the parameters take the restored values at once (the
    // framework writes them into the tree on its own), and the undo clearing is handed to the
    // asynchronous update. The restored tree itself is not taken over later: replacing the
    // tree then would put back values that a host has set in the meantime.
    const auto onMessageThread = juce::MessageManager::existsAndIsCurrentThread();
    const auto* params = childElement (xml, 0);

    if (params == nullptr)
        return;

    auto tree = juce::ValueTree::fromXml (*params);

    if (tree.isValid())
    {
        limitParameterValues (tree, valueTreeState);
        addMissingParameters (tree);

        if (onMessageThread)
            valueTreeState.replaceState (tree);
        else
            setParametersFrom (tree);

        publishSmoothingTargetsNow();
    }

    if (const auto* other = childElement (xml, 1))
    {
        // A uid longer than any the presets make counts as missing: saved again, it could make a
        // block the reader refuses.
        const auto uid = other->getStringAttribute ("preset_uid");
        setCurrentPreset (isUidKept (uid) ? uid : juce::String(), other->getStringAttribute ("preset_file"));
        const auto editorWidth = other->hasAttribute ("wnd.x") ? readStoredEditorDimension (*other, "wnd.x") : noStoredEditorSize;
        const auto editorHeight = other->hasAttribute ("wnd.y") ? readStoredEditorDimension (*other, "wnd.y") : noStoredEditorSize;
        setEditorSize (editorWidth, editorHeight);

        auto controlPanelPosition = this->controlPanelPosition();

        if (other->hasAttribute ("ctrl.x"))
            controlPanelPosition.x = readStoredPanelCoordinate (*other, "ctrl.x");

        if (other->hasAttribute ("ctrl.y"))
            controlPanelPosition.y = readStoredPanelCoordinate (*other, "ctrl.y");

        setControlPanelPosition (controlPanelPosition);
    }
}

// The framework's tree gives a parameter that no child names its default; a restore
// leaves such a parameter at its present value instead, so it gets a child holding that value.
void PluginProcessor::addMissingParameters (juce::ValueTree& params) const
{
    static const juce::Identifier idProperty { "id" }, valueProperty { "value" }, paramType { "PARAM" };

    for (auto* p : getParameters())
    {
        const auto& id = parameterIdOf (p);

        if (id.isEmpty() || params.getChildWithProperty (idProperty, id).isValid())
            continue;

        if (auto* rawValue = valueTreeState.getRawParameterValue (id))
            params.appendChild (juce::ValueTree (paramType, { { idProperty, id }, { valueProperty, rawValue->load() } }), nullptr);
    }
}

std::pair<int, int> PluginProcessor::getEditorSize() const noexcept
{
    const auto packed = editorSize.load();
    return { (int) firstOf (packed), (int) secondOf (packed) };
}

void PluginProcessor::setEditorSize (int width, int height) noexcept
{
    editorSize = packSize (width, height);
}

juce::Point<float> PluginProcessor::controlPanelPosition() const noexcept
{
    const auto packed = controlPanelPositionBits.load();
    return { floatFromBits (firstOf (packed)), floatFromBits (secondOf (packed)) };
}

void PluginProcessor::setControlPanelPosition (juce::Point<float> position) noexcept
{
    controlPanelPositionBits = packPosition (position);
}

PluginProcessor::CurrentPreset PluginProcessor::getCurrentPreset() const
{
    const juce::ScopedLock sl (presetGuidLock);
    return { presetGuid, presetFile };
}

void PluginProcessor::setCurrentPreset (const juce::String& guid, const juce::String& file)
{
    // A file name taken from the file system may hold bytes that decode to no character; the
    // XML writer would turn them into references that the state reader refuses, and the host
    // would lose the whole state. Such a file, and a file without a uid, is not kept.
    const auto fileIsKept = guid.isNotEmpty() && file.length() <= maximumPresetFileLength
                            && takeOutsideText (file, maximumPresetFileLength) == file;

    const juce::ScopedLock sl (presetGuidLock);
    presetGuid = guid;
    presetFile = fileIsKept ? file : juce::String();
}

juce::String PluginProcessor::getPresetGuid() const
{
    return getCurrentPreset().guid;
}

void PluginProcessor::setPresetGuid (const juce::String& guid)
{
    setCurrentPreset (guid, {});
}

//==============================================================================
void PluginProcessor::saveStateToXml (juce::XmlElement& xml) const
{
    for (auto* p : getParameters())
    {
        const auto& id = parameterIdOf (p);

        if (id.isNotEmpty())
            xml.setAttribute (id, (double) p->getValue());
    }
}

void PluginProcessor::loadStateFromXml (const juce::XmlElement& xml)
{
    for (auto* p : getParameters())
    {
        const auto& id = parameterIdOf (p);

        if (id.isEmpty())
            continue;

        const auto v = xml.hasAttribute (id) ? readNormalisedAttribute (xml, *p, id) : p->getValue();
        p->setValueNotifyingHost (v);
    }

    publishSmoothingTargetsNow();
}

bool PluginProcessor::isStateEqual (const juce::XmlElement& xml) const
{
    for (auto* p : getParameters())
    {
        const auto& id = parameterIdOf (p);

        if (id.isEmpty())
            continue;

        if (xml.getNumAttributes() == 0 || ! xml.hasAttribute (id))
            return false;

        const auto a = p->getValue();
        const auto b = readNormalisedAttribute (xml, *p, id);
        const auto d = std::abs (a - b);

        if (! (d < FLT_MIN) && d > FLT_EPSILON * juce::jmax (a, b))
            return false;
    }

    return true;
}

//==============================================================================
void PluginProcessor::createAnalyserPlot (juce::Path& inputPath, juce::Path& outputPath, juce::Rectangle<int> bounds)
{
    const juce::ScopedLock sl (analyserLock);
    const auto minHz = frequencyMarks.front();
    const auto maxHz = frequencyMarks.back();
    inputAnalyser.createPath (inputPath, bounds.toFloat(), minHz, maxHz);
    outputAnalyser.createPath (outputPath, bounds.toFloat(), minHz, maxHz);
}
} // namespace cmn
