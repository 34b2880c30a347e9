#pragma once

#include "presets/ColourScheme.h"
#include "ui/controls/EqCurve.h"
#include "ui/controls/ErosionPad.h"
#include "ui/controls/KnubKnob.h"
#include "ui/controls/SyncBadge.h"
#include "ui/controls/Tween.h"
#include "ui/editor/ScreenGlass.h"

#include <juce_audio_processors/juce_audio_processors.h>
#include <juce_gui_basics/juce_gui_basics.h>

#include <array>
#include <functional>
#include <memory>
#include <vector>

namespace qfn
{
/** The lower part of the editor that opens below the main view (700 x 325 units in the editor):
    the EQ display, the erosion pad beside it, three module tiles "DISPERSER", "FREQ SHIFT" and
    "TRANSIENT" with power switches (ids::dispOn, ids::shiftOn, ids::tsOn) and two knobs each, the
    TIGHT switch (ids::tightOn) and knob at the top right, the SYNC badge (ids::shiftSync) under the
    FREQ SHIFT tile, and the glass over the two screens in front of everything. Its knobs are the
    rows of panel::panelKnobs. The panel creates, places (in its own coordinates, its top-left at
    0, 0) and fades all of them; the editor only places the panel and steps it once per frame.

    It does not listen to parameters: the editor's frame calls stepFrame() every tick, which polls
    the pad always and, while the panel is open, the switches (refresh()). Switch changes animate
    over 160 ms (hover over 120 ms); the very first refresh, in the constructor, snaps. The knobs of
    a switched-off tile (with the SYNC badge for FREQ SHIFT) and TIGHT follow their switch down to
    42 % alpha.

    Geometry for a panel w units wide: gap m = (w - 600) / 4; tile i spans x0 = (m + 200) i + m to
    x0 + 200 and y 178..303 and its switch is the 13 x 13 box at (x0 + 1, 179); the TIGHT switch is
    the 13 x 13 box at (w - 91, 6); the curve sits at (169, 6, max (w - 268, 40), 150), the pad at
    (6, 6, 158, 150). Each knob is placed from its tile or the curve's band as its row says.

    Colours come from the look-and-feel's scheme when it paints, the tiles' accents included
    (AccentRole disperserTile, freqShiftTile and transientTile), for the curve as for the panel.
    Message thread only. */
class AdvancedPanel : public juce::Component
{
public:
    static constexpr int numTiles = 3;

    /** The tiles, left to right. */
    enum Tile
    {
        disperserTile,
        freqShiftTile,
        transientTile
    };
    static constexpr int tightIndex = numTiles; // the TIGHT switch, after the tiles' (hover and switch index)

    /** The value a knob resets to on a double click: the loaded preset's value of `parameterId`, or
        `fallback` (the parameter's default). */
    using PresetValueProvider = std::function<double (const juce::String& parameterId, double fallback)>;

    /** Builds the curve, the pad, a knob for each row of panel::panelKnobs and the SYNC badge on the
        same tree, looks up the four switches (null when absent) and refreshes once. Knobs reset to what `presetValue` gives
        (the parameter's default without one). The tree must outlive the panel. */
    explicit AdvancedPanel (juce::AudioProcessorValueTreeState& parameters, PresetValueProvider presetValue = {});
    ~AdvancedPanel() override;

    /** Sets the curve's sample rate (Hz) and redraws it; rates not above 0 and the current rate are
        ignored. */
    void setSampleRate (double rate);

    /** Per-frame poll: the curve's refresh, then the four switch states; repaints on a change and
        while a switch or hover animation runs. */
    void refresh();

    /** Moves the switch animations on to the time of the FrameClock's current frame, so the amounts
        below follow time whether or not the panel has painted since. stepFrame() calls it after
        refresh(); paint advances them the same way. */
    void advanceFrame() noexcept;

    /** One frame of the editor's clock, `dtSeconds` after the last: the curve's analyser runs while
        `analyserRunning` and the erosion pad polls its parameters; while `open` the panel follows
        `sampleRate` (Hz) and its parameters and advances its switch animations; then each tile's
        controls and TIGHT take their switch's amount as alpha, 0.42 + 0.58 x amount. */
    void stepFrame (float dtSeconds, double sampleRate, bool open, bool analyserRunning);

    /** The ring the curve's analyser reads the signal from (not owned; null: no analyser). */
    void setScopeRing (ScopeRing* ring) noexcept;

    /** How far tile `tile`'s switch has animated towards on, 0..1, as of the last advanceFrame() or
        paint: the tile's knobs fade with it. */
    float switchAmount (Tile tile) const noexcept { return switches[(size_t) tile].tween.getValue(); }

    /** Tile i's frame box for a panel `width` wide. */
    static juce::Rectangle<float> tileBounds (int tile, float width);

    /** Tile i's switch box. */
    static juce::Rectangle<float> tileSwitchBounds (int tile, float width);

    /** The TIGHT switch box. */
    static juce::Rectangle<float> tightSwitchBounds (float width);

    /** The curve's bounds. */
    static juce::Rectangle<int> curveBounds (int width);

    /** The switch under p: 0..2 a tile, 3 TIGHT, -1 none (boxes include left and top edges only). */
    int switchAt (juce::Point<float> p) const;

    /** The scheme the panel paints with: its look-and-feel's; null (nothing painted) outside the
        editor's look-and-feel. */
    const ColourScheme* getScheme() const;

    /** The colour tile `tile` is drawn in: the scheme's accent for that tile (transparent black
        without a scheme). */
    juce::Colour getTileAccent (int tile) const noexcept;

    /** The EQ display inside the panel. */
    EqCurve& getCurve() noexcept { return curve; }
    const EqCurve& getCurve() const noexcept { return curve; }

    /** Whether switch `index` (0..2 a tile, 3 TIGHT) showed on at the last refresh; a switch whose
        parameter is missing counts as on. */
    bool isSwitchOn (int index) const noexcept;

    /** The switch under the mouse (as switchAt), -1 for none. */
    int getHoveredSwitch() const noexcept { return hoverIndex; }

    /** How far switch `index`'s hover highlight has animated in, 0..1, as of the last
        advanceFrame() or paint. */
    float hoverAmount (int index) const noexcept;

    void mouseMove (const juce::MouseEvent&) override;
    void mouseExit (const juce::MouseEvent&) override;
    void mouseDown (const juce::MouseEvent&) override;
    void paint (juce::Graphics&) override;
    void resized() override;
    void moved() override;

private:
    static constexpr int numSwitches = numTiles + 1; // the tiles', then TIGHT's

    /** A power switch: its parameter (null when the tree lacks it), the state the last refresh saw,
        and its animation towards that state. */
    struct PowerSwitch
    {
        juce::RangedAudioParameter* parameter = nullptr;
        bool on = true;
        Tween tween;
    };

    EqCurve curve;

    // The pad, the knobs, SYNC and the glass lie on a transparent layer whose origin is the origin of
    // the panel's parent (the editor's top-left), not the panel's. A scaled window then sums each
    // control's position to one figure before scaling it, exactly as when the controls were the
    // editor's own children, and their edges round to the same pixels at every scale. (The framework
    // turns each component's origin into a float offset under the scale, level by level: placed at
    // the panel's own origin a control would start at s y + s 358 instead of s (358 + y), which in
    // float differs for the pad, TIGHT and the tile knobs at s = 0.7 and moves some 30 edge pixels
    // by up to 3 levels.) Positions are worked out in the panel's coordinates and moved onto the
    // layer in one place (resized).
    juce::Component controlLayer;
    ErosionPad erosionPad;
    std::vector<std::unique_ptr<KnubKnob>> knobs; // one per row of panel::panelKnobs, in its order
    SyncBadge syncBadge;
    std::unique_ptr<juce::AudioProcessorValueTreeState::ButtonAttachment> syncAttachment;
    ScreenGlass glass; // in front of every other child
    std::array<PowerSwitch, numSwitches> switches;
    bool refreshedOnce = false;
    std::array<Tween, numSwitches> hoverTweens {};
    int hoverIndex = -1;

    void fadeSwitchedOffControls();
    void toggle (juce::RangedAudioParameter* parameter);
    void paintTile (juce::Graphics&, int tile, float width);

    JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR (AdvancedPanel)
};
} // namespace qfn
