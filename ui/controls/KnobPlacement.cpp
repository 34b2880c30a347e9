// Sizing a knob and placing it around its centre from one set of logical measures.

#include "ui/controls/KnobPlacement.h"

#include <cmath>

namespace qfn
{
juce::Rectangle<int> KnobPlacement::apply (KnubKnob& knob, juce::Point<float> centre) const
{
    KnubKnob::Geometry knobGeometry;
    knobGeometry.radius = radius;
    knobGeometry.labelY = gap + body;
    knobGeometry.labelHeight = labelBand;
    knobGeometry.labelFontHeight = fontHeight;
    knob.setGeometry (knobGeometry);

    // Halves round away from zero (C roundf).
    return { (int) std::round (centre.x - width / 2.0f), (int) std::round (centre.y - radius - gap), (int) width,
             (int) std::ceil (height()) };
}
} // namespace qfn
