#pragma once

#include <juce_audio_basics/juce_audio_basics.h>

namespace cmn
{
// Peak meter source: the audio thread measures each block and keeps, per registered
// meter record and channel, the highest block peak since that meter last read it.
class LevelMeasurer : public juce::ReferenceCountedObject
{
public:
    using Ptr = juce::ReferenceCountedObjectPtr<LevelMeasurer>;

    static constexpr int maxChannels = 8;
    static constexpr float noNewValue = -100.0f;   // slot untouched since the last read
    static constexpr float silenceLevel = -96.0f;  // what a silent channel measures

    // The per-meter record. A meter embeds it as a base, so its address is the meter's.
    struct Client
    {
        float levels[maxChannels] = { noNewValue, noNewValue, noNewValue, noNewValue,
                                      noNewValue, noNewValue, noNewValue, noNewValue };
        std::atomic<juce::int32> numChannels { 0 }; // written under the spin lock, read without it
        juce::SpinLock lock;

        // Sets every slot to "nothing new"; the channel count stays.
        void resetLevels() noexcept;
    };

    LevelMeasurer() = default;
    ~LevelMeasurer() override = default;

    void processBuffer (juce::AudioBuffer<float>& buffer, int numSamples);

    // Message thread. The changed list is built outside `lock`; under it the audio thread's
    // pass only ever waits for the old and the new list to be swapped, never for the allocator.
    void addClient (Client& client);
    void removeClient (Client& client);
    void reset();

    juce::Array<Client*> clients;
    juce::CriticalSection lock;

private:
    template <typename Change>
    void changeClients (Change&& change);

    juce::CriticalSection clientChangeLock; // one list change at a time; never taken by the audio thread

    JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR (LevelMeasurer)
};
} // namespace cmn
