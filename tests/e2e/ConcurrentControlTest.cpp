#include <gtest/gtest.h>

#include "support/HangBound.h"
#include "support/MessagePump.h"
#include "support/ProcessorHarness.h"
#include "support/Signals.h"

#include <atomic>
#include <chrono>
#include <mutex>
#include <random>
#include <thread>
#include <vector>

namespace
{
using Clock = std::chrono::steady_clock;

/** Runs host blocks on its own thread until stopped. Each block holds the host's engine lock (the
    host's own re-preparation takes it, so the two never overlap), then does what a plug-in wrapper
    does: the processor's callback lock, and silence while processing is suspended. Block lengths are
    random up to longestBlock, so preparations for shorter blocks make the processor slice. */
class AudioThread
{
public:
    AudioThread (GainAudioProcessor& processorToRun, std::mutex& hostEngineLock, int longestBlock)
        : processor (processorToRun),
          engineLock (hostEngineLock),
          input (qfn::test::drums (48000.0, 48000)),
          buffer (2, longestBlock),
          thread ([this, longestBlock] { run (longestBlock); })
    {
    }

    ~AudioThread() { stop(); }

    void stop()
    {
        running.store (false);
        if (thread.joinable())
            thread.join();
    }

    std::atomic<int> blocksProcessed { 0 }, blocksSuspended { 0 }, firstNonFiniteBlock { -1 };
    double outputEnergy = 0.0; // read only after stop()

private:
    void run (int longestBlock)
    {
        std::mt19937 random (7u);
        std::uniform_int_distribution<int> blockLength (1, longestBlock);
        juce::MidiBuffer midi;
        int readPosition = 0;

        for (int block = 0; running.load(); ++block)
        {
            const auto length = blockLength (random);
            juce::AudioBuffer<float> hostBlock (buffer.getArrayOfWritePointers(), 2, length);
            for (int n = 0; n < length; ++n, readPosition = (readPosition + 1) % input.getNumSamples())
                for (int ch = 0; ch < 2; ++ch)
                    hostBlock.setSample (ch, n, input.getSample (ch, readPosition));

            {
                const std::lock_guard<std::mutex> engine (engineLock);
                const juce::ScopedLock lock (processor.getCallbackLock());
                if (processor.isSuspended())
                {
                    hostBlock.clear();
                    ++blocksSuspended;
                    std::this_thread::yield(); // a host's callback would wait for its next period
                }
                else
                {
                    processor.processBlock (hostBlock, midi);
                    ++blocksProcessed;
                }
            }

            if (! qfn::test::allFinite (hostBlock))
            {
                auto none = -1;
                firstNonFiniteBlock.compare_exchange_strong (none, block);
            }
            for (int ch = 0; ch < 2; ++ch)
                for (int n = 0; n < length; ++n)
                    if (std::isfinite (hostBlock.getSample (ch, n)))
                        outputEnergy += (double) hostBlock.getSample (ch, n) * hostBlock.getSample (ch, n);
        }
    }

    GainAudioProcessor& processor;
    std::mutex& engineLock;
    const juce::AudioBuffer<float> input;
    juce::AudioBuffer<float> buffer;
    std::atomic<bool> running { true };
    std::thread thread; // last: starts once everything above exists
};
} // namespace

// A host's audio thread runs blocks without pause while a host thread automates random parameters
// (bypass and the SHIFT mode included), saves the state and now and then restores it (a state carries
// an oversampling order), and the message thread loads presets, restores saved states, changes the
// oversampling order and re-prepares at other rates and block sizes with the host's audio stopped.
// Every block must stay finite and the processor must keep producing sound.
TEST (ConcurrentControl, BlocksStayFiniteWhileHostAndUserChangeEverythingAtOnce)
{
    constexpr int longestBlock = 700;
    constexpr auto runTime = std::chrono::milliseconds (600);

    qfn::test::ProcessorHarness harness;
    auto& processor = harness.processor;
    harness.prepare (48000.0, 512);

    auto* presets = processor.presetManager.get();
    ASSERT_NE (presets, nullptr);
    ASSERT_FALSE (presets->getEntries().empty());

    std::vector<juce::MemoryBlock> savedStates (1);
    processor.getStateInformation (savedStates.front());

    std::atomic<bool> automating { true };
    std::atomic<int> automationRounds { 0 };

    std::mutex hostEngineLock;
    AudioThread audio (processor, hostEngineLock, longestBlock);

    std::thread automation ([&]
    {
        const auto& parameters = processor.getParameters();
        std::mt19937 random (11u);
        std::uniform_int_distribution<int> pick (0, parameters.size() - 1);
        std::uniform_real_distribution<float> anywhere (0.0f, 1.0f);
        juce::MemoryBlock saved;

        while (automating.load())
        {
            for (int i = 0; i < 8; ++i)
                parameters[pick (random)]->setValueNotifyingHost (anywhere (random));
            const auto round = automationRounds.fetch_add (1);
            if (round % 16 == 0)
                processor.getStateInformation (saved); // a host saving the project mid-playback
            if (round % 64 == 16)
                processor.setStateInformation (saved.getData(), (int) saved.getSize());
            std::this_thread::sleep_for (std::chrono::microseconds (200));
        }
    });

    // The message thread: the user and the host's own calls.
    std::mt19937 random (5u);
    const int numPresets = (int) presets->getEntries().size();
    constexpr std::array<std::pair<double, int>, 4> setups { { { 48000.0, 512 }, { 44100.0, 128 },
                                                               { 96000.0, 256 }, { 48000.0, 64 } } };
    // The run lasts runTime and at least until every kind of control change has run twice and the
    // other two threads have done some work: on a busy machine they may be scheduled late.
    constexpr int leastControlRounds = 10;
    int controlRounds = 0;
    const auto end = Clock::now() + runTime;
    const auto hung = Clock::now() + std::chrono::milliseconds (qfn::test::hangBoundMs);
    auto keepGoing = [&]
    {
        return Clock::now() < end || controlRounds < leastControlRounds || automationRounds.load() == 0
            || audio.blocksProcessed.load() == 0;
    };
    while (keepGoing() && Clock::now() < hung)
    {
        switch (controlRounds++ % 5)
        {
            case 0:
                presets->selectPreset ((int) (random() % (unsigned) numPresets));
                break;
            case 1:
                processor.setOversamplingOrder ((int) (random() % 3u));
                break;
            case 2:
                if (savedStates.size() < 8)
                    processor.getStateInformation (savedStates.emplace_back());
                break;
            case 3:
            {
                const auto& state = savedStates[random() % savedStates.size()];
                processor.setStateInformation (state.getData(), (int) state.getSize());
                break;
            }
            default:
            {
                // A host stopping its audio, changing the rate and block size and starting again.
                const auto& setup = setups[random() % setups.size()];
                const std::lock_guard<std::mutex> engine (hostEngineLock);
                processor.releaseResources();
                harness.prepare (setup.first, setup.second);
                break;
            }
        }
        qfn::test::pumpMessagesFor (1); // the parameters' timer and posted SHIFT stash switches
    }

    automating.store (false);
    automation.join();
    audio.stop();

    EXPECT_EQ (audio.firstNonFiniteBlock.load(), -1);
    EXPECT_GT (audio.blocksProcessed.load(), 0);
    EXPECT_GT (automationRounds.load(), 0);
    EXPECT_GE (controlRounds, leastControlRounds) << "every kind of control change ran";
    EXPECT_GT (audio.outputEnergy, 0.0);
}
