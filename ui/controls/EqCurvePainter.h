#pragma once

#include "presets/ColourScheme.h"
#include "ui/controls/EqAnalyser.h"

#include <juce_gui_basics/juce_gui_basics.h>

#include <array>

namespace qfn
{
class EqResponseModel;

/** Draws the EQ curve: the frame, the grid, the analyser's spectrum, the stage's response, the four
    handles, the power switch, the badges and the value readout. It keeps the response and spectrum
    paths between frames and rebuilds one only after responseChanged() or spectrumChanged() (or a new
    plot size). It reads what it draws and changes nothing else. Message thread only. */
class EqCurvePainter
{
public:
    /** What the component shows this frame besides the stage's values. */
    struct Frame
    {
        int hoverHandle = -1;
        int dragHandle = -1;
        bool inOutBadgeHovered = false;
        bool wetDryBadgeHovered = false;
        float stageOn = 1.0f;     // 0 (off: everything dims to 35 %) .. 1 (on)
        float switchOn = 1.0f;    // the switch's own position, 0..1
        float switchHover = 0.0f; // 0..1
    };

    using Spectrum = std::array<float, EqAnalyser::numBands>;

    /** Sets the colour scheme (not owned; may be null: nothing is painted) and derives the analyser
        colour from it: the primary hue at 0.55 x its saturation and full brightness, moved toward
        the effects accent until it stands 0.38 above the background's perceived brightness (at most
        eight moves of 30 %). */
    void setScheme (const ColourScheme* newScheme);
    const ColourScheme* getScheme() const noexcept { return scheme; }
    juce::Colour getAnalyserColour() const noexcept { return analyserColour; }

    /** The response or the spectrum needs drawing again. */
    void responseChanged() noexcept { responseDirty = true; }
    void spectrumChanged() noexcept { spectrumDirty = true; }

    /** Rebuilds the paths that are marked for it on the plot of a w by h curve: the response at
        2 x the plot width points (220 .. 1600), the spectrum (null: none shown) at every band. */
    void rebuildPaths (const EqResponseModel& model, const Spectrum* spectrum, int width, int height);

    const juce::Path& getResponseStroke() const noexcept { return responseStroke; }
    const juce::Path& getResponseFill() const noexcept { return responseFill; }
    const juce::Path& getSpectrumStroke() const noexcept { return spectrumStroke; }
    const juce::Path& getSpectrumFill() const noexcept { return spectrumFill; }

    /** Paints a curve of w by h pixels; nothing without a scheme. */
    void paint (juce::Graphics& g, int width, int height, const EqResponseModel& model, const Spectrum* spectrum,
                const Frame& frame);

private:
    void paintGrid (juce::Graphics&, juce::Rectangle<float> plot, float k) const;
    void paintHandles (juce::Graphics&, juce::Rectangle<float> plot, const EqResponseModel&, const Frame&, float k) const;
    void paintBadgesAndReadout (juce::Graphics&, int width, const EqResponseModel&, const Frame&, float k) const;

    const ColourScheme* scheme = nullptr;
    juce::Colour analyserColour;
    juce::Path responseStroke, responseFill;
    juce::Path spectrumStroke, spectrumFill;
    bool responseDirty = true;
    bool spectrumDirty = true;
    juce::Rectangle<float> builtPlot; // the plot the paths were built for
};
} // namespace qfn
