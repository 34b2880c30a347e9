#pragma once

#include "ui/controls/FrameClock.h"

#include <juce_gui_basics/juce_gui_basics.h>

#include <algorithm>
#include <cstdint>

namespace qfn::test
{
/** Owns a FrameClock as the editor does, around one control that fills it (placed at 0, 0) or
    around what the test adds: the controls find the clock up their parent chain, and its animations move only when the test runs a
    frame. The host can be shown as a window (HoverPointer, PeerInput) to reach the control through
    the peer. */
class FrameClockHost : public juce::Component, public FrameClock::Owner
{
public:
    static constexpr std::int64_t startMs = 1000000;

    /** An empty host: the test adds and places the controls itself. */
    FrameClockHost() : clock (startMs) {}

    explicit FrameClockHost (juce::Component& control) : clock (startMs)
    {
        setSize (control.getWidth(), control.getHeight());
        control.setTopLeftPosition (0, 0);
        addAndMakeVisible (control);
    }

    ~FrameClockHost() override { removeAllChildren(); }

    FrameClock& getFrameClock() noexcept override { return clock; }

    /** One frame `ms` after the last. */
    void frameAfter (std::int64_t ms) { clock.advanceTo (clock.nowMs() + ms); }

    /** Frames `stepMs` apart until `totalMs` have passed. */
    void run (std::int64_t totalMs, std::int64_t stepMs = 16)
    {
        for (std::int64_t t = 0; t < totalMs; t += stepMs)
            frameAfter (std::min (stepMs, totalMs - t));
    }

    FrameClock clock;
};
} // namespace qfn::test
