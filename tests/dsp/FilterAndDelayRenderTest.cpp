/*
 * Renders each named case over half a second of the same seeded stereo noise, feeding it in
 * 160-sample slices and changing the settings once partway through. Each channel is then reduced
 * to a few figures. The modules driven by a parameter tree go through renderModule and a
 * ModuleHarness, while the filter bank, bells and side EQ get their settings as arguments on every
 * process call. The test looks each case up in the recorded table by name and compares its figures
 * within a tolerance scaled by the recorded RMS. Alternatively, it prints a fresh table when the
 * environment variable is set.
 */
#include <gtest/gtest.h>

#include "chains/SideEq.h"
#include "dsp/ChorusEnsemble.h"
#include "dsp/Delay.h"
#include "dsp/EQEight.h"
#include "dsp/PhaserFlanger.h"
#include "processor/BellEq.h"
#include "processor/FilterBank.h"
#include "support/ModuleHarness.h"
#include "support/Signals.h"

#include <array>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <functional>
#include <string>
#include <utility>
#include <vector>

using qfn::BellBand;
using qfn::BellEq;
using qfn::FilterBank;
using qfn::SideEq;
using qfn::sideEqPrepare;
using qfn::sideEqProcess;

// Renders of the filter and delay modules on seeded noise, summarised by a few figures per channel
// and compared with figures recorded from the plain per-sample implementations. Any rework of their
// inner loops has to keep these figures; a change of sound shows up here by name.
//
// Regenerate (only when a change of sound is intended): KNUB_PRINT_RENDER_FIGURES=1 ./KnubTests
// --gtest_filter='FilterAndDelayRender*' prints the table in the form used below.

namespace
{
// Passed to every module's prepare; the recorded figures hold only at this rate.
constexpr double renderFs = 48000.0;
constexpr int renderLength = 24000; // half a second
constexpr int changeAt = 9000;      // the settings move here, so every ramp runs inside the render
// With these numbers the first half runs as 56 slices of 160 and one of 40 (0 .. 9000), and the
// second as 93 of 160 and one of 120 (9000 .. 24000).
constexpr int chunk = 160;          // not a power of two: ramps end in the middle of blocks

// Figures of one channel: its energy, a sum weighted by a saw of period 13 (moves when the timing
// does), and four samples.
struct Figures
{
    // energy is the sum of squares; weighted is the sum of each sample times (n % 13 - 6), a
    // weight from -6 to 6.
    double energy, weighted;
    float samples[4];
};

// These are samples 6003, 12001, 18005 and 23999. The last is the final sample, and only the first
// lies before changeAt.
constexpr int sampledAt[4] = { renderLength / 4 + 3, renderLength / 2 + 1, 3 * renderLength / 4 + 5, renderLength - 1 };

// Recorded figures may differ from a render by float rounding only: 1e-5 relative to the channel's
// RMS, about 0.0001 dB, far below anything audible. The modulated delays take their LFO sines and
// their saturation from the fast approximations (within about 2e-7 of the library's), whose tiny
// differences move a modulated read position and so compound over a feedback loop: 1e-4 of the
// RMS there (-70 dB).
constexpr double relativeTolerance = 1.0e-5;
// Thirty times relativeTolerance; toleranceFor picks it by the case's name.
constexpr double approximatedRelativeTolerance = 3.0e-4;

double toleranceFor (const std::string& caseName)
{
    // rfind (prefix, 0) == 0 is a prefix test, so "DelayPlainEcho" and "FlangerAndDoubler" get
    // 3e-4 and "EqMidSide" gets 1e-5.
    const auto usesFastMaths = caseName.rfind ("Delay", 0) == 0 || caseName.rfind ("Chorus", 0) == 0
                            || caseName.rfind ("Phaser", 0) == 0 || caseName.rfind ("Flanger", 0) == 0;
    return usesFastMaths ? approximatedRelativeTolerance : relativeTolerance;
}

// Reads sampledAt indices up to 23999, so the buffer must be at least renderLength samples long.
Figures figuresOf (const juce::AudioBuffer<float>& buffer, int channel)
{
    Figures f { 0.0, 0.0, {} };
    const auto* x = buffer.getReadPointer (channel);
    for (int n = 0; n < buffer.getNumSamples(); ++n)
    {
        // Accumulated in double, so the sum over 24000 samples adds no rounding of its own beyond
        // that of the float samples.
        f.energy += (double) x[n] * x[n];
        // Weights repeat every 13 samples. A signal shifted in time by a few samples keeps its
        // energy but moves this sum.
        f.weighted += (double) x[n] * (double) (n % 13 - 6);
    }
    for (int i = 0; i < 4; ++i)
        f.samples[i] = x[sampledAt[i]];
    return f;
}

using Render = std::function<juce::AudioBuffer<float>()>;

// Runs process over [start, end) in slices of at most chunk samples. The last slice is shortened
// by std::min so it never reaches past end.
template <typename Process>
void renderInChunks (juce::AudioBuffer<float>& buffer, int start, int end, Process&& process)
{
    for (int n = start; n < end; n += chunk)
    {
        // This AudioBuffer constructor refers to the existing channel data from offset n without
        // copying, so the module writes its output in place into buffer.
        juce::AudioBuffer<float> slice (buffer.getArrayOfWritePointers(), buffer.getNumChannels(), n, std::min (chunk, end - n));
        process (slice);
    }
}

/** A module with a parameter tree: settings before the render and at changeAt, in plain values. */
template <typename Module>
juce::AudioBuffer<float> renderModule (const qfn::test::ModuleHarness::LayoutFunction& layout,
                                       const std::function<void (Module&, juce::AudioProcessorValueTreeState&)>& bind,
                                       std::vector<std::pair<const char*, float>> before,
                                       std::vector<std::pair<const char*, float>> after,
                                       const std::function<void (Module&)>& configure = {})
{
    // The harness owns the parameter state. The module is bound to it and configured before any
    // setting is made, and the before settings are applied ahead of prepare.
    qfn::test::ModuleHarness harness { layout };
    Module module;
    bind (module, harness.getState());
    if (configure)
        configure (module);
    // A false result from set fails the expectation and names the id, so a misspelt parameter does
    // not pass silently.
    for (const auto& [id, value] : before)
        EXPECT_TRUE (harness.set (id, value)) << id;
    module.prepare ({ renderFs, 512, 2 });

    // Every render starts from this noise: 2 channels, seed 7, level 0.5, matching the recorded
    // table.
    auto buffer = qfn::test::noise (renderLength, 2, 7, 0.5f);
    // Captures the module by reference, so its state carries from the first half into the second
    // across the settings change.
    const auto process = [&module] (juce::AudioBuffer<float>& slice) { module.process (slice); };
    renderInChunks (buffer, 0, changeAt, process);
    for (const auto& [id, value] : after)
        EXPECT_TRUE (harness.set (id, value)) << id;
    renderInChunks (buffer, changeAt, renderLength, process);
    return buffer;
}
using Settings = std::vector<std::pair<const char*, float>>;

juce::AudioBuffer<float> renderEq (Settings before, Settings after)
{
    // The empty prefix leaves the parameter ids bare, which is why the settings below use names
    // such as "band1_on".
    return renderModule<qfn::dsp::EQEight> ([] (auto& l) { qfn::dsp::addEQEightParameters (l, ""); },
                                            [] (auto& m, auto& s) { qfn::dsp::bindEQEight (m, s, ""); },
                                            std::move (before), std::move (after));
}

juce::AudioBuffer<float> renderDelay (Settings before, Settings after)
{
    return renderModule<qfn::dsp::Delay> ([] (auto& l) { qfn::dsp::addDelayParameters (l, ""); },
                                          [] (auto& m, auto& s) { qfn::dsp::bindDelay (m, s, ""); },
                                          std::move (before), std::move (after));
}

juce::AudioBuffer<float> renderChorus (Settings before, Settings after, bool oversampled)
{
    // configure sets oversamplingEnabled after binding and before prepare; only
    // "EnsembleOversampled" passes true.
    return renderModule<qfn::dsp::ChorusEnsemble> ([] (auto& l) { qfn::dsp::addChorusEnsembleParameters (l, ""); },
                                                   [] (auto& m, auto& s) { qfn::dsp::bindChorusEnsemble (m, s, ""); },
                                                   std::move (before), std::move (after),
                                                   [oversampled] (auto& m) { m.oversamplingEnabled = oversampled; });
}

juce::AudioBuffer<float> renderPhaser (Settings before, Settings after)
{
    return renderModule<qfn::dsp::PhaserFlanger> ([] (auto& l) { qfn::dsp::addPhaserFlangerParameters (l, ""); },
                                                  [] (auto& m, auto& s) { qfn::dsp::bindPhaserFlanger (m, s, ""); },
                                                  std::move (before), std::move (after));
}

// Holds the filter bank's process arguments in the order process takes them: both cutoffs, both
// slopes, then resonance and shelf gain for the high pass and then the low pass.
struct EdgeSettings
{
    float highPassHz, lowPassHz;
    int highPassSlope, lowPassSlope;
    float highPassResonance, highPassShelfDb, lowPassResonance, lowPassShelfDb;
};

juce::AudioBuffer<float> renderFilterBank (EdgeSettings before, EdgeSettings after)
{
    FilterBank bank;
    bank.prepare (renderFs);
    auto buffer = qfn::test::noise (renderLength, 2, 7, 0.5f);
    // Returns a slice processor that copies e, so each half keeps its own settings, and refers to
    // the one bank, so its filter state runs on across changeAt.
    const auto run = [&bank] (const EdgeSettings& e)
    {
        return [&bank, e] (juce::AudioBuffer<float>& slice)
        {
            bank.process (slice, e.highPassHz, e.lowPassHz, e.highPassSlope, e.lowPassSlope, e.highPassResonance,
                          e.highPassShelfDb, e.lowPassResonance, e.lowPassShelfDb);
        };
    };
    renderInChunks (buffer, 0, changeAt, run (before));
    renderInChunks (buffer, changeAt, renderLength, run (after));
    return buffer;
}

juce::AudioBuffer<float> renderBells (BellBand before1, BellBand before2, BellBand after1, BellBand after2)
{
    BellEq bells;
    bells.prepare (renderFs);
    auto buffer = qfn::test::noise (renderLength, 2, 7, 0.5f);
    // The two bands are passed on every slice rather than stored, so the change at changeAt takes
    // effect from the first slice of the second half.
    renderInChunks (buffer, 0, changeAt, [&] (auto& slice) { bells.process (slice, before1, before2); });
    renderInChunks (buffer, changeAt, renderLength, [&] (auto& slice) { bells.process (slice, after1, after2); });
    return buffer;
}

juce::AudioBuffer<float> renderSideEq (std::array<float, 4> before, std::array<float, 4> after)
{
    SideEq side;
    sideEqPrepare (side, renderFs, 256);
    auto buffer = qfn::test::noise (renderLength, 2, 7, 0.5f);
    // The four array entries go to sideEqProcess in order, for every slice of their half.
    renderInChunks (buffer, 0, changeAt, [&] (auto& slice) { sideEqProcess (side, slice, before[0], before[1], before[2], before[3]); });
    renderInChunks (buffer, changeAt, renderLength, [&] (auto& slice) { sideEqProcess (side, slice, after[0], after[1], after[2], after[3]); });
    return buffer;
}

struct RenderCase
{
    const char* name;
    Render render;
};

// Built once on first call. Each render is a lambda, so nothing is rendered until the test calls
// it.
const std::vector<RenderCase>& renderCases()
{
    static const std::vector<RenderCase> cases {
        { "EqStereoEveryType", []
          {
              // Band types 1 to 7 and 0 each appear once across the eight bands. The second list
              // only moves some of them and turns adaptiveQ off.
              return renderEq ({ { "band1_on", 1 }, { "band1_type", 1 }, { "band1_freq", 60 },
                                 { "band2_on", 1 }, { "band2_type", 2 }, { "band2_freq", 200 }, { "band2_gain", 4 },
                                 { "band3_on", 1 }, { "band3_type", 3 }, { "band3_freq", 900 }, { "band3_gain", -6 }, { "band3_q", 2 },
                                 { "band4_on", 1 }, { "band4_type", 4 }, { "band4_freq", 3000 }, { "band4_q", 4 },
                                 { "band5_on", 1 }, { "band5_type", 5 }, { "band5_freq", 7000 }, { "band5_gain", 3 },
                                 { "band6_on", 1 }, { "band6_type", 6 }, { "band6_freq", 14000 },
                                 { "band7_on", 1 }, { "band7_type", 7 }, { "band7_freq", 17000 },
                                 { "band8_on", 1 }, { "band8_type", 0 }, { "band8_freq", 30 }, { "outGain", -2 } },
                               { { "band1_freq", 110 }, { "band3_gain", 8 }, { "band3_freq", 1300 }, { "band5_type", 3 },
                                 { "band6_freq", 9000 }, { "outGain", 3 }, { "adaptiveQ", 0 } });
          } },
        { "EqMidSide", []
          {
              return renderEq ({ { "mode", 1 }, { "band1_on", 1 }, { "band1_type", 0 }, { "band1_freq", 150 },
                                 { "band2_on", 1 }, { "band2_type", 3 }, { "band2_freq", 2500 }, { "band2_gain", 9 },
                                 { "band3_on", 1 }, { "band3_type", 7 }, { "band3_freq", 11000 } },
                               { { "band2_gain", -9 }, { "band1_type", 1 }, { "band4_on", 1 }, { "band4_type", 5 },
                                 { "band4_gain", -5 } });
          } },
        { "DelayModulatedFilteredPingPong", []
          {
              // In the second half the left time drops from 37 to 12, the LFO shape and filter
              // move, and ping-pong turns off while feedback keeps sounding.
              return renderDelay ({ { "stereoLink", 0 }, { "timeL", 37 }, { "timeR", 61.5f }, { "feedback", 55 },
                                    { "pingPong", 1 }, { "filterOn", 1 }, { "filterFreq", 1800 }, { "filterWidth", 1.5f },
                                    { "lfoRate", 3.3f }, { "lfoShape", 0 }, { "lfoDelayAmt", 40 }, { "lfoFiltAmt", 60 },
                                    { "dryWet", 60 } },
                                  { { "timeL", 12 }, { "lfoShape", 1 }, { "filterFreq", 600 }, { "pingPong", 0 } });
          } },
        { "DelayPlainEcho", []
          {
              // Only three settings are made here; everything else runs at the parameter defaults.
              return renderDelay ({ { "timeL", 3.7f }, { "feedback", 80 }, { "dryWet", 100 } },
                                  { { "timeL", 150 }, { "lfoDelayAmt", 20 }, { "lfoRate", 7 } });
          } },
        { "ChorusTwoTapsFeedbackHighPassWarmth", []
          {
              return renderChorus ({ { "mode", 0 }, { "rate", 1.7f }, { "amount", 80 }, { "hpEnable", 1 }, { "hpFreq", 300 },
                                     { "warmth", 40 }, { "dryWet", 70 }, { "width", 150 }, { "feedback", 60 },
                                     { "delayAuto", 0 }, { "delayMs", 9 }, { "tapCount", 1 } },
                                   { { "fbInvert", 1 }, { "hpFreq", 900 }, { "delayAuto", 1 } }, false);
          } },
        { "EnsembleOversampled", []
          {
              return renderChorus ({ { "mode", 1 }, { "rate", 0.8f }, { "amount", 100 }, { "dryWet", 50 }, { "width", 100 } },
                                   { { "amount", 30 }, { "rate", 5 } }, true);
          } },
        { "Vibrato", []
          {
              return renderChorus ({ { "mode", 2 }, { "rate", 6 }, { "amount", 70 }, { "offsetDeg", 90 }, { "shape", 0 } },
                                   { { "shape", 100 }, { "offsetDeg", 30 } }, false);
          } },
        { "PhaserFirstOrderSwept", []
          {
              return renderPhaser ({ { "mode", 0 }, { "amount", 70 }, { "modFreq", 0.9f }, { "modPhaseDeg", 90 },
                                     { "centerFreq", 700 }, { "spread", 60 }, { "notches", 5 }, { "feedback", 40 },
                                     { "warmth", 30 }, { "dryWet", 80 }, { "stageOrder", 0 } },
                                   { { "notches", 3 }, { "amount", 0 }, { "safeBassFreq", 150 } });
          } },
        { "PhaserSecondOrderSwept", []
          {
              return renderPhaser ({ { "mode", 0 }, { "amount", 50 }, { "modFreq", 2.5f }, { "centerFreq", 1200 },
                                     { "spread", 40 }, { "notches", 4 }, { "feedback", 30 }, { "stageOrder", 1 },
                                     { "stageQ", 2.2f }, { "dryWet", 100 } },
                                   { { "amount", 0 }, { "stageQ", 0.9f }, { "invertWet", 1 } });
          } },
        { "FlangerAndDoubler", []
          {
              return renderPhaser ({ { "mode", 1 }, { "amount", 90 }, { "modFreq", 1.3f }, { "flangerTime", 3.1f },
                                     { "feedback", 70 }, { "warmth", 20 }, { "dryWet", 60 } },
                                   { { "mode", 2 }, { "doublerTime", 45 }, { "safeBassFreq", 90 } });
          } },
        { "FilterBankCascades", []
          {
              // The slopes change from 48 and 24 to 24 and 12 at changeAt, together with both
              // cutoffs and resonances.
              return renderFilterBank ({ 140.0f, 9000.0f, FilterBank::slope48, FilterBank::slope24, 1.3f, 0.0f, 0.9f, 0.0f },
                                       { 220.0f, 5000.0f, FilterBank::slope24, FilterBank::slope12, 0.7f, 0.0f, 2.0f, 0.0f });
          } },
        { "FilterBankShelves", []
          {
              // Both shelves keep their frequencies, and at changeAt the high side switches from a
              // shelf to slope12 while the low shelf gain swings from 4.5 to -8 dB.
              return renderFilterBank ({ 300.0f, 4000.0f, FilterBank::slopeShelf, FilterBank::slopeShelf, 1.0f, -6.0f, 1.0f, 4.5f },
                                       { 300.0f, 4000.0f, FilterBank::slope12, FilterBank::slopeShelf, 1.0f, -6.0f, 1.0f, -8.0f });
          } },
        { "BellsAndNotch", []
          {
              return renderBells ({ 400.0f, 5.0f, 1.2f }, { 3500.0f, -18.0f, 3.0f },
                                  { 700.0f, -4.0f, 0.6f }, { 3500.0f, 6.0f, 3.0f });
          } },
        { "SideEq", []
          {
              return renderSideEq ({ 250.0f, 6.0f, -3.0f, 2.0f }, { 600.0f, -4.0f, 0.0f, 5.0f });
          } },
    };
    return cases;
}

// name must equal a RenderCase name exactly; the test finds the row by string comparison.
struct RecordedFigures
{
    const char* name;
    Figures channels[2];
};

// Recorded from the per-sample implementations (48 kHz, noise seed 7 at 0.5).
const RecordedFigures recordedFigures[] = {
#include "FilterAndDelayRenderFigures.inc"
};

// Prints one row in the form of the included table. %.17g on the doubles and %.9g on the floats
// are enough digits to read back the same values, and the f suffix keeps each sample a float
// literal.
void printFigures (const char* name, const juce::AudioBuffer<float>& buffer)
{
    std::printf ("    { \"%s\", {", name);
    for (int ch = 0; ch < 2; ++ch)
    {
        const auto f = figuresOf (buffer, ch);
        std::printf (" { %.17g, %.17g, { %.9gf, %.9gf, %.9gf, %.9gf } }%s", f.energy, f.weighted, f.samples[0], f.samples[1],
                     f.samples[2], f.samples[3], ch == 0 ? "," : "");
    }
    std::printf (" } },\n");
}
} // namespace

TEST (FilterAndDelayRender, FiguresMatchTheRecordedRenders)
{
    // Any value of the variable, even an empty one, switches the run to printing.
    const auto printing = std::getenv ("KNUB_PRINT_RENDER_FIGURES") != nullptr;

    for (const auto& c : renderCases())
    {
        const auto buffer = c.render();
        // Checked before printing, so a render with a NaN or infinity never reaches the table.
        ASSERT_TRUE (qfn::test::allFinite (buffer)) << c.name;

        if (printing)
        {
            printFigures (c.name, buffer);
            // While printing, nothing is compared, so a regeneration run passes whatever the
            // figures are.
            continue;
        }

        // A linear search in which a later row with the same name replaces an earlier one.
        const RecordedFigures* recorded = nullptr;
        for (const auto& r : recordedFigures)
            if (std::string (r.name) == c.name)
                recorded = &r;
        ASSERT_NE (recorded, nullptr) << c.name << " has no recorded figures";

        for (int ch = 0; ch < 2; ++ch)
        {
            const auto actual = figuresOf (buffer, ch);
            const auto& expected = recorded->channels[ch];
            // For example, a recorded energy of 1500 gives sqrt (1500 / 24000) = 0.25.
            const auto rms = std::sqrt (expected.energy / renderLength);
            const auto tolerance = toleranceFor (c.name);
            // Energy goes with the square of the level, so a relative error e in amplitude shows
            // as about 2e in energy, hence the factor 2.
            EXPECT_NEAR (actual.energy, expected.energy, 2.0 * tolerance * expected.energy) << c.name << " channel " << ch;
            // Each sample may be off by tolerance times rms and carries a weight of at most 6.
            // Errors that do not line up grow with sqrt (24000), about 155, so at tolerance 1e-5
            // and rms 0.25 the bound is about 0.0023.
            EXPECT_NEAR (actual.weighted, expected.weighted, tolerance * rms * 6.0 * std::sqrt ((double) renderLength)) << c.name << " channel " << ch;
            for (int i = 0; i < 4; ++i)
                EXPECT_NEAR (actual.samples[i], expected.samples[i], tolerance * rms) << c.name << " channel " << ch << " sample " << sampledAt[i];
        }
    }
}
