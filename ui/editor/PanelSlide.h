#pragma once

namespace qfn
{
/** The opening and closing of the editor's advanced panel, without drawing: a linear progress
    0..1 run over `seconds` toward the side the user last chose, and the eased amount (smoothstep)
    the window height follows. Reversing mid-way turns back from where it is. The editor advances
    it once per frame; times are in seconds. */
class PanelSlide
{
public:
    static constexpr float seconds = 0.2f;

    /** Puts the panel open or closed at rest, with no animation. */
    void snapTo (bool open) noexcept;

    /** Turns toward the other side. Returns true when this starts a slide from rest (false when
        it reverses one already running). */
    bool toggle() noexcept;

    /** One frame of `dt` seconds while sliding. Returns true on the frame the slide ends: the
        amount is then exactly 1 (open) or 0 (closed). Nothing while at rest. */
    bool advance (float dt) noexcept;

    /** Whether the panel is open or opening. */
    bool isOpen() const noexcept { return open; }

    /** Whether a slide runs. */
    bool isSliding() const noexcept { return sliding; }

    /** Whether any of the panel shows: open, or still sliding closed. */
    bool isShown() const noexcept { return open || sliding; }

    /** The linear progress 0 (closed) .. 1 (open). */
    float getProgress() const noexcept { return progress; }

    /** The eased amount 0 (closed) .. 1 (open): 3p^2 - 2p^3 of the progress. */
    float getAmount() const noexcept { return amount; }

private:
    bool open = false;
    bool sliding = false;
    float progress = 0.0f;
    float amount = 0.0f;
};
} // namespace qfn
