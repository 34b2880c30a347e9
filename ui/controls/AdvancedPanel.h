#pragma once

#include "presets/ColourScheme.h"
#include "ui/controls/EqCurve.h"
#include "ui/controls/Tween.h"

#include <juce_audio_processors/juce_audio_processors.h>
#include <juce_gui_basics/juce_gui_basics.h>

#include <array>

namespace qfn
{
/** The lower part of the editor that opens below the main view (700 x 325 units in the editor):
    the EQ display, three module tiles "DISPERSER", "FREQ SHIFT" and "TRANSIENT" with power switches
    bound to "disp_on", "shift_on" and "ts_on", and the TIGHT switch ("tight_on") at the top right.
    The knobs inside the tiles belong to the editor, laid over the panel; the panel draws the tile
    frames, titles and switches and toggles the switches on click.

    It does not listen to parameters: the editor's frame timer calls refresh() (and setSampleRate())
    every frame while the panel is open, and once when it opens. Switch changes animate over 160 ms
    (hover over 120 ms); the very first refresh, in the constructor, snaps.

    Geometry for a panel w units wide: gap m = (w - 600) / 4; tile i spans x0 = (m + 200) i + m to
    x0 + 200 and y 178..303, its switch is the 13 x 13 box at (x0 + 1, 179); the TIGHT switch is
    the 13 x 13 box at (w - 91, 6); the curve sits at (169, 6, max (w - 268, 40), 150).

    Colours come from the look-and-feel's scheme (the editor gives the tile accents), for the curve
    as for the panel. The editor steps it once per frame (stepFrame) and reads the switch amounts to
    fade the knobs of each tile and TIGHT. Message thread only. */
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
    static constexpr int tightIndex = 3; // hover index of the TIGHT switch

    /** Builds the curve on the same tree, looks up the four switches (null when absent) and
        refreshes once. The tree must outlive the panel. */
    explicit AdvancedPanel (juce::AudioProcessorValueTreeState& parameters);
    ~AdvancedPanel() override;

    /** Sets the curve's sample rate (Hz) and redraws it; rates not above 0 and the current rate are
        ignored. */
    void setSampleRate (double rate);

    /** Per-frame poll: the curve's refresh, then the four switch states; repaints on a change and
        while a switch or hover animation runs. */
    void refresh();

    /** Moves the switch animations on to the time of the FrameClock's current frame, so the amounts
        below follow time whether or not the panel has painted since. The editor's frame calls it
        after refresh(); paint advances them the same way. */
    void advanceFrame() noexcept;

    /** One frame of the editor's clock, `dtSeconds` after the last: the curve's analyser runs while
        `analyserRunning`; while `open` the panel follows `sampleRate` (Hz) and its parameters and
        advances its switch animations. */
    void stepFrame (float dtSeconds, double sampleRate, bool open, bool analyserRunning);

    /** The ring the curve's analyser reads the signal from (not owned; null: no analyser). */
    void setScopeRing (ScopeRing* ring) noexcept;

    /** How far tile `tile`'s switch has animated towards on, 0..1, as of the last advanceFrame() or
        paint: the editor fades
        the tile's knobs with it. */
    float switchAmount (Tile tile) const noexcept { return tileTweens[(size_t) tile].getValue(); }

    /** The same for the TIGHT switch. */
    float tightSwitchAmount() const noexcept { return tightTween.getValue(); }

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

    /** Draws tile i's frame, title and switch in `tileAccents[i]`; repaints. */
    void setTileAccents (const std::array<juce::Colour, numTiles>& tileAccents);

    /** The scheme the panel paints with: its look-and-feel's; null (nothing painted) outside the
        editor's look-and-feel. */
    const ColourScheme* getScheme() const;

    /** The colour tile `tile` is drawn in: its accent once setTileAccents gave one, else the
        scheme's primary (transparent black without a scheme). */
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

private:
    EqCurve curve;
    std::array<juce::Colour, numTiles> tileColours {};
    bool tileColoursSet = false;
    std::array<juce::RangedAudioParameter*, numTiles> tileSwitchParams {}; // "disp_on", "shift_on", "ts_on"
    std::array<bool, numTiles> tileSwitchOn { true, true, true };
    juce::RangedAudioParameter* tightParam = nullptr;
    bool tightOn = true;
    std::array<Tween, numTiles> tileTweens {};
    Tween tightTween;
    bool refreshedOnce = false;
    std::array<Tween, 4> hoverTweens {};
    int hoverIndex = -1;

    juce::RangedAudioParameter* switchParameter (int index) const;
    void toggle (juce::RangedAudioParameter* parameter);
    void paintTile (juce::Graphics&, int tile, float width);

    JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR (AdvancedPanel)
};
} // namespace qfn
