#include "cmn_LevelMeasurer.h"

namespace cmn
{
void LevelMeasurer::Client::resetLevels() noexcept
{
    const juce::SpinLock::ScopedLockType sl (lock);
    std::fill (std::begin (levels), std::end (levels), noNewValue);
}

void LevelMeasurer::processBuffer (juce::AudioBuffer<float>& buffer, int numSamples)
{
    const juce::ScopedLock sl (lock);

    if (clients.isEmpty())
        return;

    const auto numChannels = juce::jmin (buffer.getNumChannels(), maxChannels);
    numSamples = juce::jlimit (0, buffer.getNumSamples(), numSamples);

    for (int channel = numChannels - 1; channel >= 0; --channel)
    {
        float peak = 0.0f;

        if (! buffer.hasBeenCleared() && numSamples > 0)
        {
            const auto range = juce::FloatVectorOperations::findMinAndMax (buffer.getReadPointer (channel), numSamples);
            peak = juce::jmax (std::abs (range.getStart()), std::abs (range.getEnd()));
        }

        // A NaN peak (from NaN samples) fails the test and reads as silence.
        const auto dB = peak > 0.0f ? 20.0f * std::log10 (peak) : silenceLevel;

        for (auto* client : clients)
        {
            {
                const juce::SpinLock::ScopedLockType cl (client->lock);

                if (! (dB < client->levels[channel]))
                    client->levels[channel] = dB;
            }
            {
                const juce::SpinLock::ScopedLockType cl (client->lock);
                client->numChannels = numChannels;
            }
        }
    }
}

template <typename Change>
void LevelMeasurer::changeClients (Change&& change)
{
    const juce::ScopedLock changing (clientChangeLock);

    // Only list changes write `clients`, and they take turns, so it is read here without `lock`.
    auto changed = clients;
    change (changed);

    const juce::ScopedLock sl (lock);
    clients.swapWith (changed);
} // the old list's storage is freed here, after `lock` is released

void LevelMeasurer::addClient (Client& client)
{
    changeClients ([&client] (juce::Array<Client*>& list) { list.add (&client); });
}

void LevelMeasurer::removeClient (Client& client)
{
    changeClients ([&client] (juce::Array<Client*>& list) { list.removeFirstMatchingValue (&client); });
}

void LevelMeasurer::reset()
{
    const juce::ScopedLock sl (lock);

    for (auto* client : clients)
        client->resetLevels();
}
} // namespace cmn
