// quorvex_render: renders a WAV file through Quorvex (in-process or a built VST3/LV2
// bundle hosted by JUCE) and reports the speed as a multiple of real time.

#include "QuorvexPluginHost.h"

#include <juce_audio_formats/juce_audio_formats.h>

#include <cstdlib>
#include <iostream>

namespace
{
// Defaults shown in the usage text; defaultSeed also matters to the --plugin check in
// parseArguments, which allows only this seed for a hosted plug-in.
constexpr int defaultBlockSize = 512;
constexpr int defaultSeed = 1;
constexpr int defaultBits = 32;

const char* const usage = R"(Usage: quorvex_render [options] <input.wav> <output.wav>

Renders a mono or stereo WAV file through Quorvex at the file's sample rate and prints
the time the processing took as a multiple of real time.

Options:
  --plugin <path|uri>  load a built plug-in through JUCE's hosting: a .vst3 bundle, a
                       .lv2 bundle folder or an LV2 plug-in URI. Without it, the
                       processor is created in this process (createPluginFilter()).
  --block <n>          block size in samples (default 512; the last block may be shorter)
  --set <param>=<v>    set a parameter before rendering; repeatable. <param> is the
                       plug-in's parameter id (drive, in_level: in every format), the id
                       as the host sees it (LV2: a URI; VST3: a number) or the name
                       (Drive, Input; any case). <v> is the NORMALISED value 0..1:
                       drive=0.8 puts the 0..100 Drive knob at 80, bypass=1 is on
                       (bypass is the host's bypass control: in LV2 the "enabled" port,
                       beside the plug-in's own Bypass parameter, which its URI sets),
                       in_level and out_level are already 0..1 slider positions.
  --seed <n>           seed of the chain's noise generator right before the render
                       (default 1: a new instance's own). Renders repeat sample for
                       sample. A hosted plug-in's generator cannot be reached: with
                       --plugin only the default seed renders, as every new instance
                       starts at it.
  --bits <16|24|32>    output sample format; 32 is 32-bit float (default 32)
  --fresh-start        start the in-process processor as a freshly created instance
                       may start: prepared before its first parameter update. Its values
                       stand at the parameters' values from the first sample, as in every
                       other render (also LV2, where JUCE's hosting makes a new instance
                       on each prepare and restores the state into it).
  --list               print the parameters (index, id, name, normalised value, text)
                       and exit; needs no files
  --help               this text
)";

// Holds everything parsed from the command line; run reads it and never changes it.
struct Options
{
    juce::String plugin;
    int blockSize = defaultBlockSize;
    int seed = defaultSeed;
    int bits = defaultBits;
    bool list = false;
    bool freshStart = false;
    // Maps each --set parameter name to its value text, already checked to be a number in 0..1; a
    // repeated name keeps only its last value.
    juce::StringPairArray settings;
    // Records the order in which names first appeared, and applySettings walks this list. Example:
    // --set drive=0.2 --set bass=0.5 --set drive=0.8 applies drive 0.8, then bass 0.5.
    juce::StringArray settingOrder;
    juce::File input, output;
};

// Carries an error message from anywhere in parsing or rendering up to main, which prints it and
// returns 1.
struct Failure
{
    juce::String message;
};

[[noreturn]] void fail (const juce::String& message)
{
    throw Failure { message };
}

// Digits only, so a sign, a decimal point or trailing text is rejected even where getIntValue
// would still read a number.
bool isWholeNumber (const juce::String& s)
{
    return s.isNotEmpty() && s.containsOnly ("0123456789");
}

bool isNumber (const juce::String& s)
{
    // A loose screen for the characters of a float; getFloatValue does the conversion, and the
    // caller checks the range.
    return s.isNotEmpty() && s.containsOnly ("0123456789.-+eE");
}

Options parseArguments (const juce::StringArray& args)
{
    Options options;
    juce::StringArray files;

    for (int i = 0; i < args.size(); ++i)
    {
        const auto& arg = args[i];
        // Consumes the following argument by advancing the loop index, so an option's value is
        // never parsed as an option or a file; an option given last fails.
        const auto next = [&]
        {
            if (i + 1 >= args.size())
                fail (arg + " needs a value");

            return args[++i];
        };

        if (arg == "--help" || arg == "-h")
        {
            std::cout << usage;
            // Exits at once, before any later argument is checked or JUCE is started.
            std::exit (0);
        }
        else if (arg == "--plugin")
            options.plugin = next();
        else if (arg == "--block")
        {
            const auto v = next();
            options.blockSize = v.getIntValue();

            // getIntValue alone would turn "abc" into 0 and "12x" into 12, so the text is checked
            // as well; "0" passes the text check but fails the positive test.
            if (! isWholeNumber (v) || options.blockSize <= 0)
                fail ("--block needs a positive whole number");
        }
        else if (arg == "--seed")
        {
            const auto v = next();

            if (! isWholeNumber (v))
                fail ("--seed needs a whole number");

            options.seed = v.getIntValue();
        }
        else if (arg == "--bits")
        {
            // Text that does not read as 16, 24 or 32 becomes some other number, for example 0
            // from "abc", and fails below.
            options.bits = next().getIntValue();

            if (options.bits != 16 && options.bits != 24 && options.bits != 32)
                fail ("--bits must be 16, 24 or 32");
        }
        else if (arg == "--set")
        {
            const auto setting = next();
            const auto name = setting.upToFirstOccurrenceOf ("=", false, false).trim();
            const auto value = setting.fromFirstOccurrenceOf ("=", false, false).trim();

            // The value must lie in 0..1 inclusive: "drive=0.8" passes, while "drive=1.5" and
            // "drive=" fail; text after a second '=' stays in the value and fails the number
            // check.
            if (name.isEmpty() || ! isNumber (value) || ! juce::isPositiveAndNotGreaterThan (value.getFloatValue(), 1.0f))
                fail ("--set needs <param>=<normalised value 0..1>, got: " + setting);

            options.settings.set (name, value);
            options.settingOrder.addIfNotAlreadyThere (name);
        }
        else if (arg == "--fresh-start")
            options.freshStart = true;
        else if (arg == "--list")
            options.list = true;
        else if (arg.startsWith ("-"))
            fail ("unknown option " + arg + " (see --help)");
        else
            files.add (arg);
    }

    // Listing needs no files and skips the conflict checks below.
    if (options.list)
        return options;

    if (options.freshStart && options.plugin.isNotEmpty())
        fail ("--fresh-start applies to the in-process processor only");

    if (options.seed != defaultSeed && options.plugin.isNotEmpty())
        fail ("--seed applies to the in-process processor only (a hosted plug-in starts at seed "
              + juce::String (defaultSeed) + ")");

    if (files.size() != 2)
        fail ("needs an input and an output file (see --help)");

    // Relative paths are resolved against the current directory; getChildFile returns an absolute
    // path unchanged.
    const auto cwd = juce::File::getCurrentWorkingDirectory();
    options.input = cwd.getChildFile (files[0]);
    options.output = cwd.getChildFile (files[1]);
    return options;
}

void listParameters (juce::AudioProcessor& processor)
{
    int index = 0;

    // Prints one tab-separated line per parameter, with the id as the host helper derives it, so
    // the id can be passed back to --set.
    for (auto* p : processor.getParameters())
        std::cout << index++ << "\t" << QuorvexPluginHost::getParameterId (*p) << "\t" << p->getName (100) << "\t"
                  << p->getValue() << "\t" << p->getCurrentValueAsText() << "\n";
}

void applySettings (juce::AudioProcessor& processor, const Options& options)
{
    for (const auto& name : options.settingOrder)
    {
        // Names are resolved only here, after loading, so an unknown name is reported only once
        // the processor exists.
        auto* parameter = QuorvexPluginHost::findParameter (processor, name);

        if (parameter == nullptr)
            fail ("no parameter " + name + " (see --list)");

        // run calls this before preparing, so the render starts with every setting in place.
        QuorvexPluginHost::setNormalised (*parameter, options.settings[name].getFloatValue());
    }
}

juce::AudioBuffer<float> readWav (const juce::File& file, double& sampleRate)
{
    juce::AudioFormatManager formats;
    formats.registerBasicFormats();
    // registerBasicFormats lets any of JUCE's basic formats be read, not only WAV.
    const std::unique_ptr<juce::AudioFormatReader> reader (formats.createReaderFor (file));

    if (reader == nullptr)
        fail ("cannot read " + file.getFullPathName());

    if (reader->numChannels < 1 || reader->numChannels > 2)
        fail ("the input must be mono or stereo");

    // AudioBuffer sizes are int, so a longer file is refused rather than truncated.
    if (reader->lengthInSamples > std::numeric_limits<int>::max())
        fail ("the input is too long");

    juce::AudioBuffer<float> audio ((int) reader->numChannels, (int) reader->lengthInSamples);
    // Reads the whole file in one call, from sample 0 of the file into sample 0 of the buffer.
    reader->read (&audio, 0, audio.getNumSamples(), 0, true, true);
    sampleRate = reader->sampleRate;
    return audio;
}

void writeWav (const juce::File& file, const juce::AudioBuffer<float>& audio, double sampleRate, int bits)
{
    // A JUCE file output stream writes after any existing content, so an old file is removed first
    // to make the output a fresh file.
    file.deleteFile();
    auto stream = file.createOutputStream();

    if (stream == nullptr)
        fail ("cannot write " + file.getFullPathName());

    std::unique_ptr<juce::AudioFormatWriter> writer (juce::WavAudioFormat().createWriterFor (
        stream.get(), sampleRate, (unsigned int) audio.getNumChannels(), bits, {}, 0));

    if (writer == nullptr)
        fail ("cannot write a WAV file with these settings");

    stream.release(); // the writer owns it now
    // The writer is destroyed on return, which finishes the file together with the stream it owns.
    writer->writeFromAudioSampleBuffer (audio, 0, audio.getNumSamples());
}

int run (const Options& options)
{
    // This value is used only with --list, where no file is read; host.load then gets this rate.
    double sampleRate = 48000.0;
    juce::AudioBuffer<float> audio;

    if (! options.list)
        audio = readWav (options.input, sampleRate);

    QuorvexPluginHost host;
    std::unique_ptr<juce::AudioProcessor> processor;

    // An empty --plugin means the in-process processor, which needs no host.
    if (options.plugin.isEmpty())
        processor = QuorvexPluginHost::createInProcess();
    else
    {
        juce::String error;
        processor = host.load (options.plugin, sampleRate, options.blockSize, error);

        if (processor == nullptr)
            fail (error);
    }

    if (options.list)
    {
        listParameters (*processor);
        return 0;
    }

    applySettings (*processor, options);

    // Wrapped in a lambda so the same preparation can be retried after the channel count changes
    // below.
    const auto prepare = [&]
    {
        return options.freshStart
                   ? QuorvexPluginHost::prepareFreshStart (*processor, sampleRate, options.blockSize, audio.getNumChannels())
                   : QuorvexPluginHost::prepareForRender (*processor, sampleRate, options.blockSize, audio.getNumChannels());
    };

    if (! prepare())
    {
        // Some formats are stereo only (a JUCE LV2 plug-in has fixed ports).
        if (audio.getNumChannels() != 1)
            fail ("the plug-in refuses " + juce::String (audio.getNumChannels()) + " channels in and out");

        // Keeps the existing samples and copies channel 0 into the new channel 1, so the output
        // file is stereo too.
        audio.setSize (2, audio.getNumSamples(), true);
        audio.copyFrom (1, 0, audio, 0, 0, audio.getNumSamples());
        std::cout << "the plug-in is stereo only: the mono input is rendered on both channels\n";

        if (! prepare())
            fail ("the plug-in refuses both mono and stereo");
    }

    // The seed is set after the settings and preparation, right before timing starts, as the usage
    // text promises; with --plugin the parser has already ensured it is the default.
    QuorvexPluginHost::seedNoise (*processor, (unsigned int) options.seed);
    // Only the render call is timed; loading, preparing and file writing fall outside it.
    const auto start = juce::Time::getHighResolutionTicks();
    QuorvexPluginHost::render (*processor, audio, options.blockSize);
    const auto seconds = juce::Time::highResolutionTicksToSeconds (juce::Time::getHighResolutionTicks() - start);

    // The processor is released and destroyed before the file is written.
    processor->releaseResources();
    processor.reset();
    writeWav (options.output, audio, sampleRate, options.bits);

    // Example: 480000 samples at 48000 Hz is 10 s of audio; rendered in 0.5 s, this prints 20x
    // real time.
    const auto audioSeconds = audio.getNumSamples() / sampleRate;
    std::cout << "rendered " << audioSeconds << " s of audio (" << audio.getNumChannels() << " ch, " << sampleRate
              << " Hz, block " << options.blockSize << ") in " << seconds << " s: "
              << (seconds > 0 ? audioSeconds / seconds : 0.0) << "x real time\n";
    return 0;
}
} // namespace

int main (int argc, char** argv)
{
    juce::StringArray args;

    for (int i = 1; i < argc; ++i)
        args.add (juce::CharPointer_UTF8 (argv[i]));

    try
    {
        // Arguments are parsed before JUCE is initialised, so --help and argument errors need no
        // message manager.
        const auto options = parseArguments (args);

        // Hosting needs a message manager, as in any JUCE GUI process.
        const juce::ScopedJuceInitialiser_GUI juce;
        return run (options);
    }
    catch (const Failure& failure)
    {
        std::cerr << "quorvex_render: " << failure.message << "\n";
        return 1;
    }
}
