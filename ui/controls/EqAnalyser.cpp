// The EQ display's spectrum analyser: band tables, snapshots of the scope ring, the FFT and the ballistics.

#include "ui/controls/EqAnalyser.h"

#include "processor/ScopeRing.h"

#include <algorithm>
#include <cmath>
#include <cstdint>

namespace qfn
{
namespace
{
// Used whenever the host reports no positive rate, so the band tables can always be built. Because
// effectiveRate never returns 0, the first call to buildBandTables always rebuilds, since
// tableRate starts at 0.
constexpr double fallbackRate = 48000.0;
constexpr double lowestBandHz = 20.0;
constexpr double bandSpanDecades = 3.0;           // log10 (20000 / 20)
constexpr float tiltDbPerOctave = 4.5f;           // pivot at 1 kHz
constexpr float tiltPivotHz = 1000.0f;
constexpr float fallDbPerSecond = 42.0f;
constexpr float attackSeconds = 0.05f;            // time constant of the rise
constexpr float longestStepSeconds = 0.25f;
constexpr float fullScaleMagnitude = 1024.0f;     // |X| of a full-scale sine: N/2 x the Hann mean 0.5
constexpr float powerFloor = 1.0e-20f;            // -200 dB
// Bin 2048 is only ever read as the upper neighbour of an interpolation. Band ranges and centres
// stop at 2047 (lastBandBin).
constexpr int lastBin = EqAnalyser::numBins - 1;  // the bin at half the rate
constexpr int lastBandBin = EqAnalyser::fftSize / 2 - 1;

// A negative step moves nothing. A long gap between frames counts as at most 0.25 s, which is 42 x
// 0.25 = 10.5 dB of fall and an attack fraction of 1 - exp(-5), about 0.993.
float clampedStep (float dtSeconds) noexcept
{
    return juce::jlimit (0.0f, longestStepSeconds, dtSeconds);
}
} // namespace

EqAnalyser::EqAnalyser()
{
    // Symmetric Hann window: w[i] = 0.5 - 0.5 cos (2 pi i / (N - 1)).
    for (int i = 0; i < fftSize; ++i)
        window[(size_t) i] = 0.5f - 0.5f * std::cos ((float) i * 6.2831855f / (float) (fftSize - 1));
    display.fill (floorDb);
}

double EqAnalyser::effectiveRate (double sampleRate) noexcept
{
    return sampleRate > 0.0 ? sampleRate : fallbackRate;
}

void EqAnalyser::buildBandTables (double sampleRate) noexcept
{
    const auto rate = effectiveRate (sampleRate);
    // An exact comparison is enough: the tables depend only on the rate, so polling this every
    // frame costs nothing while the rate stays the same.
    if (rate == tableRate)
        return;
    tableRate = rate;

    const auto binsPerHz = (double) fftSize / rate;
    // Neighbouring bands are 3 / 191 = 0.0157 decades apart. Half of that, 0.00785 decades, gives
    // the ratio from a band's centre to its edge.
    const auto halfBandRatio = std::pow (10.0, bandSpanDecades * 0.5 / (numBands - 1)); // about 1.01825

    for (int i = 0; i < numBands; ++i)
    {
        const auto band = (size_t) i;
        // Band 0 is at 20 Hz and band 191 at 20 kHz. Band 64, for example, is 20 x 10^(64 / 191 x
        // 3), about 202 Hz.
        const auto f = lowestBandHz * std::pow (10.0, ((double) i / (numBands - 1)) * bandSpanDecades);
        bandFreq[band] = (float) f;
        // The tilt at 20 Hz is 4.5 x log2 (0.02), about -25.4 dB, and at 20 kHz it is about +19.4
        // dB.
        bandTiltDb[band] = tiltDbPerOctave * std::log2 ((float) f / tiltPivotHz);

        // x is the centre as a fractional bin. At 48 kHz there are 4096 / 48000 = 0.0853 bins per
        // Hz, so 1 kHz falls at 85.33: centre bin 85, fraction 0.33.
        const auto x = f * binsPerHz;
        if (x >= (double) (fftSize / 2))
        {
            // A centre of -1 makes analyse() skip the band. Low 0 with high -1 makes any loop over
            // its bins empty.
            bandCentre[band] = -1;
            bandLow[band] = 0;
            bandHigh[band] = -1;
            bandFraction[band] = 0.0f;
            continue;
        }

        // Both edges are rounded inward, so a band narrower than one bin gets an empty range. At
        // 48 kHz, 20 Hz spans bins 1.676 to 1.738, giving low 2 and high 1, and only the
        // interpolated centre counts.
        bandLow[band] = std::max ((int) std::ceil (f / halfBandRatio * binsPerHz), 0);
        bandHigh[band] = std::min ((int) std::floor (f * halfBandRatio * binsPerHz), lastBandBin);
        bandCentre[band] = juce::jlimit (0, lastBandBin, (int) std::floor (x));
        bandFraction[band] = (float) juce::jlimit (0.0, 1.0, x - std::floor (x));
    }
}

void EqAnalyser::reset() noexcept
{
    display.fill (floorDb);
    analysed = false;
}

bool EqAnalyser::applyOffset (float offsetDb) noexcept
{
    if (offsetDb == dryOffsetDb)
        return false;

    const auto change = offsetDb - dryOffsetDb;
    dryOffsetDb = offsetDb;

    // Only a fall is applied at once. The linear fall alone would lag by the whole change, for
    // example 6 dB at 42 dB/s is 0.14 s. A rise reaches the display through targetDb and the
    // attack.
    if (change < 0.0f)
        for (auto& level : display)
            level = std::max (level + change, floorDb);

    return true;
}

bool EqAnalyser::takeSnapshot (const ScopeRing& ring) noexcept
{
    const auto count = ring.getWriteCount();
    if (count < (std::uint32_t) fftSize)
        return false;

    // Oldest first: ring indices count - 4096 .. count - 1 (getSample masks them into the ring).
    const auto oldest = count - (std::uint32_t) fftSize;
    for (int n = 0; n < fftSize; ++n)
        fftData[(size_t) n] = ring.getSample (oldest + (std::uint32_t) n);

    // Unsigned distance: a ring cleared during the copy (counter back near 0) reads as a huge advance.
    const auto advanced = ring.getWriteCount() - count;
    return advanced < (std::uint32_t) fftSize;
}

void EqAnalyser::analyse() noexcept
{
    analysed = true;

    for (int n = 0; n < fftSize; ++n)
        fftData[(size_t) n] *= window[(size_t) n];
    // The in-place transform needs 2 x 4096 floats with the real input in the first half. The rest
    // still holds the last frame's magnitudes, so it is zeroed each time.
    std::fill (fftData.begin() + fftSize, fftData.end(), 0.0f);

    fft.performFrequencyOnlyForwardTransform (fftData.data(), true); // magnitudes of bins 0 .. 2048

    for (int i = 0; i < numBands; ++i)
    {
        const auto band = (size_t) i;
        auto value = 0.0f;
        if (const auto c = bandCentre[band]; c >= 0)
        {
            const auto next = std::min (c + 1, lastBin);
            // The centre is linearly interpolated between its two bins. For 1 kHz at 48 kHz that
            // is 0.67 of bin 85 plus 0.33 of bin 86.
            value = fftData[(size_t) c] + (fftData[(size_t) next] - fftData[(size_t) c]) * bandFraction[band];

            // The peak bin inside the band wins over the interpolated centre (narrow tones stay visible).
            for (int bin = bandLow[band]; bin <= bandHigh[band]; ++bin)
                value = std::max (value, fftData[(size_t) bin]);
        }

        // Magnitudes are scaled so that a full-scale sine gives power 1, which is 0 dB before tilt
        // and offset.
        const auto relative = value / fullScaleMagnitude;
        bandPower[band] = relative * relative;
    }

    // The smoothing reads from this unsmoothed copy. Working in place would feed each band's
    // already smoothed value into the next band.
    const auto raw = bandPower;
    for (int i = 0; i < numBands; ++i)
    {
        // At either end the band stands in for its missing neighbour. Band 0 thus gets 3/4 of
        // itself plus 1/4 of band 1.
        const auto below = raw[(size_t) std::max (i - 1, 0)];
        const auto above = raw[(size_t) std::min (i + 1, numBands - 1)];
        // A band above half the rate has no bins: its neighbours' power must not leak into it.
        bandPower[(size_t) i] = bandCentre[(size_t) i] < 0 ? 0.0f : (below + 2.0f * raw[(size_t) i] + above) * 0.25f;
    }
}

bool EqAnalyser::applyBallistics (float dtSeconds) noexcept
{
    const auto dt = clampedStep (dtSeconds);
    const auto fall = fallDbPerSecond * dt;
    // At 60 frames per second (dt 0.0167 s), a level falls by at most 0.70 dB and rises by 28 % of
    // its gap to the target.
    const auto attack = 1.0f - std::exp (-dt / attackSeconds);

    auto moved = false;
    for (int i = 0; i < numBands; ++i)
    {
        const auto band = (size_t) i;
        const auto target = targetDb (i);
        auto& level = display[band];
        const auto before = level;
        // A rise is exponential and never overshoots. A fall is linear and stops at the target
        // instead of passing it.
        level = target > level ? level + (target - level) * attack : std::max (level - fall, target);
        moved = moved || std::abs (level - before) > movedDb;
    }
    return moved;
}

float EqAnalyser::targetDb (int band) const noexcept
{
    const auto b = (size_t) band;
    // The power floor keeps log10 finite for silent bands and for bands above half the rate (power
    // 0). That gives -200 dB, which the limit then raises to -84.
    return juce::jlimit (floorDb, ceilingDb, 10.0f * std::log10 (std::max (bandPower[b], powerFloor)) + bandTiltDb[b] + dryOffsetDb);
}

void EqAnalyser::showLevels (float levelDb) noexcept
{
    display.fill (juce::jlimit (floorDb, ceilingDb, levelDb));
}

bool EqAnalyser::decay (float dtSeconds) noexcept
{
    const auto fall = fallDbPerSecond * clampedStep (dtSeconds);

    auto moved = false;
    for (auto& level : display)
    {
        // Levels already at the floor are skipped, so a fully decayed display reports no movement
        // and asks for no repaint.
        if (level <= floorDb)
            continue;
        const auto before = level;
        level = std::max (level - fall, floorDb);
        moved = moved || std::abs (level - before) > movedDb;
    }
    return moved;
}

bool EqAnalyser::feed (ScopeRing& ring, int tap, double sampleRate, float offsetDb, float dtSeconds) noexcept
{
    const auto offsetChanged = applyOffset (offsetDb);

    const auto tapChanged = ring.getSelectedTap() != tap;
    if (tapChanged)
        ring.setSelectedTap (tap);
    // This is cheap every frame: the rebuild only happens when the effective rate changes.
    buildBandTables (sampleRate);

    bool moved;
    // When the tap changed, takeSnapshot is not called at all.
    if (! tapChanged && takeSnapshot (ring))
    {
        analyse();
        moved = applyBallistics (dtSeconds);
    }
    else
    {
        moved = decay (dtSeconds);
    }

    // An offset change alone still reports true, so the caller repaints even when no band moved
    // more than 0.25 dB.
    return moved || offsetChanged;
}

bool EqAnalyser::stop (ScopeRing& ring) noexcept
{
    if (ring.getSelectedTap() != ScopeRing::none)
        ring.setSelectedTap (ScopeRing::none);

    // Without data there is nothing to clear, so the stopped state stops asking for repaints after
    // its first frame.
    if (! analysed)
        return false;

    reset();
    return true;
}
} // namespace qfn
