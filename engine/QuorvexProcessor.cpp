/*
 * Builds the product's parameter layout and runs its tone and drive chain, one stereo sample at a
 * time. Each sample is read from up to two channels, lifted off exact silence, saturated by
 * Saturation and given difference noise from RuntimeRandom. It then goes through four band
 * filters, whose histories alternate between two state groups on successive samples, and is shaped
 * by the drive, dithered with xorshift32 and mixed with the dry input by blend and level.
 * handlePrepareToPlay resets the filter histories, the dither state and the noise memories; the
 * smoothed parameter values are looked up once in the constructor and each is stepped once per
 * sample.
 */
#include "QuorvexProcessor.h"

#include "QuorvexEditor.h"
#include "cmn_Parameters.h"
#include "cmn_XmlReader.h"

#include <cmath>

namespace
{
constexpr int parameterVersion = 1;

// One row of the product's parameter table: host id, display name (also used as the label) and
// default on the 0..100 scale.
struct ProductParameter
{
    const char* id;
    const char* name;
    float defaultValue;
};

// Layout order; the host sees them after "in_level", "bypass" and "out_level".
constexpr ProductParameter productParameters[] = {
    { "drive", "Drive", 50.0f },       { "blend", "Blend", 100.0f },   { "bass", "Bass", 50.0f },
    { "middle", "Middle", 50.0f },     { "treble", "Treble", 50.0f },  { "presence", "Presence", 0.0f },
    { "overdrive", "Overdrive", 50.0f }, { "level", "Level", 50.0f },
};

//==============================================================================
// Chain constants.
constexpr long double silenceThreshold = 1.18e-37;
constexpr double liftStep = 1.18e-37;
// Turns the 0..100 parameter values into fractions, so drive 50 becomes 0.5; the level is not
// divided by it.
constexpr float gainDivisor = 100.0f;
constexpr double presenceExponent = 5.0, presenceFactor = 8.0;
constexpr double trebleExponent = 3.0, trebleFactor = 4.0;
constexpr double bassFactor = 0.25;
constexpr double saturationStep = 0.6;
constexpr double saturationPassGain = 1.6;
constexpr double shaperLimit = 1.5707963267948966; // pi / 2
constexpr double noiseScale = 1.6615349939574323e+35; // (2^31 - 1) * 2^86
// Added to a value's single-precision exponent in the noise and dither steps, so both scale with
// the size of the sample they are added to.
constexpr int exponentOffset = 62;
// Subtracted from the 32-bit dither state, so the offset spans -2147483647 to 2147483648 around
// zero.
constexpr double ditherCentre = 2147483647.0;
constexpr long double ditherScale = 5.5e-36L;

// Numerator weights c1 and c3 and feedback weights a1..a4 of one band filter; runBandFilter
// applies a1 to the newest output and a4 to the oldest.
struct BandCoefficients
{
    double c1, c3, a1, a2, a3, a4;
};

// Bands in chain order: presence, treble, middle, bass.
constexpr BandCoefficients bandCoefficients[QuorvexProcessor::numBands] = {
    { 1.9152966321, -3.8305932641, 0.5387164389, -0.8628193852, 0.2613069963, -0.2828214615 },
    { -0.5141967433, 1.0283934866, 2.1020162751, -1.9633013869, 1.0195930909, -0.2828214615 },
    { -1.179025779, 2.358051558, 3.5142515802, -4.6638295236, 2.7785843605, -0.6292082828 },
    { -1.9193504547, 3.8387009093, 3.9145559258, -5.7487775603, 3.7538173833, -0.9195964462 },
};

// sin(min(|v|·g, pi/2)) carrying the sign of v (negative also for v = 0).
inline long double shaper (long double v, long double g) noexcept
{
    // Clipping |v|·g at pi/2 keeps the sine rising to 1 and holding there: with g = 1, v = 0.5
    // gives about 0.479 and v = 3 gives 1.
    const auto s = sinl (std::min (std::fabs (v) * g, (long double) shaperLimit));
    return v > 0 ? s : -s;
}

// Base-2 exponent of the value rounded to single precision (0 for zero).
inline int singleExponent (long double x) noexcept
{
    int e = 0;
    // Rounding to float first gives the exponent as a float would hold it: frexp writes 0.75 as
    // 0.75·2^0, so e = 0, and 1.0 as 0.5·2^1, so e = 1.
    std::frexp ((float) x, &e);
    return e;
}

// Maps zero to zero and any non-zero state to a non-zero one, so the dither state started at 17
// never sticks at zero.
inline juce::uint32 xorshift32 (juce::uint32 s) noexcept
{
    s ^= s << 13;
    s ^= s >> 17;
    s ^= s << 5;
    return s;
}

// A non-finite host sample would stay in the band filters' recursion until the next
// prepare; it enters the chain as silence instead.
inline long double readInput (const float* channel, int i) noexcept
{
    // A missing channel feeds silence, which the lift step then raises.
    if (channel == nullptr)
        return 0;

    const auto x = channel[i];
    return std::isfinite (x) ? (long double) x : 0.0L;
}

// A host's text for a product parameter: the leading number, held inside the range in double
// before it becomes a float, so that no text ("1e39") turns into infinity; a number that is
// not finite ("nan", "1e9999999999") gives the parameter's default.
float valueOfText (const juce::String& text, float defaultValue)
{
    // The range 0..100 matches the NormalisableRange the layout gives every product parameter.
    return (float) cmn::readParameterNumber (text, 0.0, 100.0, defaultValue);
}
} // namespace

//==============================================================================
void createPluginParameterLayout (juce::AudioProcessorValueTreeState::ParameterLayout& layout)
{
    for (const auto& p : productParameters)
    {
        // Each parameter steps by 1 over 0..100; its text is the value as a number, read back
        // through valueOfText with that parameter's own default.
        layout.add (std::make_unique<cmn::FloatParameter> (
            juce::ParameterID { p.id, parameterVersion }, p.name, juce::NormalisableRange<float> (0.0f, 100.0f, 1.0f, 1.0f),
            p.defaultValue,
            juce::AudioParameterFloatAttributes()
                .withLabel (p.name)
                .withCategory (juce::AudioProcessorParameter::genericParameter)
                .withStringFromValueFunction ([] (float value, int) { return juce::String ((double) value); })
                .withValueFromStringFunction ([d = p.defaultValue] (const juce::String& text) { return valueOfText (text, d); })));
    }
}

juce::AudioProcessor* JUCE_CALLTYPE createPluginFilter()
{
    return new QuorvexProcessor();
}

//==============================================================================
QuorvexProcessor::Saturation QuorvexProcessor::Saturation::forOverdrive (float overdriveFraction) noexcept
{
    // Worked: o = 0.5 gives depth 1.0, one pass and a final depth of about 0.4; o = 1 gives depth
    // 4.0, six passes and about 0.4; o = 0 gives no pass and depth 0.
    const double twiceOverdrive = 2.0 * (double) overdriveFraction;
    Saturation s { 0, twiceOverdrive * twiceOverdrive };

    while (s.finalDepth > saturationStep)
    {
        s.finalDepth -= saturationStep;
        ++s.passes;
    }

    return s;
}

long double QuorvexProcessor::Saturation::apply (long double x) const noexcept
{
    // With no pass and a final depth of 0, the whole stage returns the clamped x unchanged.
    x = juce::jlimit (-1.0L, 1.0L, x);

    for (int pass = 0; pass < passes; ++pass)
    {
        const auto a = saturationStep * std::fabs (x);
        // At x = 1 a pass gives (1 - 0.36)·1.6 = 1.024; at x = 0.5 it gives (0.5 - 0.045)·1.6 =
        // 0.728.
        x = (x - x * (a * a)) * saturationPassGain;
    }

    const auto a = finalDepth * std::fabs (x);
    // Depth 0.4 takes x = 1 to (1 - 0.16)·1.4 = 1.176.
    const double finalGain = 1.0 + finalDepth;
    return (x - x * (a * a)) * finalGain;
}

// Sixth order in the input, fourth in the output.
long double QuorvexProcessor::runBandFilter (Band band, long double u, long double (&in)[inputHistory],
                                             long double (&out)[outputHistory]) noexcept
{
    const auto& k = bandCoefficients[band];
    // Symmetric taps: the current input and the input six samples back weigh 1, those one and five
    // back c1, two and four back -1, three back c3.
    const auto y = u + in[0] + k.c1 * (in[5] + in[1]) - (in[4] + in[2]) + k.c3 * in[3]
                   + k.a1 * out[3] + k.a2 * out[2] + k.a3 * out[1] + k.a4 * out[0];

    // The histories shift only after y is computed, so y reads the previous samples; the newest
    // input and output go into the last slots.
    std::copy (in + 1, in + inputHistory, in);
    in[inputHistory - 1] = u;
    std::copy (out + 1, out + outputHistory, out);
    out[outputHistory - 1] = y;
    return y;
}

//==============================================================================
void QuorvexProcessor::RuntimeRandom::seed (unsigned int newSeed) noexcept
{
    constexpr juce::int32 modulus = 2147483647, multiplier = 16807;
    // Here quotient is 127773 and remainder 2836; as remainder is below quotient, both products
    // stay below 2^31.
    constexpr juce::int32 quotient = modulus / multiplier, remainder = modulus % multiplier; // Schrage's split

    auto word = (juce::int32) (newSeed == 0 ? 1u : newSeed);
    table[0] = (juce::uint32) word;

    // word = 16807 · word mod (2^31 - 1), without overflowing 32 bits.
    for (int i = 1; i < degree; ++i)
    {
        const auto hi = word / quotient, lo = word % quotient;
        word = multiplier * lo - remainder * hi;

        // A negative Schrage result is one modulus below the true residue, so adding it once is
        // enough.
        if (word < 0)
            word += modulus;

        table[i] = (juce::uint32) word;
    }

    // Front starts three words ahead of rear, and both wrap at 31, so they keep that distance.
    front = separation;
    rear = 0;

    for (int i = 0; i < discardedOutputs; ++i)
        next();
}

int QuorvexProcessor::RuntimeRandom::next() noexcept
{
    // The sum wraps modulo 2^32 in the unsigned word and replaces table[front]; dropping its
    // lowest bit gives 0..2^31 - 1.
    const auto value = table[front] += table[rear];

    if (++front == degree)
        front = 0;

    if (++rear == degree)
        rear = 0;

    return (int) (value >> 1);
}

//==============================================================================
QuorvexProcessor::QuorvexProcessor()
{
    // The map never changes shape after construction: resolve the entries once, so the
    // audio thread never builds a key string.
    chainValues = { findSmoothedValue ("drive"),  findSmoothedValue ("blend"),    findSmoothedValue ("bass"),
                    findSmoothedValue ("middle"), findSmoothedValue ("treble"),   findSmoothedValue ("presence"),
                    findSmoothedValue ("level"),  findSmoothedValue ("overdrive") };
}

juce::AudioProcessorEditor* QuorvexProcessor::createEditor()
{
    auto* editor = new QuorvexEditor (*this);

    // -1 x -1 means no editor has stored its size yet; any other pair is used as stored.
    const auto stored = getEditorSize();
    const auto size = stored.first == -1 && stored.second == -1 ? editor->getDefaultEditorSize() : stored;
    editor->setBounds (editor->getX(), editor->getY(), juce::jmax (0, size.first), juce::jmax (0, size.second));
    // Runs after setBounds, so the editor starts from the chosen size; a negative stored dimension
    // becomes 0.
    editor->initialise();
    return editor;
}

// Only forwards to the base, which publishes the new smoothing target.
void QuorvexProcessor::parameterChanged (const juce::String& parameterID, float newValue)
{
    cmn::PluginProcessor::parameterChanged (parameterID, newValue);
}

void QuorvexProcessor::handleAsyncUpdate()
{
    cmn::PluginProcessor::handleAsyncUpdate();
}

void QuorvexProcessor::handlePrepareToPlay (double, int)
{
    // Every prepare restarts the chain from one fixed state; the sample rate and block size are
    // not used.
    ditherState = 17;
    std::fill (&bandInput[0][0][0][0], &bandInput[0][0][0][0] + sizeof (bandInput) / sizeof (long double), 0.0L);
    std::fill (&bandOutput[0][0][0][0], &bandOutput[0][0][0][0] + sizeof (bandOutput) / sizeof (long double), 0.0L);
    flip = false;
    prevNoiseL = prevNoiseR = 0;
}

void QuorvexProcessor::handleReleaseResources() {}

//==============================================================================
void QuorvexProcessor::handleProcessBlock (juce::AudioBuffer<float>& buffer, juce::MidiBuffer&)
{
    const auto numBufferChannels = buffer.getNumChannels();
    // A mono buffer leaves right null: the right input reads as silence and no right output is
    // written.
    float* left = numBufferChannels > 0 ? buffer.getWritePointer (0) : nullptr;
    float* right = numBufferChannels > 1 ? buffer.getWritePointer (1) : nullptr;

    auto& v = chainValues;

    // If any of the eight values was not found, the chain leaves the buffer as it came in.
    if (v.drive == nullptr || v.blend == nullptr || v.bass == nullptr || v.middle == nullptr || v.treble == nullptr
        || v.presence == nullptr || v.level == nullptr || v.overdrive == nullptr)
        return;

    const auto numSamples = buffer.getNumSamples();

    for (int i = 0; i < numSamples; ++i)
    {
        // a. input and silence lift
        long double x[numChannels] = { readInput (left, i), readInput (right, i) };

        // A sample below the threshold, exact zero included, becomes ditherState·liftStep; just
        // after prepare that is 17·1.18e-37. The dry copy below is taken after this lift.
        for (auto& xc : x)
            if (std::fabs (xc) < silenceThreshold)
                xc = (double) ditherState * liftStep;

        const long double dry[numChannels] = { x[0], x[1] };

        // b. parameter values, one step of each smoothed value
        const auto p = v.presence->value.getNextValue() / gainDivisor;
        const auto t = v.treble->value.getNextValue() / gainDivisor;
        const auto m = v.middle->value.getNextValue() / gainDivisor;
        const auto b = v.bass->value.getNextValue() / gainDivisor;
        const auto dr = v.drive->value.getNextValue() / gainDivisor;
        const auto levelValue = v.level->value.getNextValue();
        const auto bl = v.blend->value.getNextValue() / gainDivisor;
        const auto o = v.overdrive->value.getNextValue() / gainDivisor;

        // c. gains
        const double bandGain[numBands] = { presenceFactor * std::pow ((double) p, presenceExponent),
                                            trebleFactor * std::pow ((double) t, trebleExponent),
                                            (double) m * (double) m,
                                            bassFactor * (double) b };
        // With the defaults the band gains above are 0 for presence, 0.5 for treble, 0.25 for
        // middle and 0.125 for bass; drive 50 gives a shaper gain of 1.0.
        const double driveGain = 2.0 * (double) dr;
        // Recomputed every sample, as overdrive is a smoothed value that may be ramping.
        const auto saturation = Saturation::forOverdrive (o);
        const float blend = bl;
        const float dryShare = 1.0f - bl;
        // The level is used on its 0..100 scale: 50 gives unity gain, 100 gives 2.
        const float levelGain = (levelValue + levelValue) / 100.0f;

        // d. pre-stage: clamp, saturation passes, final saturation, then the difference noise
        for (auto& xc : x)
            xc = saturation.apply (xc);

        long double* prevNoise[numChannels] = { &prevNoiseL, &prevNoiseR };

        for (int c = 0; c < numChannels; ++c)
        {
            // r/noiseScale is at most 2^-86, so the noise is at most 2^(e - 24), one unit in the
            // last place of the float sample; only its change from the previous sample is added.
            const auto e = singleExponent (x[c]);
            const auto r = noiseRandom.next();
            const double noise = std::ldexp (1.0, e + exponentOffset) * ((double) r / noiseScale);
            x[c] = x[c] + (noise - *prevNoise[c]);
            *prevNoise[c] = noise;
        }

        // e. tone bands, f. drive shaper
        const int group = flip ? 0 : 1;
        // Group 1 serves the first sample after prepare and group 0 the next, alternating, so each
        // group's filters see every other sample.
        long double wet[numChannels];

        for (int c = 0; c < numChannels; ++c)
        {
            auto& in = bandInput[c][group];
            auto& out = bandOutput[c][group];
            const auto xc = x[c];

            // Presence is scaled linearly before its filter; treble, middle and bass pass through
            // shaper with their band gain as drive and are scaled by it again.
            const auto presenceU = xc * bandGain[presenceBand];
            const auto presenceOut = shaper (runBandFilter (presenceBand, presenceU, in[presenceBand], out[presenceBand]), 1.0L);

            const auto trebleU = bandGain[trebleBand] * shaper (xc, bandGain[trebleBand]);
            const auto trebleOut = shaper (runBandFilter (trebleBand, trebleU, in[trebleBand], out[trebleBand]), 1.0L);

            const auto middleU = bandGain[middleBand] * shaper (xc, bandGain[middleBand]);
            const auto middleOut = runBandFilter (middleBand, middleU, in[middleBand], out[middleBand]);

            const auto bassU = bandGain[bassBand] * shaper (xc, bandGain[bassBand]);
            const auto bassOut = runBandFilter (bassBand, bassU, in[bassBand], out[bassBand]);

            const auto sum = bassOut + (middleOut + (trebleOut + presenceOut));
            // Written out instead of calling shaper: a zero sum here keeps a positive sign, where
            // shaper would give negative zero.
            const auto s = sinl (std::min (std::fabs (sum) * driveGain, (long double) shaperLimit));
            wet[c] = sum < 0 ? -s : s;
        }

        // Toggled once per sample, after both channels, so the two channels of a sample share a
        // group.
        flip = ! flip;

        // g. dither: uniform within about ±0.91 units in the last place of the single-precision wet value
        for (auto& w : wet)
        {
            const auto e = singleExponent (w);
            // Both channels draw from one dither state, left first; the state also feeds the next
            // sample's silence lift.
            ditherState = xorshift32 (ditherState);
            const double centred = (double) ditherState - ditherCentre;
            w += ditherScale * centred * std::ldexp (1.0, e + exponentOffset);
        }

        // h. mix and output
        if (left != nullptr)
            left[i] = (float) ((wet[0] * blend + dry[0] * dryShare) * levelGain);

        // Blend 1 (the default 100) outputs the wet signal alone; blend 0 outputs the lifted dry
        // input times the level gain.
        if (right != nullptr)
            right[i] = (float) ((wet[1] * blend + dry[1] * dryShare) * levelGain);
    }
}
