#include "cmn_PluginProcessor.h"
#include "cmn_LevelRange.h"
#include "cmn_Parameters.h"

#include <cfloat>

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
    return std::make_unique<FloatParameter> (juce::ParameterID { id, parameterVersion }, name, makeLevelRange<float>(),
                                             levelZeroDecibelPosition,
                                             juce::AudioParameterFloatAttributes().withCategory (category));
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

// A snapshot attribute read as a number: text that is not a finite number reads as 0.
double readNumberAttribute (const juce::XmlElement& xml, const juce::String& name)
{
    const auto v = xml.getDoubleAttribute (name);
    return std::isfinite (v) ? v : 0.0;
}

const juce::String& parameterIdOf (const juce::AudioProcessorParameter* p)
{
    static const juce::String none;

    if (auto* withId = dynamic_cast<const juce::AudioProcessorParameterWithID*> (p))
        return withId->paramID;

    return none;
}

// A stored parameter value that reads as NaN or infinity ("nan", "inf") would pass through
// the parameters' range clamping into the smoothing and the chain; like any other text
// that is not a number it reads as 0.
void zeroNonFiniteParameterValues (juce::ValueTree& params)
{
    static const juce::Identifier valueProperty { "value" };

    for (auto child : params)
        if (child.hasProperty (valueProperty) && ! std::isfinite ((double) child.getProperty (valueProperty)))
            child.setProperty (valueProperty, 0.0, nullptr);
}

const juce::XmlElement* childElement (const juce::XmlElement& parent, int index)
{
    for (auto* child : parent.getChildIterator())
        if (! child->isTextElement() && index-- == 0)
            return child;

    return nullptr;
}
} // namespace

//==============================================================================
PluginProcessor::PluginProcessor()
    : juce::AudioProcessor (BusesProperties()
                                .withInput ("Input", juce::AudioChannelSet::stereo(), true)
                                .withOutput ("Output", juce::AudioChannelSet::stereo(), true)),
      valueTreeState (*this, &undoManager, "params", createParameterLayout())
{
    inputLevelMeasurer = new LevelMeasurer();
    outputLevelMeasurer = new LevelMeasurer();

    for (const auto& child : valueTreeState.state)
    {
        const auto id = child.getProperty ("id").toString();

        if (id.isEmpty())
            continue;

        valueTreeState.addParameterListener (id, this);
        smoothedValues[id].value.setCurrentAndTargetValue (0.0f);

        if (auto* raw = valueTreeState.getRawParameterValue (id))
            parameterChanged (id, raw->load());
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
    inputAnalyser.stopThread (1000);
    outputAnalyser.stopThread (1000);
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

    handlePrepareToPlay (sampleRate, samplesPerBlock);
}

void PluginProcessor::releaseResources()
{
    handleReleaseResources();
    inputAnalyser.stopThread (1000);
    outputAnalyser.stopThread (1000);
}

void PluginProcessor::processBlock (juce::AudioBuffer<float>& buffer, juce::MidiBuffer& midi)
{
    const juce::ScopedNoDenormals noDenormals;
    const auto numSamples = buffer.getNumSamples();

    for (auto channel = getTotalNumInputChannels(); channel < getTotalNumOutputChannels(); ++channel)
        if (channel < buffer.getNumChannels())
            buffer.clear (channel, 0, numSamples);

    takePublishedSmoothingTargets();

    if (inputCopy.getNumChannels() != buffer.getNumChannels() || inputCopy.getNumSamples() != numSamples)
        inputCopy.setSize (buffer.getNumChannels(), numSamples, false, true, true);

    if (inLevelSmoothed != nullptr)
        inLevelSmoothed->value.applyGain (buffer, numSamples);

    const auto numInputChannels = juce::jmin (getTotalNumInputChannels(), buffer.getNumChannels());

    for (int channel = 0; channel < numInputChannels; ++channel)
        inputCopy.copyFrom (channel, 0, buffer, channel, 0, numSamples);

    const auto bypassed = bypassRawValue != nullptr && bypassRawValue->load (std::memory_order_relaxed) > bypassThreshold;

    if (! bypassed)
        handleProcessBlock (buffer, midi);

    if (outLevelSmoothed != nullptr)
        outLevelSmoothed->value.applyGain (buffer, numSamples);

    inputLevelMeasurer->processBuffer (inputCopy, inputCopy.getNumSamples());
    outputLevelMeasurer->processBuffer (buffer, numSamples);

    const juce::ScopedLock sl (analyserLock);
    inputAnalyser.addAudioData (inputCopy, inputCopy.getNumChannels());
    outputAnalyser.addAudioData (buffer, buffer.getNumChannels());
}

void PluginProcessor::processBlockBypassed (juce::AudioBuffer<float>& buffer, juce::MidiBuffer& midi)
{
    processBlock (buffer, midi);
}

double PluginProcessor::getTailLengthSeconds() const { return 0.0; }
bool PluginProcessor::acceptsMidi() const { return false; }
bool PluginProcessor::producesMidi() const { return false; }
bool PluginProcessor::isMidiEffect() const { return false; }

juce::AudioProcessorParameter* PluginProcessor::getBypassParameter() const
{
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
void PluginProcessor::parameterChanged (const juce::String& paramID, float)
{
    const auto it = smoothedValues.find (paramID);

    if (it == smoothedValues.end())
        return;

    it->second.changed.store (true);
    triggerAsyncUpdate();
}

void PluginProcessor::handleAsyncUpdate()
{
    for (auto& [id, smoothed] : smoothedValues)
    {
        if (! smoothed.changed.exchange (false))
            continue;

        auto* raw = valueTreeState.getRawParameterValue (id);

        if (raw == nullptr)
            continue;

        // A value or target that is not a number is never handed to the audio thread: the ramp
        // would carry it into the chain's recursion. The present target stays.
        const auto value = raw->load();

        if (! std::isfinite (value))
            continue;

        if (const auto target = updateParamSmoothedValue (id, value); std::isfinite (target))
            smoothed.publishTarget (target);
    }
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

void PluginProcessor::takePublishedSmoothingTargets() noexcept
{
    for (auto* smoothed : allSmoothedValues)
        smoothed->takePublishedTarget();
}

//==============================================================================
void PluginProcessor::getStateInformation (juce::MemoryBlock& destData)
{
    juce::XmlElement state ("state");

    // copyState flushes the parameter values into the tree and copies it under the tree's lock.
    if (auto params = valueTreeState.copyState().createXml())
        state.addChildElement (params.release());

    auto* other = state.createNewChildElement ("otherState");
    other->setAttribute ("preset_uid", getPresetGuid());
    other->setAttribute ("wnd.x", editorWidth);
    other->setAttribute ("wnd.y", editorHeight);
    other->setAttribute ("ctrl.x", (double) controlPanelPosition.x);
    other->setAttribute ("ctrl.y", (double) controlPanelPosition.y);

    copyXmlToBinary (state, destData);
}

void PluginProcessor::setStateInformation (const void* data, int sizeInBytes)
{
    const auto xml = getXmlFromBinary (data, sizeInBytes);

    if (xml == nullptr || ! xml->getTagName().equalsIgnoreCase ("state"))
        return;

    undoManager.clearUndoHistory();

    const auto* params = childElement (*xml, 0);

    if (params == nullptr)
        return;

    auto tree = juce::ValueTree::fromXml (*params);

    if (tree.isValid())
    {
        zeroNonFiniteParameterValues (tree);
        addMissingParameters (tree);
        valueTreeState.replaceState (tree);
    }

    if (const auto* other = childElement (*xml, 1))
    {
        setPresetGuid (other->getStringAttribute ("preset_uid"));
        editorWidth = other->hasAttribute ("wnd.x") ? other->getIntAttribute ("wnd.x") : -1;
        editorHeight = other->hasAttribute ("wnd.y") ? other->getIntAttribute ("wnd.y") : -1;

        if (other->hasAttribute ("ctrl.x"))
            controlPanelPosition.x = (float) readNumberAttribute (*other, "ctrl.x");

        if (other->hasAttribute ("ctrl.y"))
            controlPanelPosition.y = (float) readNumberAttribute (*other, "ctrl.y");

        undoManager.clearUndoHistory();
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

juce::String PluginProcessor::getPresetGuid() const
{
    const juce::ScopedLock sl (presetGuidLock);
    return presetGuid;
}

void PluginProcessor::setPresetGuid (const juce::String& guid)
{
    const juce::ScopedLock sl (presetGuidLock);
    presetGuid = guid;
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

        auto v = (double) p->getValue();

        if (xml.hasAttribute (id))
            v = readNumberAttribute (xml, id);

        p->setValueNotifyingHost ((float) v);
    }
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
        const auto b = (float) readNumberAttribute (xml, id);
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
