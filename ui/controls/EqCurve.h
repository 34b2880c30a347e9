#pragma once

#include "presets/ColourScheme.h"
#include "ui/controls/EqAnalyser.h"
#include "ui/controls/EqCurvePainter.h"
#include "ui/controls/EqResponseModel.h"
#include "ui/controls/TypedValueEntry.h"
#include "ui/controls/Tween.h"

#include <juce_audio_processors/juce_audio_processors.h>
#include <juce_gui_basics/juce_gui_basics.h>

namespace qfn
{
class ScopeRing;

/** The equaliser display and editor of the advanced panel. It shows one of the three equaliser
    stages (IN, OUT or DRY, see EqResponseModel): the stage's magnitude response over a spectrum of
    the stage's signal from the processor's ScopeRing (EqAnalyser), with four handles (high-pass,
    bell 1, bell 2, low-pass) to edit it, a power switch for the stage and two badges that choose it.

    Mouse: dragging a bell moves its frequency (by the ratio of log-axis positions) and its gain (by
    height); dragging an edge moves its frequency, keeps the low-pass an octave above the high-pass,
    and sets its resonance or shelf gain from the height; ctrl-dragging or the wheel changes a bell's
    Q or an edge's slope; a double click resets a handle; a right click opens a typed frequency entry.
    Every edit goes through the parameters with change gestures.

    It does not listen to parameters: the editor's frame timer calls refresh() (through
    AdvancedPanel::refresh) and updateAnalyser() every frame, and the curve repaints only when a
    value moved or one of its Tweens runs. Coordinates are the component's own pixels (EqCurveAxes).
    Message thread only. */
class EqCurve : public juce::Component,
                public juce::SettableTooltipClient
{
public:
    using Model = EqResponseModel;

    /** Binds the OUT stage of the tree, which must outlive the curve. */
    explicit EqCurve (juce::AudioProcessorValueTreeState& parameters);

    /** Ends the gestures of a drag still in progress and turns the scope ring's feed off when this
        curve had a tap selected. */
    ~EqCurve() override;

    /** Shows DRY when `dry`, else OUT when `out`, else IN: empties the analyser display and
        refreshes. */
    void setStage (bool dry, bool out);

    /** Per-frame poll: a stage parameter that moved or a changed on switch redraws the response; a
        running Tween repaints. */
    void refresh();

    /** Forgets every polled value, then refresh(). */
    void forceRefresh();

    /** The scheme the curve paints with: its look-and-feel's, taken when that changes or the curve
        is moved to another parent; null (nothing painted) outside the editor's look-and-feel. */
    const ColourScheme* getScheme() const noexcept { return painter.getScheme(); }

    /** Sets the rate (Hz) the response is computed at and redraws; rates not above 0 and the current
        rate are ignored. */
    void setSampleRate (double rate);

    /** The processor's scope ring the analyser reads (not owned; null: no analyser). */
    void setScopeRing (ScopeRing* ring) noexcept { scopeRing = ring; }
    const ScopeRing* getScopeRing() const noexcept { return scopeRing; }

    /** One analyser frame: dt is the frame's elapsed time in seconds; `running` is false while the
        panel is closed or the plug-in bypassed (then the tap is switched off and a shown spectrum is
        cleared). After a change of the tap (a new stage, or the panel opened again) the display
        only decays until the ring holds 4096 samples of the new tap. Does nothing without a ring.
        True when the shown spectrum changed (and a repaint was asked for). */
    bool updateAnalyser (float dt, bool running);

    /** The shown stage's on switch: true when absent or on. */
    bool isStageOn() const { return model.isStageOn(); }

    /** What the curve shows: the stage and its response, the spectrum, and how it is drawn. */
    const Model& getModel() const noexcept { return model; }
    const qfn::EqAnalyser& getAnalyser() const noexcept { return analyser; }
    const qfn::EqCurvePainter& getPainter() const noexcept { return painter; }

    /** True while one of the curve's Tweens (switch, hover, dimming) runs. */
    bool isAnimating() const noexcept;

    //==============================================================================
    /** The plot rectangle (1, 1, max (w - 2, 0), max (h - 2, 0)). */
    juce::Rectangle<float> plotBounds() const;

    /** The IN/OUT badge (empty while DRY is shown), the WET/DRY badge and the power switch. */
    juce::Rectangle<float> inOutBadgeBounds() const;
    juce::Rectangle<float> wetDryBadgeBounds() const;
    static juce::Rectangle<float> powerSwitchBounds();

    /** The position of a handle on the plot (EqCurveAxes::handlePosition). */
    juce::Point<float> handlePosition (int handle, juce::Rectangle<float> plot) const;

    /** The handle strictly closer than 14 pixels to p (the lower number on a tie), or -1. */
    int hitTestHandle (juce::Point<float> p) const;

    /** The handle under the mouse and the one being dragged (-1 for none). */
    int getHoverHandle() const noexcept { return hoverHandle; }
    int getDragHandle() const noexcept { return dragHandle; }

    /** Applies a committed typed frequency to a handle: parsed, clamped to the range, with the
        one-octave rule for the edges. What the typed-entry callback runs. */
    void commitTypedFrequency (int handle, const juce::String& text);

    /** The typed frequency entry's text field while it is open, else null. */
    juce::TextEditor* getFrequencyField() const noexcept { return freqEditor.getField(); }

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
    void lookAndFeelChanged() override;
    void parentHierarchyChanged() override;

private:
    static constexpr float hitRadius = 14.0f; // pixels

    /** Calls fn for every existing parameter a drag of the handle writes (gestures). */
    template <typename Fn>
    void forEachDragParameter (int handle, Fn&& fn) const;

    void captureDragStart (int handle, juce::Point<float> p, bool fine);
    void dragEdge (int handle, juce::Point<float> p);
    void dragBell (int handle, juce::Point<float> p);
    void fineDrag (int handle, float dy);
    void endDrag(); // ends the drag's gestures; nothing when no drag runs
    void responseEdited(); // a value was written from here: redraw now
    void setCursorFor (bool dragging, bool fine, bool pointing);
    void updateSpotHover (juce::Point<float> p);
    void updateTooltip();
    void followScheme(); // hands the look-and-feel's scheme to the painter and repaints

    Model model;
    qfn::EqAnalyser analyser;
    qfn::EqCurvePainter painter;
    ScopeRing* scopeRing = nullptr;

    int hoverHandle = -1;
    int dragHandle = -1;
    int wheelHandle = -1;
    float wheelAccumulator = 0.0f;
    bool wetDryBadgeHovered = false;
    bool inOutBadgeHovered = false;
    bool switchHovered = false;
    Tween switchHoverTween;
    Tween switchTween;
    Tween curveTween;
    bool tweensStarted = false;

    juce::Point<float> dragStartPos;
    float dragStartFreq = 0.0f;
    float dragStartGain = 0.0f;
    float dragPartnerFreq = 0.0f;
    float dragStartQ = 0.0f;
    int dragStartSlopePos = 0;
    bool dragFine = false;

    qfn::TypedValueEntry freqEditor;

    JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR (EqCurve)
};
} // namespace qfn
