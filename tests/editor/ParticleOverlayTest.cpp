#include <gtest/gtest.h>

#include "presets/ColourSchemeRegistry.h"
#include "support/AllocationGuard.h"
#include "ui/editor/EditorLayout.h"
#include "ui/editor/ParticleOverlay.h"

#include <algorithm>
#include <cmath>
#include <limits>

using qfn::ColourScheme;
using qfn::buildColourSchemes;
using qfn::colourSchemeAt;

namespace
{
using qfn::ParticleBolt;
using qfn::ParticleOverlay;
using qfn::ParticleScene;
using qfn::ParticleStreak;
using qfn::renderParticles;

constexpr float pi = juce::MathConstants<float>::pi;

/** The overlay as the editor lays it out: the 267 x 324 display box, so the outer radius is 226.8. */
class ParticleOverlayTest : public ::testing::Test
{
protected:
    void SetUp() override
    {
        buildColourSchemes();
        overlay.setBounds (qfn::editor::layout::display);
    }

    ParticleStreak streakAt (float radius, float farRadius) const
    {
        ParticleStreak s;
        s.angle = 0.0f;
        s.radius = radius;
        s.farRadius = farRadius;
        s.width = 1.0f;
        s.speed = 150.0f;
        return s;
    }

    ParticleOverlay overlay { 1234 };
};

TEST_F (ParticleOverlayTest, IntensityBelowTheMinimumEmptiesTheListsAndKeepsTheTimers)
{
    overlay.step (0.1f, 1.0f);
    ASSERT_FALSE (overlay.getStreaks().empty());
    ASSERT_FALSE (overlay.getBolts().empty());
    const auto streakTimer = overlay.secondsToNextStreak();
    const auto boltTimer = overlay.secondsToNextBolt();

    overlay.step (0.1f, 0.049f);
    EXPECT_TRUE (overlay.getStreaks().empty());
    EXPECT_TRUE (overlay.getBolts().empty());
    EXPECT_FLOAT_EQ (overlay.secondsToNextStreak(), streakTimer);
    EXPECT_FLOAT_EQ (overlay.secondsToNextBolt(), boltTimer);

    overlay.step (0.1f, 0.05f);
    EXPECT_FALSE (overlay.getStreaks().empty());

    overlay.step (0.1f, std::numeric_limits<float>::quiet_NaN()); // a broken intensity counts as none
    EXPECT_TRUE (overlay.getStreaks().empty());
    EXPECT_EQ (overlay.getIntensity(), 0.0f);
}

TEST_F (ParticleOverlayTest, EmissionIntervalsFollowIntensity)
{
    struct Case { float v, dt, streakTimer, boltTimer; size_t maxStreaks, maxBolts; };
    const Case cases[] = {
        // v = 1: streaks every 10 ms, bolts every 50 ms. 0.125 s: 13 streak tries, 3 bolt tries.
        { 1.0f, 0.125f, 0.005f, 0.025f, 13, 3 },
        // v = 0.5: streaks every 25 ms, bolts every 200 ms. 0.11 s: 5 and 1 tries.
        { 0.5f, 0.11f, 0.015f, 0.09f, 5, 1 },
        // v = 0.3: streaks every 31 ms; no bolts, and the bolt timer is held at 0.
        { 0.3f, 0.1f, 0.024f, 0.0f, 4, 0 },
    };

    for (const auto& c : cases)
    {
        ParticleOverlay o;
        o.setBounds (overlay.getBounds());
        o.setOutward (true);
        o.step (c.dt, c.v);
        EXPECT_NEAR (o.secondsToNextStreak(), c.streakTimer, 1.0e-5f) << c.v;
        EXPECT_NEAR (o.secondsToNextBolt(), c.boltTimer, 1.0e-5f) << c.v;
        EXPECT_LE (o.getStreaks().size(), c.maxStreaks) << c.v;
        EXPECT_GE (o.getStreaks().size() + 3, c.maxStreaks) << c.v; // rejections near straight down are rare
        EXPECT_LE (o.getBolts().size(), c.maxBolts) << c.v;
    }
}

TEST_F (ParticleOverlayTest, FullListsStopEmissionButTheTimerStillAdvancesOneInterval)
{
    // On an overlay this wide (outer radius 70000 units) outward streaks fly for minutes, so one
    // long frame fills the list: its tries stop at the limit with the rest of the frame still owed.
    ParticleOverlay wide (1234);
    wide.setBounds (0, 0, 100000, 100);
    wide.setOutward (true);
    wide.step (2.0f, 1.0f);
    ASSERT_EQ (wide.getStreaks().size(), ParticleOverlay::maxStreaks);
    const auto owed = wide.secondsToNextStreak();
    EXPECT_LT (owed, 0.0f);

    wide.step (0.001f, 1.0f); // a try is due, finds the list full and moves the timer one interval on
    EXPECT_EQ (wide.getStreaks().size(), ParticleOverlay::maxStreaks);
    EXPECT_NEAR (wide.secondsToNextStreak(), owed - 0.001f + 0.01f, 1.0e-6f);

    // A bolt lives 0.15 s and one comes at most every 50 ms, so short, long and uneven frames at
    // full intensity keep the list far below its limit.
    for (const auto dt : { 0.001f, 0.016f, 0.049f, 0.149f, 0.15f, 2.0f })
    {
        ParticleOverlay o (7);
        o.setBounds (overlay.getBounds());
        for (int frame = 0; frame < 200; ++frame)
        {
            o.step (dt, 1.0f);
            ASSERT_LE (o.getBolts().size(), 4u) << dt;
        }
    }
}

TEST_F (ParticleOverlayTest, StreaksStartAndDieAtTheirRadii)
{
    constexpr float outer = 0.7f * 324.0f;
    constexpr float dt = 0.001f; // 1 ms frames: a streak moves at most 0.85 units per frame

    for (const auto outward : { false, true })
    {
        ParticleOverlay o (99);
        o.setBounds (overlay.getBounds());
        o.setOutward (outward);
        float lowest = 1.0e9f, highest = -1.0e9f;

        for (int frame = 0; frame < 2000; ++frame)
        {
            o.step (dt, 1.0f);
            for (const auto& s : o.getStreaks()) // whatever passed its end this frame is gone
            {
                EXPECT_GE (s.radius, ParticleOverlay::streakNearRadius);
                EXPECT_LE (s.radius, s.farRadius);
                lowest = std::min (lowest, s.farRadius);
                highest = std::max (highest, s.farRadius);
                if (outward)
                {
                    EXPECT_FLOAT_EQ (s.farRadius, outer);
                }
            }
        }

        if (! outward) // inward streaks start between half and all of the outer radius
        {
            EXPECT_GE (lowest, 0.5f * outer);
            EXPECT_LT (lowest, 0.55f * outer);
            EXPECT_LT (highest, outer);
            EXPECT_GT (highest, 0.95f * outer);
        }
    }
}

TEST_F (ParticleOverlayTest, RemovalKeepsEverySurvivorAndDropsEveryStreakPastItsEnd)
{
    // Frame by frame, each streak that was flying either moved on by dt x speed or, when that took
    // it inside radius 50 (inward) or beyond its far radius (outward), is gone. Streaks are told
    // apart by their random angles.
    constexpr float dt = 0.01f;

    for (const auto outward : { false, true })
    {
        ParticleOverlay o (5);
        o.setBounds (overlay.getBounds());
        o.setOutward (outward);
        int died = 0, survived = 0;

        for (int frame = 0; frame < 300; ++frame)
        {
            const auto before = o.getStreaks();
            o.step (dt, 1.0f);
            const auto& after = o.getStreaks();

            for (const auto& s : before)
            {
                const auto travel = dt * s.speed;
                const auto radius = outward ? s.radius + travel : s.radius - travel;
                const auto dies = outward ? radius > s.farRadius : radius < ParticleOverlay::streakNearRadius;
                const auto found = std::find_if (after.begin(), after.end(),
                                                 [&s] (const ParticleStreak& a) { return a.angle == s.angle; });
                if (dies)
                {
                    EXPECT_EQ (found, after.end()) << outward << " " << frame;
                    ++died;
                }
                else
                {
                    ASSERT_NE (found, after.end()) << outward << " " << frame;
                    EXPECT_EQ (found->radius, radius);
                    ++survived;
                }
            }
        }

        EXPECT_GT (died, 100) << outward;
        EXPECT_GT (survived, 1000) << outward;
    }
}

TEST_F (ParticleOverlayTest, BoltsAreZigzagsFromRadiusSixtyThatFadeOverTheirLife)
{
    overlay.step (0.06f, 1.0f);
    ASSERT_FALSE (overlay.getBolts().empty());

    for (const auto& b : overlay.getBolts())
    {
        EXPECT_FLOAT_EQ (b.life, 0.15f);
        EXPECT_GE (b.length, 160.0f); // 80 + 120 r + 80 at full intensity
        EXPECT_LT (b.length, 280.0f);
        const juce::Point<float> axis { std::cos (b.angle), std::sin (b.angle) };
        const juce::Point<float> normal { -axis.y, axis.x };

        for (size_t k = 0; k < b.points.size(); ++k)
        {
            const auto t = (float) k / 8.0f;
            const auto along = b.points[k].getDotProduct (axis);
            const auto across = b.points[k].getDotProduct (normal);
            EXPECT_NEAR (along, 60.0f + b.length * t, 1.0e-3f) << k;
            EXPECT_LE (std::abs (across), 6.0f * (1.0f - std::abs (2.0f * t - 1.0f)) + 1.0e-4f) << k;
        }
    }

    ParticleBolt b;
    b.life = 0.15f;
    struct Case { float age, v, alpha; };
    for (const auto& c : { Case { 0.0f, 1.0f, 0.9f }, Case { 0.075f, 1.0f, 0.45f }, Case { 0.075f, 0.5f, 0.225f },
                           Case { 0.15f, 1.0f, 0.0f } })
    {
        b.age = c.age;
        EXPECT_NEAR (qfn::boltAlpha (b, c.v), c.alpha, 1.0e-6f) << c.age << " " << c.v;
    }

    // Bolts die at their life: every bolt above is 0.06 s old; below the bolt intensity no new
    // ones come, and the old ones last until they are 0.15 s old.
    overlay.step (0.0899f, 0.2f);
    EXPECT_FALSE (overlay.getBolts().empty());
    overlay.step (0.0002f, 0.2f);
    EXPECT_TRUE (overlay.getBolts().empty());
}

TEST_F (ParticleOverlayTest, LowIntensityBuildsNoBoltDebt)
{
    overlay.step (5.0f, 0.2f); // a long quiet stretch
    EXPECT_EQ (overlay.secondsToNextBolt(), 0.0f);
    overlay.step (0.016f, 1.0f);
    EXPECT_LE (overlay.getBolts().size(), 1u); // one try, not a burst
}

TEST_F (ParticleOverlayTest, EmissionAvoidsStraightDown)
{
    // Accepted angles are distributed as the acceptance probability: 0.15 near straight down,
    // 1 straight up.
    int down = 0, up = 0, rejected = 0;
    constexpr float bin = 0.1f;

    for (int i = 0; i < 200000; ++i)
    {
        float angle = 0.0f;
        if (! overlay.pickEmissionAngle (angle))
        {
            ++rejected;
            continue;
        }
        ASSERT_GE (angle, 0.0f);
        ASSERT_LT (angle, 2.0f * pi);
        if (std::abs (angle - 0.5f * pi) < bin)
            ++down;
        if (std::abs (angle - 1.5f * pi) < bin)
            ++up;
    }

    const auto ratio = (double) down / (double) up;
    EXPECT_GT (ratio, 0.11);
    EXPECT_LT (ratio, 0.20);
    EXPECT_GT (rejected, 0);
    EXPECT_LT (rejected, 200000 / 100); // all three tries fail rarely
}

TEST_F (ParticleOverlayTest, SteppingNeverAllocates)
{
    overlay.step (0.016f, 1.0f);
    qfn::test::AllocationGuard guard;
    for (int i = 0; i < 200; ++i)
        overlay.step (0.016f, i % 50 == 0 ? 0.0f : 1.0f);
    EXPECT_EQ (guard.count(), 0u);
}

TEST_F (ParticleOverlayTest, BadFrameTimesCountAsNoTime)
{
    overlay.step (0.05f, 1.0f);
    const auto count = overlay.getStreaks().size();
    const auto timer = overlay.secondsToNextStreak();
    overlay.step (std::numeric_limits<float>::quiet_NaN(), 1.0f);
    overlay.step (-1.0f, 1.0f);
    EXPECT_TRUE (std::isfinite (overlay.secondsToNextStreak()));
    EXPECT_FLOAT_EQ (overlay.secondsToNextStreak(), timer);
    EXPECT_EQ (overlay.getStreaks().size(), count);
}

TEST_F (ParticleOverlayTest, StreakAlphaAndWidthFadeFromTheFloorToTheFarRadius)
{
    // innerRadius 58: the floor is 54.5.
    struct Case { bool outward; float radius; float alpha, width; };
    const Case cases[] = {
        { true, 54.5f, 0.8f, 1.6f },   // f = 0: alpha v, width 1.6
        { false, 54.5f, 0.8f, 1.6f },
        { true, 200.0f, 0.24f, 1.0f }, // f = 1: alpha 0.3 v, width 1.0
        { false, 200.0f, 0.24f, 0.6f },
    };

    for (const auto& c : cases)
    {
        auto s = streakAt (c.radius, 200.0f);
        s.angle = 0.5f * pi; // straight down
        const auto seg = qfn::makeStreakSegment (s, { 100.0f, 100.0f }, c.outward, 0.8f, 58.0f);
        EXPECT_NEAR (seg.alpha, c.alpha, 1.0e-5f) << c.outward << " " << c.radius;
        EXPECT_NEAR (seg.width, c.width, 1.0e-5f) << c.outward << " " << c.radius;
        EXPECT_NEAR (seg.head.x, 100.0f, 1.0e-3f);
        EXPECT_NEAR (seg.head.y, 100.0f + c.radius, 1.0e-3f);
    }

    // Tails: 20 + 40 v units long, kept between the floor and the far radius.
    auto s = streakAt (150.0f, 200.0f);
    EXPECT_NEAR (qfn::makeStreakSegment (s, {}, true, 1.0f, 58.0f).tail.x, 90.0f, 1.0e-3f);
    EXPECT_NEAR (qfn::makeStreakSegment (s, {}, false, 1.0f, 58.0f).tail.x, 200.0f, 1.0e-3f);
    s.radius = 70.0f;
    EXPECT_NEAR (qfn::makeStreakSegment (s, {}, true, 0.5f, 58.0f).tail.x, 54.5f, 1.0e-3f);
}

juce::Image renderScene (const ParticleScene& scene, const ColourScheme& scheme)
{
    juce::Image canvas (juce::Image::ARGB, 700, 358, true, juce::SoftwareImageType());
    juce::Graphics g (canvas);
    renderParticles (g, scene, scheme, 58.0f);
    return canvas;
}

int inkIn (const juce::Image& image, juce::Rectangle<int> area)
{
    int best = 0;
    for (int y = area.getY(); y < area.getBottom(); ++y)
        for (int x = area.getX(); x < area.getRight(); ++x)
            best = std::max (best, (int) image.getPixelAt (x, y).getAlpha());
    return best;
}

TEST_F (ParticleOverlayTest, RenderDrawsStreaksInPrimaryOrAccentAndBoltsInAccent)
{
    const auto& scheme = colourSchemeAt (0);
    std::vector<ParticleStreak> streaks { streakAt (150.0f, 226.8f) }; // pointing right from (349.5, 192)
    std::vector<ParticleBolt> bolts;
    float intensity = 1.0f;
    const auto render = [&] { return renderScene ({ streaks, bolts, { 349.5f, 192.0f }, true, intensity }, scheme); };

    auto image = render();
    const auto onLine = image.getPixelAt (469, 192); // 120 units out, inside the tail
    EXPECT_GT (onLine.getAlpha(), 100);
    EXPECT_LT (std::abs (onLine.getGreen() - scheme.primary.getGreen()), 30);
    EXPECT_GT (inkIn (image, { 460, 197, 20, 4 }), 0);  // the glow spreads a few units around
    EXPECT_EQ (inkIn (image, { 0, 0, 300, 100 }), 0);   // and nowhere far away

    streaks[0].accent = true;
    image = render();
    const auto accentPixel = image.getPixelAt (469, 192);
    // fxAccent C0FFB0 against primary 9EEA61, the line at alpha 0.61 over the primary glow.
    EXPECT_GT (accentPixel.getBlue(), onLine.getBlue() + 25);

    streaks.clear();
    ParticleBolt bolt;
    bolt.life = 0.15f;
    bolt.angle = pi;  // to the left
    bolt.length = 100.0f;
    for (size_t k = 0; k < bolt.points.size(); ++k)
        bolt.points[k] = { -(60.0f + 100.0f * (float) k / 8.0f), 0.0f };
    bolts = { bolt };
    image = render();
    EXPECT_GT (image.getPixelAt (240, 192).getAlpha(), 150); // 110 units left of the centre
    EXPECT_EQ (inkIn (image, { 400, 0, 300, 358 }), 0);

    intensity = 0.049f;
    EXPECT_EQ (inkIn (render(), { 0, 0, 700, 358 }), 0);
}
} // namespace
