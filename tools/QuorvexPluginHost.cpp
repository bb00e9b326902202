#include "QuorvexPluginHost.h"
#include "QuorvexProcessor.h"

#include <cstdlib>

juce::AudioProcessor* JUCE_CALLTYPE createPluginFilter();

#if defined(__SANITIZE_ADDRESS__)
// LeakSanitizer, in the sanitizer build only: the LV2 library that JUCE 7.0.5 bundles for its
// LV2 hosting never frees the plug-in classes it reads when a second search loads every
// bundle again, nor the search path its format sets as an option. Both belong to the hosting
// library, not to the plug-in or this host; every other leak is still reported.
extern "C" const char* __lsan_default_suppressions()
{
    return "leak:lilv_world_load_plugin_classes\n"
           "leak:lilv_world_set_option\n";
}
#endif

namespace
{
// Long enough for a plug-in's own message thread to run its pending asynchronous updates.
constexpr int hostedSettleMilliseconds = 250;
constexpr int inProcessSettleLimitMilliseconds = 2000;

// JUCE's LV2 hosting loads every bundle under ~/.lv2 when the format is created. An
// installed copy of a plug-in would then shadow a freshly built bundle with the same URI,
// so the user's folder is hidden while the format starts.
class ScopedEmptyHome
{
public:
    ScopedEmptyHome()
        : folder (juce::File::getSpecialLocation (juce::File::tempDirectory)
                      .getNonexistentChildFile ("quorvex-host-home", {}, false))
    {
        if (const auto* home = std::getenv ("HOME"))
            previous = home;

        folder.createDirectory();
        setenv ("HOME", folder.getFullPathName().toRawUTF8(), 1);
    }

    ~ScopedEmptyHome()
    {
        if (previous.isNotEmpty())
            setenv ("HOME", previous.toRawUTF8(), 1);
        else
            unsetenv ("HOME");

        folder.deleteRecursively();
    }

private:
    juce::File folder;
    juce::String previous;
};

bool isAsyncUpdatePending (juce::AudioProcessor& processor)
{
    if (auto* updater = dynamic_cast<juce::AsyncUpdater*> (&processor))
        return updater->isUpdatePending();

    return false;
}

// Lets the processor's pending parameter updates run: in-process they run on this
// process's message loop; a hosted plug-in runs them on its own message thread (or on
// ours once its editor has attached to our run loop), so both are given time.
// JUCE's LV2 hosting replaces the plug-in instance on every prepare and restores it from
// a state saved at that moment, which drops control-port values that the host has set but
// not yet delivered in a block (the "enabled" port behind the host's bypass). Such values
// are set again after the prepare.
void prepareKeepingHostValues (juce::AudioProcessor& processor, double sampleRate, int blockSize)
{
    const auto& parameters = processor.getParameters();
    std::vector<float> values;

    for (auto* p : parameters)
        values.push_back (p->getValue());

    processor.prepareToPlay (sampleRate, blockSize);

    for (int i = 0; i < parameters.size(); ++i)
        if (parameters[i]->getValue() != values[(size_t) i])
            parameters[i]->setValue (values[(size_t) i]);
}

void settle (juce::AudioProcessor& processor)
{
    if (dynamic_cast<juce::AudioPluginInstance*> (&processor) != nullptr)
    {
        QuorvexPluginHost::pumpMessages (hostedSettleMilliseconds);
        return;
    }

    for (int waited = 0; waited < inProcessSettleLimitMilliseconds && isAsyncUpdatePending (processor); waited += 5)
        QuorvexPluginHost::pumpMessages (5);
}
} // namespace

//==============================================================================
QuorvexPluginHost::QuorvexPluginHost()
{
    formatManager.addFormat (new juce::VST3PluginFormat());

    const ScopedEmptyHome emptyHome;
    formatManager.addFormat (new juce::LV2PluginFormat());
}

QuorvexPluginHost::~QuorvexPluginHost() = default;

std::unique_ptr<juce::AudioProcessor> QuorvexPluginHost::createInProcess()
{
    return std::unique_ptr<juce::AudioProcessor> (createPluginFilter());
}

juce::AudioPluginFormat* QuorvexPluginHost::findFormat (const juce::String& name) const
{
    for (auto* format : formatManager.getFormats())
        if (format->getName() == name)
            return format;

    return nullptr;
}

juce::String QuorvexPluginHost::findLv2Uri (const juce::File& bundle, juce::String& error)
{
    auto* lv2 = findFormat ("LV2");
    juce::FileSearchPath folder;
    folder.add (bundle.getParentDirectory());
    const auto knownUris = lv2->searchPathsForPlugins (folder, false, false);

    // The world knows every plug-in loaded so far; ours are the ones the bundle's manifest names.
    const auto manifest = bundle.getChildFile ("manifest.ttl").loadFileAsString();

    for (const auto& uri : knownUris)
        if (manifest.contains ("<" + uri + ">"))
            return uri;

    error = "no LV2 plug-in of " + bundle.getFullPathName() + " was found (pass its URI instead)";
    return {};
}

std::unique_ptr<juce::AudioPluginInstance> QuorvexPluginHost::load (const juce::String& pathOrUri, double sampleRate,
                                                                   int blockSize, juce::String& error)
{
    juce::OwnedArray<juce::PluginDescription> found;
    const auto file = juce::File::isAbsolutePath (pathOrUri) ? juce::File (pathOrUri)
                                                             : juce::File::getCurrentWorkingDirectory().getChildFile (pathOrUri);

    if (pathOrUri.endsWithIgnoreCase (".vst3"))
    {
        if (! file.exists())
        {
            error = "no such bundle: " + file.getFullPathName();
            return nullptr;
        }

        findFormat ("VST3")->findAllTypesForFile (found, file.getFullPathName());
    }
    else
    {
        auto uri = pathOrUri;

        if (! findFormat ("LV2")->fileMightContainThisPluginType (pathOrUri))
        {
            if (! file.getChildFile ("manifest.ttl").existsAsFile())
            {
                error = "not a .vst3 bundle, an LV2 bundle folder or an LV2 URI: " + pathOrUri;
                return nullptr;
            }

            uri = findLv2Uri (file, error);

            if (uri.isEmpty())
                return nullptr;
        }

        findFormat ("LV2")->findAllTypesForFile (found, uri);
    }

    if (found.isEmpty())
    {
        error = "no plug-in found in " + pathOrUri;
        return nullptr;
    }

    return formatManager.createPluginInstance (*found.getFirst(), sampleRate, blockSize, error);
}

//==============================================================================
juce::String QuorvexPluginHost::getParameterId (const juce::AudioProcessorParameter& parameter)
{
    if (auto* hosted = dynamic_cast<const juce::HostedAudioProcessorParameter*> (&parameter))
        return hosted->getParameterID();

    if (auto* withId = dynamic_cast<const juce::AudioProcessorParameterWithID*> (&parameter))
        return withId->paramID;

    return {};
}

juce::String QuorvexPluginHost::getVst3ParameterId (const juce::String& parameterId)
{
    // JUCE's VST3 wrapper publishes the hash of the id with the top bit cleared.
    constexpr juce::uint32 topBit = 0x80000000u;
    return juce::String ((juce::uint32) parameterId.hashCode() & ~topBit);
}

juce::AudioProcessorParameter* QuorvexPluginHost::findParameter (juce::AudioProcessor& processor,
                                                                const juce::String& idOrName)
{
    const auto& parameters = processor.getParameters();

    const auto findFirst = [&parameters] (auto&& matches) -> juce::AudioProcessorParameter*
    {
        for (auto* p : parameters)
            if (matches (*p))
                return p;

        return nullptr;
    };

    // The host's bypass control: in LV2 it is the plug-in's "enabled" port, beside the
    // plug-in's own "bypass" parameter (found by its URI).
    if (idOrName == "bypass")
        if (auto* p = processor.getBypassParameter())
            return p;

    if (auto* p = findFirst ([&] (auto& p) { return getParameterId (p) == idOrName; }))
        return p;

    if (auto* p = findFirst ([&] (auto& p) { return getParameterId (p) == getVst3ParameterId (idOrName); }))
        return p;

    if (auto* p = findFirst ([&] (auto& p)
                             {
                                 const auto id = getParameterId (p);
                                 return id.endsWith (":" + idOrName) || id.endsWith ("#" + idOrName);
                             }))
        return p;

    return findFirst ([&] (auto& p) { return p.getName (1024).equalsIgnoreCase (idOrName); });
}

void QuorvexPluginHost::setNormalised (juce::AudioProcessorParameter& parameter, float normalisedValue)
{
    parameter.beginChangeGesture();
    parameter.setValueNotifyingHost (normalisedValue);
    parameter.endChangeGesture();
}

//==============================================================================
bool QuorvexPluginHost::setLayout (juce::AudioProcessor& processor, int numChannels)
{
    const auto channelSet = juce::AudioChannelSet::canonicalChannelSet (numChannels);
    juce::AudioProcessor::BusesLayout layout;
    layout.inputBuses.add (channelSet);
    layout.outputBuses.add (channelSet);
    return processor.setBusesLayout (layout);
}

bool QuorvexPluginHost::prepareForRender (juce::AudioProcessor& processor, double sampleRate, int blockSize,
                                          int numChannels)
{
    processor.releaseResources();

    if (! setLayout (processor, numChannels))
        return false;

    processor.setRateAndBufferSizeDetails (sampleRate, blockSize);
    settle (processor);
    prepareKeepingHostValues (processor, sampleRate, blockSize);

    // A block of no samples hands the parameter values queued by the host to the plug-in
    // (VST3 hosts flush parameters so) without running the chain: no noise is drawn, and
    // the render starts with the noise generator where a new instance has it.
    juce::AudioBuffer<float> noAudio (numChannels, 0);
    juce::MidiBuffer midi;

    {
        const juce::ScopedLock lock (processor.getCallbackLock());
        processor.processBlock (noAudio, midi);
    }

    settle (processor);

    // A fresh prepare resets the chain and starts every smoothed value at its target.
    // JUCE's LV2 hosting creates a new plug-in instance here instead and restores the state
    // into it, whose values reach the instance's first block.
    processor.releaseResources();
    processor.prepareToPlay (sampleRate, blockSize);
    settle (processor);
    return true;
}

bool QuorvexPluginHost::prepareFreshStart (juce::AudioProcessor& processor, double sampleRate, int blockSize,
                                           int numChannels)
{
    if (! setLayout (processor, numChannels))
        return false;

    processor.setRateAndBufferSizeDetails (sampleRate, blockSize);
    processor.prepareToPlay (sampleRate, blockSize);
    settle (processor);
    return true;
}

bool QuorvexPluginHost::seedNoise (juce::AudioProcessor& processor, unsigned int seed)
{
    auto* ours = dynamic_cast<QuorvexProcessor*> (&processor);

    if (ours == nullptr)
        return false;

    ours->noiseRandom.seed (seed);
    return true;
}

void QuorvexPluginHost::render (juce::AudioProcessor& processor, juce::AudioBuffer<float>& audio, int blockSize)
{
    juce::MidiBuffer midi;
    const auto numSamples = audio.getNumSamples();

    for (int start = 0; start < numSamples; start += blockSize)
    {
        const auto length = juce::jmin (blockSize, numSamples - start);
        juce::AudioBuffer<float> block (audio.getArrayOfWritePointers(), audio.getNumChannels(), start, length);

        const juce::ScopedLock lock (processor.getCallbackLock());
        processor.processBlock (block, midi);
        midi.clear();
    }
}

void QuorvexPluginHost::pumpMessages (int milliseconds)
{
    juce::MessageManager::getInstance()->runDispatchLoopUntil (milliseconds);
}
