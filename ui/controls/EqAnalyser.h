#pragma once

#include <juce_dsp/juce_dsp.h>

#include <array>

namespace qfn
{
class ScopeRing;

/** The spectrum analyser behind the EQ display: 192 log-spaced bands from 20 Hz to 20 kHz of a
    4096-point FFT of the newest 4096 scope samples, tilted by +4.5 dB per octave around 1 kHz, with a
    fast rise (50 ms time constant) and a linear fall of 42 dB/s, shown over -84..+6 dB.

    EqCurve owns one and calls feed() once per editor frame (or stop()); feed selects the tap,
    takes a snapshot, analyses it and applies the ballistics, or decays when there was no usable
    snapshot. The steps are public too, for tests. Message thread only. */
class EqAnalyser
{
public:
    static constexpr int fftOrder = 12;
    static constexpr int fftSize = 1 << fftOrder;    // 4096 points
    static constexpr int numBins = fftSize / 2 + 1;  // 0 .. 2048
    static constexpr int numBands = 192;
    static constexpr float floorDb = -84.0f;
    static constexpr float ceilingDb = 6.0f;
    static constexpr float movedDb = 0.25f;          // a band moving less than this does not repaint

    EqAnalyser();

    /** The effective table rate for `sampleRate`: the rate itself when above 0, else 48000 Hz. */
    static double effectiveRate (double sampleRate) noexcept;

    /** Rebuilds the band tables for the effective rate of `sampleRate` when it differs from
        `tableRate`. */
    void buildBandTables (double sampleRate) noexcept;

    /** Every displayed level to -84 dB and no data. */
    void reset() noexcept;

    /** Applies a new DRY level offset (dB): a falling offset lowers every displayed level by the
        difference at once (not below -84); a rising one is left to the ballistics. Returns true when
        the offset changed (NaN counts as a change). */
    bool applyOffset (float offsetDb) noexcept;

    /** Copies the newest 4096 samples of the ring, oldest first, into fftData. False when the ring
        holds fewer than 4096 samples, or when 4096 or more samples arrived while copying (the writer
        may have overwritten part of the copy; a ring cleared meanwhile counts the same). */
    bool takeSnapshot (const ScopeRing& ring) noexcept;

    /** Windows the snapshot, transforms it and reduces the magnitudes to band powers, smoothed across
        neighbouring bands with weights 1/4, 1/2, 1/4. Bands above half the rate (no bins) stay at
        power 0. Sets hasData. */
    void analyse() noexcept;

    /** Moves every displayed level toward its band's target: up by the attack fraction
        1 - exp(-dt / 0.05), down by at most 42 dB/s. dt in seconds, limited to 0..0.25. Returns true
        when some band moved by more than 0.25 dB. */
    bool applyBallistics (float dtSeconds) noexcept;

    /** Without a snapshot: every level above -84 dB falls by 42 dB/s. Returns true when some band
        moved by more than 0.25 dB. */
    bool decay (float dtSeconds) noexcept;

    /** One editor frame of the feed from `ring`: applies the DRY level offset, selects `tap` on the
        ring, then analyses a complete new snapshot with the ballistics, or else decays. The frame
        that changes the tap only decays: what the ring holds then belongs to the old tap. dt in
        seconds. True when the display changed. */
    bool feed (ScopeRing& ring, int tap, double sampleRate, float offsetDb, float dtSeconds) noexcept;

    /** Turns the ring's recording off and clears a display that holds data. True when it cleared
        one. */
    bool stop (ScopeRing& ring) noexcept;

    //==============================================================================
    /** The displayed levels, dB, floorDb..ceilingDb, band 0 (20 Hz) first. */
    const std::array<float, numBands>& levels() const noexcept { return display; }

    /** Shows `levelDb` in every band at once (limited to floorDb..ceilingDb), as a starting point for
        the ballistics. */
    void showLevels (float levelDb) noexcept;

    /** True when a snapshot was analysed since the last reset. */
    bool hasData() const noexcept { return analysed; }

    /** The level band `band` moves toward: its power in the last analysis in dB, plus its tilt and
        the DRY offset, limited to floorDb..ceilingDb. */
    float targetDb (int band) const noexcept;

    /** Band tables: centre frequency (Hz), tilt (dB), the first and last FFT bins it covers (last -1
        above half the rate), the bin at or below its centre (-1 above half the rate) and the centre's
        position between that bin and the next. */
    float bandFrequency (int band) const noexcept { return bandFreq[(size_t) band]; }
    float bandTilt (int band) const noexcept { return bandTiltDb[(size_t) band]; }
    int bandFirstBin (int band) const noexcept { return bandLow[(size_t) band]; }
    int bandLastBin (int band) const noexcept { return bandHigh[(size_t) band]; }
    int bandCentreBin (int band) const noexcept { return bandCentre[(size_t) band]; }
    float bandCentreFraction (int band) const noexcept { return bandFraction[(size_t) band]; }

    /** The power of a band in the last analysis (a full-scale sine = 1). */
    float bandPowerOf (int band) const noexcept { return bandPower[(size_t) band]; }

    /** The rate the band tables were built for; 0 before the first build. */
    double getTableRate() const noexcept { return tableRate; }

    /** Sample n of the last snapshot (before analyse() windows it). */
    float snapshotSample (int n) const noexcept { return fftData[(size_t) n]; }

    /** The DRY level offset last applied, dB. */
    float getOffsetDb() const noexcept { return dryOffsetDb; }

private:
    juce::dsp::FFT fft { fftOrder };
    std::array<float, 2 * fftSize> fftData {};  // windowed samples then zeros; afterwards bin magnitudes
    std::array<float, fftSize> window {};       // symmetric Hann, zero at both ends
    std::array<float, numBands> bandPower {};   // power of each band in the last snapshot (full-scale sine = 1)
    std::array<float, numBands> bandFreq {};    // centre frequency, Hz
    std::array<float, numBands> bandTiltDb {};  // level added to each band, dB
    std::array<int, numBands> bandLow {};       // first FFT bin of the band
    std::array<int, numBands> bandHigh {};      // last FFT bin (-1 above half the rate)
    std::array<int, numBands> bandCentre {};    // bin at or below the centre (-1 above half the rate)
    std::array<float, numBands> bandFraction {}; // centre position between bandCentre and the next bin
    double tableRate = 0.0;                     // rate the tables were built for; 0 = never
    std::array<float, numBands> display {};     // displayed level, dB, -84..+6
    float dryOffsetDb = 0.0f;                   // DRY level offset last applied, dB
    bool analysed = false;                      // a snapshot was analysed since the last reset
};
} // namespace qfn
