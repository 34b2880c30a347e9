// The macro knob's sparks: emitting, moving and retiring streaks and bolts, and drawing them.

#include "ui/editor/ParticleOverlay.h"

#include "ui/controls/DrawingRoutines.h"

#include <cmath>

namespace
{
constexpr float twoPi = juce::MathConstants<float>::twoPi;
constexpr float halfPi = juce::MathConstants<float>::halfPi;
constexpr float quarterPi = juce::MathConstants<float>::pi / 4.0f;

constexpr float maxRandom = 0.9999999f;   // random draws stay strictly below 1
constexpr int angleTries = 3;
constexpr float downwardDensity = 0.15f;  // emission density straight down, relative to elsewhere

constexpr float outerRadiusRatio = 0.7f;  // of the overlay's larger side
constexpr float boltLife = 0.15f;         // seconds
constexpr float boltJitter = 12.0f;       // sideways spread of a bolt's middle, peak to peak

// Streak drawing: tail lengths and glow in logical units
constexpr float floorInset = 3.5f;        // streaks fade from just inside the knob's rim
constexpr float tailBase = 20.0f;
constexpr float tailPerIntensity = 40.0f;
constexpr float shadowScale = 0.33f;      // glows are blurred at a third of the resolution
constexpr float boltStrokeWidth = 1.6f;

/** A NaN frame time would stop both timers for good and a negative one run them backwards: either
    counts as no time. */
float sanitisedSeconds (float dt) noexcept
{
    return std::isfinite (dt) ? std::max (dt, 0.0f) : 0.0f;
}

/** Swap-with-last removal: order is not kept, and nothing shifts. */
template <typename T, typename IsDead>
void removeDead (std::vector<T>& items, IsDead isDead)
{
    for (size_t i = 0; i < items.size();)
    {
        if (isDead (items[i]))
        {
            items[i] = items.back();
            items.pop_back(); // the moved item is examined next, at the same index
        }
        else
        {
            ++i;
        }
    }
}

juce::Path strokeOutline (const juce::Path& path, float width)
{
    juce::Path outline;
    juce::PathStrokeType (width, juce::PathStrokeType::curved, juce::PathStrokeType::rounded).createStrokedPath (outline, path);
    return outline;
}
} // namespace

namespace qfn
{
ParticleOverlay::ParticleOverlay()
{
    setInterceptsMouseClicks (false, false);
    streaks.reserve (maxStreaks);
    bolts.reserve (maxBolts);
}

ParticleOverlay::ParticleOverlay (juce::int64 seed) : ParticleOverlay()
{
    random.setSeed (seed);
}

ParticleOverlay::~ParticleOverlay() = default;

void ParticleOverlay::setOutward (bool shouldFlyOutward) noexcept
{
    if (shouldFlyOutward == outward)
        return;
    outward = shouldFlyOutward;
    clear();
}

void ParticleOverlay::clear() noexcept
{
    streaks.clear();
    bolts.clear();
}

float ParticleOverlay::nextRandom() noexcept
{
    return std::min (random.nextFloat(), maxRandom);
}

bool ParticleOverlay::pickEmissionAngle (float& angle) noexcept
{
    for (int attempt = 0; attempt < angleTries; ++attempt)
    {
        const auto candidate = nextRandom() * twoPi;
        const auto acceptance = nextRandom();

        // Angular distance from straight down (pi/2 with y downward), folded into 0..pi.
        auto d = std::abs (candidate - halfPi);
        if (d > juce::MathConstants<float>::pi)
            d = twoPi - d;

        const auto p = d >= quarterPi ? 1.0f : downwardDensity + (1.0f - downwardDensity) * std::pow (d / quarterPi, 3.0f);

        if (acceptance <= p)
        {
            angle = candidate;
            return true;
        }
    }

    return false;
}

void ParticleOverlay::step (float dtSeconds, float newIntensity) noexcept
{
    const auto dt = sanitisedSeconds (dtSeconds);
    const auto v = std::isnan (newIntensity) ? 0.0f : newIntensity;
    intensity = v;

    if (v < minIntensity)
    {
        clear();
        return;
    }

    const auto outer = outerRadiusRatio * (float) std::max (getWidth(), getHeight());

    // Streaks: one try per interval (10 ms at full intensity, 40 ms at none); the timer carries
    // the remainder to the next frame.
    streakTimer -= dt;
    while (streakTimer <= 0.0f)
    {
        streakTimer += std::max (0.04f - 0.03f * v, 0.005f);

        if (streaks.size() >= maxStreaks)
            break;

        if (float angle = 0.0f; pickEmissionAngle (angle))
        {
            ParticleStreak s;
            s.angle = angle;
            s.width = 0.3f + 0.9f * nextRandom();
            s.speed = 150.0f + 300.0f * nextRandom() + 400.0f * v;
            s.accent = nextRandom() < 0.25f;

            if (outward)
            {
                s.radius = streakNearRadius;
                s.farRadius = outer;
            }
            else
            {
                s.radius = s.farRadius = (0.5f + 0.5f * nextRandom()) * outer;
            }

            streaks.push_back (s);
        }
    }

    removeDead (streaks, [this, dt] (ParticleStreak& s)
    {
        const auto travel = dt * s.speed;

        if (outward)
        {
            s.radius += travel;
            return s.radius > s.farRadius;
        }

        s.radius -= travel;
        return s.radius < streakNearRadius;
    });

    // Bolts: only above 0.3 intensity, one try per 0.35 - 0.3 v seconds (at least 50 ms).
    boltTimer -= dt;
    while (v > boltIntensity && boltTimer <= 0.0f)
    {
        boltTimer += std::max (0.35f - 0.3f * v, 0.05f);

        if (bolts.size() >= maxBolts)
            break;

        if (float angle = 0.0f; pickEmissionAngle (angle))
        {
            ParticleBolt b;
            b.angle = angle;
            b.length = 80.0f + 120.0f * nextRandom() + 80.0f * v;
            b.life = boltLife;
            b.age = 0.0f;

            const auto c = std::cos (angle);
            const auto s = std::sin (angle);

            for (int k = 0; k < ParticleBolt::numPoints; ++k)
            {
                // Straight at both ends, up to +-6 units sideways in the middle (a tent profile).
                const auto t = (float) k / (float) (ParticleBolt::numPoints - 1);
                const auto along = boltStartRadius + b.length * t;
                const auto jitter = (1.0f - std::abs (2.0f * t - 1.0f)) * (nextRandom() - 0.5f) * boltJitter;
                b.points[(size_t) k] = { along * c - jitter * s, along * s + jitter * c };
            }

            bolts.push_back (b);
        }
    }

    if (v <= boltIntensity)
        boltTimer = 0.0f; // no debt builds up while bolts are off, so none burst out later

    removeDead (bolts, [dt] (ParticleBolt& b)
    {
        b.age += dt;
        return b.age >= b.life;
    });
}

StreakSegment makeStreakSegment (const ParticleStreak& streak, juce::Point<float> centre, bool outward,
                                           float intensity, float innerRadius) noexcept
{
    const auto floor = std::max (innerRadius - floorInset, 1.0f);
    const auto tail = tailPerIntensity * intensity;
    const juce::Point<float> direction { std::cos (streak.angle), std::sin (streak.angle) };
    // f: 0 at the knob's rim, 1 at the far radius.
    const auto f = (streak.radius - floor) / std::max (streak.farRadius - floor, 1.0f);

    StreakSegment segment;
    float tailRadius = 0.0f;

    if (outward)
    {
        tailRadius = std::max (streak.radius - tailBase - tail, floor);
        segment.alpha = juce::jlimit (0.0f, 1.0f, (1.0f - 0.7f * f) * intensity);
        segment.width = (1.6f - 0.6f * f) * streak.width;
    }
    else
    {
        tailRadius = std::min (streak.radius + tailBase + tail, streak.farRadius);
        segment.alpha = juce::jlimit (0.0f, 1.0f, ((1.0f - f) * 0.7f + 0.3f) * intensity);
        segment.width = (1.6f - f) * streak.width;
    }

    segment.head = centre + direction * streak.radius;
    segment.tail = centre + direction * tailRadius;
    return segment;
}

float boltAlpha (const ParticleBolt& bolt, float intensity) noexcept
{
    return juce::jlimit (0.0f, 1.0f, (1.0f - bolt.age / bolt.life) * 0.9f * intensity);
}

void renderParticles (juce::Graphics& g, const ParticleScene& scene, const ColourScheme& scheme, float innerRadius)
{
    const auto v = scene.intensity;

    if (! (v >= ParticleOverlay::minIntensity))
        return;

    const auto centre = scene.centre;
    const auto primary = scheme.primary;
    const auto accent = scheme.fxAccent;
    const auto lowest = juce::Graphics::lowResamplingQuality;

    if (! scene.streaks.empty())
    {
        // One blurred glow for all streaks together, then each streak's line on top.
        juce::Path glow;
        std::vector<std::pair<qfn::StreakSegment, bool>> lines;
        lines.reserve (scene.streaks.size());

        for (const auto& streak : scene.streaks)
        {
            const auto segment = qfn::makeStreakSegment (streak, centre, scene.outward, v, innerRadius);
            juce::Path line;
            line.startNewSubPath (segment.tail);
            line.lineTo (segment.head);
            glow.addPath (strokeOutline (line, segment.width));
            lines.emplace_back (segment, streak.accent);
        }

        drawPathShadow (g, glow, primary.withAlpha (juce::jlimit (0.0f, 1.0f, 0.55f * v)), 7, shadowScale, lowest);
        drawPathShadow (g, glow, primary.withAlpha (juce::jlimit (0.0f, 1.0f, 0.4f * v)), 3, shadowScale, lowest);

        for (const auto& [segment, isAccent] : lines)
        {
            g.setColour ((isAccent ? accent : primary).withAlpha (segment.alpha));
            g.drawLine ({ segment.tail, segment.head }, segment.width);
        }
    }

    if (! scene.bolts.empty())
    {
        juce::Path glow;
        std::vector<juce::Path> paths;
        paths.reserve (scene.bolts.size());

        for (const auto& bolt : scene.bolts)
        {
            juce::Path path;
            path.startNewSubPath (centre + bolt.points.front());
            for (size_t k = 1; k < bolt.points.size(); ++k)
                path.lineTo (centre + bolt.points[k]);

            glow.addPath (strokeOutline (path, boltStrokeWidth));
            paths.push_back (std::move (path));
        }

        drawPathShadow (g, glow, accent.withAlpha (juce::jlimit (0.0f, 1.0f, 0.7f * v)), 9, shadowScale, lowest);
        drawPathShadow (g, glow, accent.withAlpha (juce::jlimit (0.0f, 1.0f, 0.45f * v)), 4, shadowScale, lowest);

        const juce::PathStrokeType stroke (boltStrokeWidth, juce::PathStrokeType::curved, juce::PathStrokeType::rounded);
        for (size_t i = 0; i < paths.size(); ++i)
        {
            g.setColour (accent.withAlpha (qfn::boltAlpha (scene.bolts[i], v)));
            g.strokePath (paths[i], stroke);
        }
    }
}
} // namespace qfn
