#pragma once

#include "presets/ColourScheme.h"
#include "ui/controls/EqAnalyser.h"
#include "ui/controls/TypedValueEntry.h"
#include "ui/controls/Tween.h"

#include <juce_audio_processors/juce_audio_processors.h>
#include <juce_gui_basics/juce_gui_basics.h>

#include <array>

class ScopeRing;

/** The bilinear-warped ratio of f to the corner fc, scaled by 1/k: tan (pi min (f, 0.499 fs) / fs)
    / (k tan (pi fc / fs)), tangents in double; 0 when k tan (pi fc / fs) <= 0 (a corner at or above
    half the rate, or k <= 0). */
float warpedFrequencyRatio (float f, float fc, double fs, float k);

/** The plain value of a parameter: its normalised value clamped to 0..1, converted and snapped by
    its own range; `fallback` for a null parameter. */
float parameterRealValue (juce::RangedAudioParameter* p, float fallback);

/** A slope parameter as a slope index 0..3 (rounded, halves away from zero, then clamped); 0 for a
    null parameter. 0 "12 dB/oct", 1 "24 dB/oct", 2 "Shelf", 3 "48 dB/oct". */
int slopeIndexOf (juce::RangedAudioParameter* p);

/** Writes a plain value: snapped and normalised by the parameter's range, clamped to 0..1, sent with
    setValueNotifyingHost. No gesture; nothing for a null parameter or a value that is not finite. */
void setParameterFromReal (juce::RangedAudioParameter* p, float x);

/** The equaliser display and editor of the advanced panel. It shows one of the three equaliser
    stages of the "Parameters" tree (IN "in_", OUT "out_" or DRY "dry_"): the stage's magnitude
    response, computed from the parameter values with the same section designs the audio path
    runs, over a spectrum of the stage's signal from the processor's ScopeRing, with four handles
    (0 high-pass, 1 bell 1, 2 bell 2, 3 low-pass) to edit it.

    It does not listen to parameters: the editor's frame timer calls refresh() (through
    AdvancedPanel::refresh) and updateAnalyser() every frame, and the curve repaints only when a
    value moved or one of its Tweens runs. Edits go through the parameters with change gestures.

    Drawing is in the component's own pixels: the plot is (1, 1, W, H) with W = width - 2 and
    H = height - 2, 20 Hz .. 20 kHz on a log axis, 0 dB in the middle and 18 dB for the half-height
    less 6 pixels. Message thread only.

    The state is public, as the editor sets scopeRing and the panel sets sampleRate directly.

    The class is defined in three files by concern: EqCurve.cpp (stage parameters, response model,
    axes, and the analyser's per-frame feed, which EqAnalyser carries out), EqCurveInteraction.cpp
    (mouse, typed frequency, tooltip) and EqCurvePainting.cpp (colours, paths and painting);
    EqCurveFigures.h holds the figures they share. */
class EqCurve : public juce::Component,
                public juce::SettableTooltipClient
{
public:
    enum Handle
    {
        highPassHandle = 0,
        bell1Handle = 1,
        bell2Handle = 2,
        lowPassHandle = 3,
        numHandles = 4
    };

    enum SlopeIndex
    {
        slope12 = 0,
        slope24 = 1,
        slopeShelf = 2,
        slope48 = 3
    };

    /** The slope indices in the order editing steps through them: Shelf, 12, 24, 48 dB/oct. */
    static constexpr std::array<int, 4> slopeCycleOrder { slopeShelf, slope12, slope24, slope48 };

    /** The place of a slope index in slopeCycleOrder. */
    static int slopeCyclePosition (int slopeIndex) noexcept;

    /** Looks up the on switches and the DRY-level parameters once and shows the OUT stage. The tree
        must outlive the curve. */
    explicit EqCurve (juce::AudioProcessorValueTreeState& parameters);

    /** Ends the gestures of a drag still in progress and turns the scope ring's feed off when this
        curve had a tap selected. */
    ~EqCurve() override;

    //==============================================================================
    // Stage and polling

    /** Shows DRY when `dry`, else OUT when `out`, else IN: binds the stage's 14 parameters, empties
        the analyser display and refreshes. */
    void setStage (bool dry, bool out);

    /** Per-frame poll: a parameter that moved by more than 1e-5 (normalised) or a changed on switch
        marks the curve dirty and repaints; a running Tween repaints. */
    void refresh();

    /** Forgets every cached value, then refresh(). */
    void forceRefresh();

    /** Sets the colour scheme (not owned; may be null: nothing is painted) and derives the analyser
        colour from it. */
    void setScheme (const ColourScheme* newScheme);

    /** The shown stage's on switch: true when absent or on. */
    bool isStageOn() const;

    /** Sets the tooltip text from the hover state. */
    void updateTooltip();

    /** The IN/OUT badge: (width - 82, 4, 34, 14), empty while DRY is shown. */
    juce::Rectangle<float> inOutBadgeBounds() const;

    /** The WET/DRY badge: (width - 42, 4, 38, 14). */
    juce::Rectangle<float> wetDryBadgeBounds() const;

    /** The power switch: (4, 4, 15, 15). */
    static juce::Rectangle<float> powerSwitchBounds();

    //==============================================================================
    // Response model (dB); fs = sampleRate

    /** The low-pass (true) or high-pass resonance; 0.70710677 when absent. */
    float edgeResonance (bool lowPass) const;

    /** The low-pass (true) or high-pass shelf gain in dB; -6 when absent. */
    float edgeShelfDb (bool lowPass) const;

    /** The level of the low-pass (true) or high-pass edge at f Hz: off (0 dB) at 20 kHz and up
        (low-pass) or 20 Hz and down (high-pass); a high or low shelf for the Shelf slope; else a
        cascade of 1, 2 or 4 second-order sections whose sharpest section carries the resonance. */
    float edgeResponseDb (bool lowPass, float f) const;

    /** The level of bell 0 or 1 at f Hz: 0 dB for a gain within 0.0001 dB of 0; a full notch at the
        bottom of the gain range (-17.95 dB and below), as the audio path does. */
    float bellResponseDb (int bell, float f) const;

    /** The level of the whole stage at f Hz: both edges and both bells (the on switch aside). */
    float totalResponseDb (float f) const;

    /** Keeps the low-pass at least an octave above the high-pass when both exist: the moved filter
        keeps its value unless the other would leave the high-pass range, in which case the pair is
        pushed to that end of the range, one octave apart. */
    void enforceFilterGap (float& hp, float& lp, bool lowPassMoved) const;

    //==============================================================================
    // Axes

    /** The plot rectangle (1, 1, max (w - 2, 0), max (h - 2, 0)) for this size. */
    juce::Rectangle<float> plotBounds() const;

    /** x of a frequency on the plot (log axis, 20 Hz .. 20 kHz, clamped). */
    static float frequencyToX (float f, juce::Rectangle<float> plot);

    /** The frequency at x on a plot of width w (clamped to 20 Hz .. 20 kHz). */
    static float xToFrequency (float x, float plotWidth);

    /** y of a level on the plot, L / 18 clamped to -1..1 (the handles' mapping). */
    static float levelToY (float levelDb, juce::Rectangle<float> plot);

    /** Height of 18 dB on a plot of height h: max (h / 2 - 6, 1). */
    static float levelRange (float plotHeight) noexcept;

    //==============================================================================
    // Interaction

    /** The position of a handle on the plot: the edges ride on the drawn curve, a bell shows its own
        gain. */
    juce::Point<float> handlePosition (int handle, juce::Rectangle<float> plot) const;

    /** The handle strictly closer than 14 pixels to p (the lower number on a tie), or -1. */
    int hitTestHandle (juce::Point<float> p) const;

    /** Records the drag anchor: the mouse position and the handle's values (frequency, partner
        frequency and slope position for an edge; frequency, gain and normalised Q for a bell). */
    void captureDragStart (int handle, juce::Point<float> p, bool fine);

    /** The frequency parameter of a handle (null when absent or out of range). */
    juce::RangedAudioParameter* frequencyParameterOf (int handle) const;

    /** Applies a committed typed frequency to a handle: parsed, clamped to the range, with the
        one-octave rule for the edges. What the typed-entry callback runs. */
    void commitTypedFrequency (int handle, const juce::String& text);

    /** The readout line for a handle ("1.5 kHz - 24 dB/oct  Q 0.71"), or empty for -1. */
    juce::String readoutText (int handle) const;

    //==============================================================================
    // Analyser and painting

    /** Every analyser display level to -84 dB, no data; the paths are not marked dirty. */
    void resetAnalyser();

    /** One analyser frame: dt is the frame's elapsed time in seconds; `running` is false while the
        panel is closed or the plug-in bypassed (then the tap is switched off and a shown spectrum is
        cleared). After a change of the tap (a new stage, or the panel opened again) the display
        only decays until the ring holds 4096 samples of the new tap: the frame that changes the tap
        takes no snapshot, and the ring reads empty until the audio thread records the new tap.
        Does nothing without a scope ring. */
    void updateAnalyser (float dt, bool running);

    /** The analyser level offset of the DRY stage in dB (0 for IN and OUT): the DRY knob, the
        automatic dry compensation and the dry share of MIX (floored at -100 dB). */
    float dryLevelOffsetDb() const;

    /** Rebuilds the response paths (when curveDirty) and the analyser paths (when analyserDirty). */
    void rebuildPaths();

    //==============================================================================
    void mouseMove (const juce::MouseEvent&) override;
    void mouseExit (const juce::MouseEvent&) override;
    void mouseDown (const juce::MouseEvent&) override;
    void mouseDrag (const juce::MouseEvent&) override;
    void mouseUp (const juce::MouseEvent&) override;
    void mouseDoubleClick (const juce::MouseEvent&) override;
    void mouseWheelMove (const juce::MouseEvent&, const juce::MouseWheelDetails&) override; // ignored while dragging
    void paint (juce::Graphics&) override;
    void resized() override;

    //==============================================================================
    struct BellParameters
    {
        juce::RangedAudioParameter* freq = nullptr;
        juce::RangedAudioParameter* gain = nullptr;
        juce::RangedAudioParameter* q = nullptr;
    };

    static constexpr int numStageParameters = 14;
    static constexpr float hitRadius = 14.0f;          // pixels
    static constexpr float defaultSampleRate = 48000.0f;

    juce::AudioProcessorValueTreeState& parameters;
    const ColourScheme* scheme = nullptr;
    bool stageIsOut = false;
    bool stageIsDry = false;
    bool lastStageOn = true;
    juce::RangedAudioParameter* mixParam = nullptr;
    juce::RangedAudioParameter* knubParam = nullptr;
    juce::RangedAudioParameter* buzzParam = nullptr;
    juce::RangedAudioParameter* wideParam = nullptr;
    juce::RangedAudioParameter* dispParam = nullptr;
    juce::RangedAudioParameter* dryGainParam = nullptr;
    double sampleRate = defaultSampleRate;
    juce::RangedAudioParameter* hpFreq = nullptr;
    juce::RangedAudioParameter* lpFreq = nullptr;
    juce::RangedAudioParameter* hpSlope = nullptr;
    juce::RangedAudioParameter* hpRes = nullptr;
    juce::RangedAudioParameter* lpRes = nullptr;
    juce::RangedAudioParameter* hpShelf = nullptr;
    juce::RangedAudioParameter* lpShelf = nullptr;
    juce::RangedAudioParameter* lpSlope = nullptr;
    std::array<BellParameters, 2> bells {};
    std::array<float, numStageParameters> cachedValues {};
    int hoverHandle = -1;
    int dragHandle = -1;
    int wheelHandle = -1;
    float wheelAccumulator = 0.0f;
    std::array<juce::RangedAudioParameter*, 3> stageOnParams {}; // IN, OUT, DRY
    bool wetDryBadgeHovered = false;
    bool inOutBadgeHovered = false;
    bool switchHovered = false;
    Tween switchHoverTween;
    Tween switchTween;
    bool switchTweenStarted = false;
    Tween curveTween;
    bool curveTweenStarted = false;
    juce::Point<float> dragStartPos;
    float dragStartFreq = 0.0f;
    float dragStartGain = 0.0f;
    float dragPartnerFreq = 0.0f;
    float dragStartQ = 0.0f;
    int dragStartSlopePos = 0;
    bool dragFine = false;
    juce::Path curveStroke;
    juce::Path curveFill;
    bool curveDirty = true;
    qfn::TypedValueEntry freqEditor;
    ScopeRing* scopeRing = nullptr; // the processor's, set by the editor
    EqAnalyser analyser;
    juce::Path analyserFill;
    juce::Path analyserStroke;
    bool analyserDirty = true;
    juce::Colour analyserColour;

private:
    /** The 14 stage parameters in cache order. */
    std::array<juce::RangedAudioParameter*, numStageParameters> stageParameters() const;

    /** Calls fn for every existing parameter a drag of the handle writes (gestures). */
    template <typename Fn>
    void forEachDragParameter (int handle, Fn&& fn) const;

    void dragEdge (int handle, juce::Point<float> p);
    void dragBell (int handle, juce::Point<float> p);
    void fineDrag (int handle, float dy);
    void endDrag(); // ends the drag's gestures; nothing when no drag runs
    void setCursorFor (bool dragging, bool fine, bool pointing);
    void updateSpotHover (juce::Point<float> p);
    void paintGrid (juce::Graphics&, float k) const;
    void paintHandles (juce::Graphics&, float k) const;
    void paintBadgesAndReadout (juce::Graphics&, float k) const;

    JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR (EqCurve)
};
