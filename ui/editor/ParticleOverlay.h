#pragma once

#include "presets/ColourScheme.h"

#include <juce_gui_basics/juce_gui_basics.h>

#include <array>
#include <vector>

namespace qfn
{
/** One glowing streak: it flies outward from the knob, or inward towards it. */
struct ParticleStreak
{
    float angle = 0.0f;     // radians; direction (cos, sin) in screen coordinates, y downward
    float radius = 0.0f;    // distance of the head from the centre, logical units
    float farRadius = 0.0f; // outward streaks die beyond it; inward streaks started there
    float width = 0.0f;     // line width factor, 0.3..1.2
    float speed = 0.0f;     // logical units per second
    bool accent = false;    // drawn in the scheme's fxAccent instead of its primary
};

/** One lightning bolt: a nine-point zigzag along `angle`, fading out over its life. */
struct ParticleBolt
{
    static constexpr int numPoints = 9;

    float angle = 0.0f;  // radians
    float length = 0.0f; // logical units from its first point (radius 60) to its last
    float life = 0.0f;   // seconds
    float age = 0.0f;    // seconds
    std::array<juce::Point<float>, numPoints> points; // offsets from the centre
};

/** What renderParticles draws: the particles (not owned), the centre they fly around (logical
    units), their direction and the intensity 0..1. */
struct ParticleScene
{
    const std::vector<ParticleStreak>& streaks;
    const std::vector<ParticleBolt>& bolts;
    juce::Point<float> centre;
    bool outward = false;
    float intensity = 0.0f;
};

/** The sparks thrown off by the macro knob: streaks and lightning bolts around a centre. Its owner
    sets the centre and the direction and calls step() once per frame; the macro display draws the
    scene with renderParticles(). The component covers the display box, ignores the mouse and paints
    nothing itself. Stepping never allocates (both lists are reserved to their limits).
    Message thread only. */
class ParticleOverlay : public juce::Component
{
public:
    static constexpr size_t maxStreaks = 160;
    static constexpr size_t maxBolts = 24;
    static constexpr float minIntensity = 0.05f;    // below it nothing is emitted or drawn
    static constexpr float boltIntensity = 0.3f;    // bolts only above it
    static constexpr float streakNearRadius = 50.0f; // outward streaks start here, inward ones die inside it
    static constexpr float boltStartRadius = 60.0f;

    /** Random values seeded afresh. */
    ParticleOverlay();

    /** Random values from `seed`: the same particles for the same frames. */
    explicit ParticleOverlay (juce::int64 seed);

    ~ParticleOverlay() override;

    /** The emission centre, in the logical units its owner draws the scene in (the macro display's own). */
    void setCentre (juce::Point<float> newCentre) noexcept { centre = newCentre; }
    juce::Point<float> getCentre() const noexcept { return centre; }

    /** The streak direction; a change removes every particle (streaks in flight would keep the old
        direction otherwise). */
    void setOutward (bool shouldFlyOutward) noexcept;
    bool isOutward() const noexcept { return outward; }

    const std::vector<ParticleStreak>& getStreaks() const noexcept { return streaks; }
    const std::vector<ParticleBolt>& getBolts() const noexcept { return bolts; }

    /** The intensity of the last step, 0..1. */
    float getIntensity() const noexcept { return intensity; }

    /** Seconds until the next streak or bolt try; 0 or less while a full list holds tries back. */
    float secondsToNextStreak() const noexcept { return streakTimer; }
    float secondsToNextBolt() const noexcept { return boltTimer; }

    /** The particles as renderParticles draws them; valid until the next step or clear. */
    ParticleScene getScene() const noexcept { return { streaks, bolts, centre, outward, intensity }; }

    /** Removes every particle; the emission timers keep their values. */
    void clear() noexcept;

    /** A random direction in radians that favours every direction but straight down: up to three
        tries, each accepted with probability 1 from 45 degrees away from straight down, falling as
        0.15 + 0.85 (d / 45 deg)^3 towards it. False, and no particle, after three rejections. */
    bool pickEmissionAngle (float& angle) noexcept;

    /** One frame: emission, motion and removal. `dtSeconds` is the time since the previous frame
        (non-finite or negative counts as 0); `newIntensity` the effect's strength 0..1 (NaN counts
        as 0). The outer radius is 0.7 x the larger side of the component's bounds, which the editor
        sets in logical units. */
    void step (float dtSeconds, float newIntensity) noexcept;

private:
    std::vector<ParticleStreak> streaks;
    std::vector<ParticleBolt> bolts;
    float intensity = 0.0f;   // of the current frame, 0..1
    float streakTimer = 0.0f; // emission accumulators, seconds
    float boltTimer = 0.0f;
    juce::Point<float> centre; // the owner sets it
    bool outward = false;
    juce::Random random;      // every particle's random values

    float nextRandom() noexcept;

    JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR (ParticleOverlay)
};

/** Draws a scene's particles (streaks with their glow first, then bolts with theirs) around its
    centre in the caller's logical coordinates. `innerRadius` is the knob radius the streaks fade
    from (the macro display passes 58). Nothing below the overlay's minimum intensity. */
void renderParticles (juce::Graphics& g, const ParticleScene& scene, const ColourScheme& scheme, float innerRadius);

/** How one streak is drawn: a line from tail to head of the given width and alpha (0..1). */
struct StreakSegment
{
    juce::Point<float> tail, head;
    float width = 0.0f;
    float alpha = 0.0f;
};

StreakSegment makeStreakSegment (const ParticleStreak& streak, juce::Point<float> centre, bool outward, float intensity,
                                 float innerRadius) noexcept;

/** A bolt's alpha: (1 - age / life) x 0.9 x intensity, clamped to 0..1. */
float boltAlpha (const ParticleBolt& bolt, float intensity) noexcept;
} // namespace qfn
