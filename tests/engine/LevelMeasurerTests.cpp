#include "cmn_LevelMeasurer.h"
#include "AllocationCounter.h"
#include "MessageLoopSupport.h"

#include <gtest/gtest.h>

#include <cmath>
#include <atomic>
#include <limits>
#include <thread>
#include <sys/mman.h>
#include <sys/syscall.h>
#include <unistd.h>

namespace
{
constexpr float noNewValue = -100.0f;
constexpr float silenceDb = -96.0f;

float toDb (float peak) { return 20.0f * std::log10 (peak); }

// What a meter does on its timer: take the slot and leave the "nothing new" mark behind.
float takeLevel (cmn::LevelMeasurer::Client& client, int channel)
{
    const juce::SpinLock::ScopedLockType sl (client.lock);
    const auto level = client.levels[channel];
    client.levels[channel] = noNewValue;
    return level;
}

// A buffer whose channel c holds a single sample of value peaks[c] among zeros.
juce::AudioBuffer<float> makeBlock (std::initializer_list<float> peaks, int numSamples = 64)
{
    juce::AudioBuffer<float> buffer ((int) peaks.size(), numSamples);
    buffer.clear();
    int channel = 0;

    for (auto peak : peaks)
        buffer.setSample (channel++, numSamples / 3, peak);

    return buffer;
}

struct LevelMeasurerTest : public ::testing::Test
{
    LevelMeasurerTest() { measurer->addClient (client); }
    ~LevelMeasurerTest() override { measurer->removeClient (client); }

    void measure (juce::AudioBuffer<float>& buffer) { measurer->processBuffer (buffer, buffer.getNumSamples()); }

    cmn::LevelMeasurer::Ptr measurer { new cmn::LevelMeasurer() };
    cmn::LevelMeasurer::Client client;
};
} // namespace

TEST_F (LevelMeasurerTest, FreshRecordHoldsTheNoNewValueMark)
{
    for (auto level : client.levels)
        EXPECT_EQ (level, noNewValue);

    EXPECT_EQ (client.numChannels.load(), 0);
}

TEST_F (LevelMeasurerTest, SilenceStoresTheFloorAboveTheNoNewValueMark)
{
    auto silent = makeBlock ({ 0.0f, 0.0f });
    measure (silent);
    EXPECT_EQ (takeLevel (client, 0), silenceDb);
    EXPECT_EQ (takeLevel (client, 1), silenceDb);

    // A buffer flagged as clear is not read at all: the sample hidden in it is not measured.
    juce::AudioBuffer<float> flagged (2, 64);
    flagged.clear();
    ASSERT_TRUE (flagged.hasBeenCleared());
    const_cast<float*> (flagged.getReadPointer (0))[10] = 0.5f;
    ASSERT_TRUE (flagged.hasBeenCleared());

    measure (flagged);
    EXPECT_EQ (takeLevel (client, 0), silenceDb);
    EXPECT_GT (silenceDb, noNewValue);
}

TEST_F (LevelMeasurerTest, PeakLevelsInDecibels)
{
    struct Case
    {
        float sample;
        float expectedDb;
    };

    const Case cases[] = {
        { 1.0f, 0.0f },      // full scale
        { 2.0f, 6.0206f },   // above full scale is measured as it is
        { 0.5f, -6.0206f },
        { -0.25f, -12.0412f }, // the larger magnitude of minimum and maximum
    };

    for (const auto& c : cases)
    {
        auto block = makeBlock ({ c.sample });
        measure (block);
        EXPECT_NEAR (takeLevel (client, 0), c.expectedDb, 1.0e-3f) << "sample " << c.sample;
    }
}

TEST_F (LevelMeasurerTest, HighestPeakSurvivesUntilRead)
{
    for (auto peak : { 0.5f, 1.0f, 0.25f })
    {
        auto block = makeBlock ({ peak, peak / 2 });
        measure (block);
    }

    EXPECT_NEAR (takeLevel (client, 0), 0.0f, 1.0e-4f);
    EXPECT_NEAR (takeLevel (client, 1), toDb (0.5f), 1.0e-4f);

    // After the read the slot starts again from the mark, so a lower peak now counts.
    EXPECT_EQ (client.levels[0], noNewValue);
    auto later = makeBlock ({ 0.25f, 0.25f });
    measure (later);
    EXPECT_NEAR (takeLevel (client, 0), toDb (0.25f), 1.0e-4f);
}

TEST_F (LevelMeasurerTest, OnlyTheGivenNumberOfSamplesIsMeasured)
{
    juce::AudioBuffer<float> buffer (1, 64);
    buffer.clear();
    buffer.setSample (0, 10, 0.5f);
    buffer.setSample (0, 40, 1.0f);

    measurer->processBuffer (buffer, 20);
    EXPECT_NEAR (takeLevel (client, 0), toDb (0.5f), 1.0e-4f);
}

TEST_F (LevelMeasurerTest, ChannelCountFollowsTheBufferUpToEight)
{
    juce::AudioBuffer<float> wide (10, 32);
    wide.clear();

    for (int c = 0; c < 10; ++c)
        wide.setSample (c, 5, (float) (c + 1) / 16.0f);

    measure (wide);
    EXPECT_EQ (client.numChannels.load(), 8);

    for (int c = 0; c < 8; ++c)
        EXPECT_NEAR (takeLevel (client, c), toDb ((float) (c + 1) / 16.0f), 1.0e-4f) << "channel " << c;

    auto mono = makeBlock ({ 0.5f });
    measure (mono);
    EXPECT_EQ (client.numChannels.load(), 1);
    EXPECT_NEAR (client.levels[0], toDb (0.5f), 1.0e-4f);

    for (int c = 1; c < 8; ++c)
        EXPECT_EQ (client.levels[c], noNewValue) << "channel " << c;
}

TEST_F (LevelMeasurerTest, BufferWithoutChannelsWritesNothing)
{
    auto stereo = makeBlock ({ 0.5f, 0.5f });
    measure (stereo);
    takeLevel (client, 0);

    juce::AudioBuffer<float> none (0, 64);
    measure (none);

    EXPECT_EQ (client.numChannels.load(), 2);
    EXPECT_EQ (client.levels[0], noNewValue);
    EXPECT_NEAR (client.levels[1], toDb (0.5f), 1.0e-4f);
}

TEST_F (LevelMeasurerTest, NaNSamplesNeverReachASlot)
{
    auto block = makeBlock ({ std::numeric_limits<float>::quiet_NaN() });
    block.setSample (0, 0, 0.5f);
    measure (block);

    EXPECT_FALSE (std::isnan (client.levels[0]));
    EXPECT_EQ (client.numChannels.load(), 1);
}

TEST_F (LevelMeasurerTest, EveryRegisteredRecordIsFedAndResetUntilRemoved)
{
    cmn::LevelMeasurer::Client second, stranger;
    measurer->addClient (second);

    auto block = makeBlock ({ 0.5f, 0.25f });
    measure (block);
    EXPECT_NEAR (second.levels[1], toDb (0.25f), 1.0e-4f);
    EXPECT_NEAR (client.levels[1], toDb (0.25f), 1.0e-4f);

    measurer->removeClient (stranger); // not registered: nothing changes
    EXPECT_EQ (measurer->clients.size(), 2);

    measurer->reset();

    for (auto* record : { &client, &second })
    {
        for (auto level : record->levels)
            EXPECT_EQ (level, noNewValue);

        EXPECT_EQ (record->numChannels.load(), 2); // a reset keeps the channel count
    }

    measurer->removeClient (second);
    measure (block);
    EXPECT_EQ (second.levels[0], noNewValue);
    EXPECT_NEAR (client.levels[0], toDb (0.5f), 1.0e-4f);
}

// Without records the measurer returns before it touches the samples: channel data on a
// page that may not be read would crash the test if it did.
TEST (LevelMeasurer, WithoutRecordsNoSampleIsRead)
{
    const auto pageSize = (size_t) sysconf (_SC_PAGESIZE);
    auto* page = mmap (nullptr, pageSize, PROT_NONE, MAP_PRIVATE | MAP_ANONYMOUS, -1, 0);
    ASSERT_NE (page, MAP_FAILED);

    float* channels[] = { static_cast<float*> (page), static_cast<float*> (page) };
    juce::AudioBuffer<float> unreadable (channels, 2, 256);

    cmn::LevelMeasurer::Ptr measurer (new cmn::LevelMeasurer());
    measurer->processBuffer (unreadable, 256);

    cmn::LevelMeasurer::Client late;
    measurer->addClient (late);
    EXPECT_EQ (late.levels[0], noNewValue);
    EXPECT_EQ (late.numChannels.load(), 0);
    measurer->removeClient (late);

    munmap (page, pageSize);
}

TEST_F (LevelMeasurerTest, MeasuringAllocatesNothing)
{
    auto block = makeBlock ({ 0.5f, 0.25f }, 512);
    cmn::LevelMeasurer::Client second;
    measurer->addClient (second);

    quorvex_test::ScopedAllocationCounter counter;

    for (int i = 0; i < 100; ++i)
        measure (block);

    EXPECT_EQ (counter.getCount(), 0u);
    measurer->removeClient (second);
}

namespace
{
// True while the thread `tid` of this process sleeps in the kernel (state S or D in its
// stat line), as a thread blocked on a lock does.
bool isAsleep (pid_t tid)
{
    const auto stat = juce::File ("/proc/self/task/" + juce::String (tid) + "/stat").loadFileAsString();
    const auto state = stat.fromLastOccurrenceOf (")", false, false).trimStart();
    return state.startsWithChar ('S') || state.startsWithChar ('D');
}
} // namespace

// A meter attaching or detaching must not make the audio thread wait for the allocator: the
// changed list is built before the change takes the lock that the audio thread's pass holds.
// Here this thread holds that lock, as a pass would, while a meter changes the list on
// another thread: the change waits for the lock, and nothing is allocated once it has it.
// Eight records are registered first, so that the ninth outgrows the list's first storage.
TEST_F (LevelMeasurerTest, ClientListChangesAllocateBeforeTakingTheLock)
{
    cmn::LevelMeasurer::Client others[8];

    for (int i = 0; i < 7; ++i)
        measurer->addClient (others[i]);

    auto& ninth = others[7];

    for (bool add : { true, false })
    {
        SCOPED_TRACE (add ? "add" : "remove");
        std::atomic<bool> changed { false };
        measurer->lock.enter();

        std::atomic<pid_t> meterThreadId { 0 };

        std::thread meter ([&] {
            meterThreadId = (pid_t) syscall (SYS_gettid);
            quorvex_test::startCountingAllocationsOnThisThread();

            if (add)
                measurer->addClient (ninth);
            else
                measurer->removeClient (ninth);

            changed = true;
            quorvex_test::stopCountingAllocationsOnThisThread();
        });

        // The change has built its list once it sleeps in the kernel: waiting for the lock.
        ASSERT_TRUE (quorvex_test::pumpUntil ([&] { return meterThreadId != 0 && isAsleep (meterThreadId); }));
        const auto beforeTheLock = quorvex_test::allocationsCountedOnAllThreads();
        EXPECT_FALSE (changed.load());

        measurer->lock.exit();
        meter.join();
        EXPECT_EQ (quorvex_test::allocationsCountedOnAllThreads(), beforeTheLock);
        EXPECT_EQ (measurer->clients.size(), add ? 9 : 8);
    }

    for (int i = 0; i < 7; ++i)
        measurer->removeClient (others[i]);
}
