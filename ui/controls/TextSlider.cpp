// The MIX and DRY strips: their value text, the drag with fine steps, typed entry and reset to the default.

#include "ui/controls/TextSlider.h"
#include "ui/controls/KnubLnF.h"

#include "ui/controls/DrawingRoutines.h"
#include "ui/controls/KnubTypefaces.h"

#include <cmath>

namespace qfn
{
namespace
{
constexpr float sideMargin = 7.0f;  // strip edge to the text group
constexpr float labelGap = 9.0f;    // label to value column
constexpr float valueAreaLead = 12.0f; // the entry's hit area reaches this far left of the value column

/** Width of the glyph bounding box of `text` laid out on one line. */
float glyphWidth (const juce::Font& font, const juce::String& text)
{
    juce::GlyphArrangement glyphs;
    glyphs.addLineOfText (font, text, 0.0f, 0.0f);
    // Index -1 takes every glyph, and true counts whitespace, so the blank in "50 %" adds to the
    // width.
    return glyphs.getBoundingBox (0, -1, true).getWidth();
}
} // namespace

// getParameter gives null for an unknown ID; the mouse handlers, refresh and getValueText check
// for that before use.
TextSlider::TextSlider (juce::AudioProcessorValueTreeState& state, const juce::String& parameterID,
                        const juce::String& labelText)
    : label (labelText), parameter (state.getParameter (parameterID))
{
    setMouseCursor (juce::MouseCursor::UpDownResizeCursor);
    setName (label);
}

TextSlider::~TextSlider()
{
    // A strip deleted in the middle of a drag (the editor closing) still closes its gesture: a host
    // recording automation must never see a gesture begin without its end.
    if (dragging && parameter != nullptr)
        parameter->endChangeGesture();
}

void TextSlider::setValueKind (int newKind)
{
    // The early return spares a repaint when the kind is unchanged.
    if (newKind == valueKind)
        return;
    valueKind = newKind;
    repaint();
}

void TextSlider::refresh()
{
    // The 1e-4 tolerance keeps timer ticks without a real change from repainting.
    const auto value = parameter != nullptr ? parameter->getValue() : 0.0f;
    if (std::abs (value - shownValue) > 1.0e-4f)
    {
        shownValue = value;
        repaint();
    }
}

void TextSlider::setDefaultValueProvider (std::function<double (const juce::String&, double)> provider)
{
    defaultValueProvider = std::move (provider);
}

//==============================================================================
juce::String TextSlider::formatValue (float plainValue) const
{
    if (valueKind == decibelKind)
    {
        // Values that would print as zero lose their sign: 0.03 reads "0.0 dB" rather than "+0.0
        // dB", and 1.5 reads "+1.5 dB".
        const auto x = std::abs (plainValue) < 0.05f ? 0.0f : plainValue;
        return (x > 0.0f ? "+" : "") + juce::String (x, 1) + " dB";
    }

    // A percent value rounds to a whole number: 49.6 reads "50 %".
    return juce::String (juce::roundToInt (plainValue)) + " %";
}

float TextSlider::legalValueAt (float normalised) const
{
    // The parameter's own conversion clamps to 0..1 and snaps to a legal value.
    return parameter->convertFrom0to1 (normalised);
}

juce::String TextSlider::getValueText() const
{
    // legalValueAt dereferences the parameter, so the null case is settled here first.
    return formatValue (parameter != nullptr ? legalValueAt (shownValue) : 0.0f);
}

juce::Font TextSlider::getFont() const
{
    return getUiFont (fontHeight, true);
}

TextSlider::Layout TextSlider::computeLayout() const
{
    const auto font = getFont();
    const auto width = (float) getWidth();
    const auto height = (float) getHeight();
    const auto inner = std::max (width - 2.0f * sideMargin, 0.0f);
    const auto labelWidth = glyphWidth (font, label);

    auto valueWidth = 0.0f;
    if (parameter != nullptr)
    {
        const auto& range = parameter->getNormalisableRange();
        // The column is sized from the text of both range ends, so its place stays fixed while the
        // value changes.
        valueWidth = std::max (glyphWidth (font, formatValue (range.start)), glyphWidth (font, formatValue (range.end)));
    }

    // Centres the group "label, gap, value column" between the two side margins.
    const auto centring = std::max ((inner - (labelWidth + labelGap + valueWidth)) / 2.0f, 0.0f);

    // Example: a width of 120 gives an inner width of 106; a label of 20 px and a value of 30 px
    // make a 59 px group, so centring is 23.5. The value text then ends at x 89.5, the label ends
    // at 50.5, and the value area spans 47.5 to 89.5.
    Layout layout;
    layout.valueText = { sideMargin, 0.0f, std::max (inner - centring, 0.0f), height };
    layout.labelText = { sideMargin, 0.0f, std::max (inner - (valueWidth + labelGap + centring), 0.0f), height };
    layout.valueArea = { width - sideMargin - centring - (valueWidth + valueAreaLead), 0.0f, valueWidth + valueAreaLead, height };
    return layout;
}

juce::Rectangle<float> TextSlider::getValueArea() const
{
    return computeLayout().valueArea;
}

//==============================================================================
void TextSlider::paint (juce::Graphics& g)
{
    const auto* scheme = KnubLnF::findScheme (*this); // null outside the editor's look-and-feel: nothing drawn
    if (scheme == nullptr)
        return;

    // A drag brightens the most, a hover less, and rest the least.
    const auto brighten = dragging ? 0.34f : (hovered ? 0.22f : 0.1f);
    g.setColour (scheme->panelAccent.brighter (brighten));
    g.fillPath (makeCutCornerPath (getLocalBounds().toFloat(), 8.0f, 2.0f, 8.0f, 2.0f));

    const auto layout = computeLayout();
    g.setFont (getFont());

    // While the entry is open it shows the value itself, so the painted text would appear twice.
    if (! textEntry.isOpen())
    {
        g.setColour (scheme->primary);
        g.drawText (getValueText(), layout.valueText, juce::Justification::centredRight);
    }

    g.setColour (scheme->dim);
    g.drawText (label, layout.labelText, juce::Justification::centredRight);
}

//==============================================================================
void TextSlider::mouseEnter (const juce::MouseEvent&)
{
    hovered = true;
    repaint();
}

void TextSlider::mouseExit (const juce::MouseEvent&)
{
    hovered = false;
    repaint();
}

void TextSlider::beginDrag (const juce::MouseEvent& event)
{
    // The drag measures from these anchors, so re-anchoring here restarts the distance count at
    // the current mouse position.
    dragStartY = (float) event.y;
    dragStartNormalised = parameter->getValue();
    dragStartValue = legalValueAt (dragStartNormalised);
}

void TextSlider::mouseDown (const juce::MouseEvent& event)
{
    if (parameter == nullptr || textEntry.isOpen())
        return;

    // The gesture opened here is closed by mouseUp, or by the destructor when the strip goes away
    // mid-drag.
    dragging = true;
    fineMode = event.mods.isShiftDown();
    beginDrag (event);
    parameter->beginChangeGesture();
    repaint();
}

void TextSlider::mouseDrag (const juce::MouseEvent& event)
{
    if (! dragging || parameter == nullptr)
        return;

    // Re-anchoring on a shift change keeps the value from jumping when the drag switches between
    // coarse and fine.
    if (event.mods.isShiftDown() != fineMode)
    {
        fineMode = event.mods.isShiftDown();
        beginDrag (event);
    }

    // Positive when the mouse has moved up, because screen y grows downward.
    const auto up = (double) (dragStartY - (float) event.y);
    float normalised;

    if (! fineMode)
    {
        // Example: an anchor of 0.25 dragged 80 px up gives 0.25 + 80 / 160 = 0.75.
        normalised = (float) juce::jlimit (0.0, 1.0, (double) dragStartNormalised + up / coarseDragPixels);
    }
    else
    {
        // From the anchor value rounded to the step grid, one step per 8 px.
        const auto step = valueKind == decibelKind ? 0.1 : 1.0;
        // Example: an anchor of 1.5 dB is 15 steps, and 16 px up adds 2 steps, giving 1.7 dB; an
        // anchor of 50 % moved 20 px up adds round (2.5) = 3 steps, giving 53 %.
        const auto steps = std::round ((double) dragStartValue / step) + std::round (up * fineStepsPerPixel);
        // The result is clamped in plain units to the range's legal ends before it is converted
        // back to 0..1.
        const auto value = juce::jlimit ((double) legalValueAt (0.0f), (double) legalValueAt (1.0f), steps * step);
        normalised = parameter->convertTo0to1 ((float) value);
    }

    parameter->setValueNotifyingHost (normalised);
    refresh();
}

void TextSlider::mouseUp (const juce::MouseEvent&)
{
    if (! dragging)
        return;

    dragging = false;
    if (parameter != nullptr)
        parameter->endChangeGesture();
    repaint();
}

void TextSlider::mouseDoubleClick (const juce::MouseEvent& event)
{
    if (parameter == nullptr)
        return;

    // A double click on the value opens the typed entry; anywhere else it resets the value.
    if (getValueArea().contains (event.position))
    {
        if (! textEntry.isOpen() && KnubLnF::findScheme (*this) != nullptr) // no entry outside the editor's look-and-feel
            openTextEntry();
        return;
    }

    const auto& range = parameter->getNormalisableRange();
    // getDefaultValue is normalised; the provider is asked in plain units.
    auto target = (double) range.convertFrom0to1 (parameter->getDefaultValue());

    if (defaultValueProvider)
        target = juce::jlimit ((double) range.start, (double) range.end,
                               defaultValueProvider (parameter->getParameterID(), target));

    // Setting the value in one begin/end pair lets a host record the reset as a single change.
    setValueAsGesture ((float) target);
    refresh();
}

void TextSlider::setValueAsGesture (float plainValue)
{
    parameter->beginChangeGesture();
    parameter->setValueNotifyingHost (parameter->convertTo0to1 (plainValue));
    parameter->endChangeGesture();
}

//==============================================================================
void TextSlider::openTextEntry()
{
    // Refreshing first makes the entry start from the current value rather than a stale one.
    refresh();

    qfn::TypedValueEntry::Options options;
    options.font = getFont();
    options.justification = juce::Justification::centredRight;
    options.allowedCharacters = entryCharacters;
    options.background = juce::Colours::transparentBlack;
    const auto& scheme = KnubLnF::schemeFor (*this);
    options.text = scheme.primary;
    options.highlight = scheme.primary.withAlpha ((juce::uint8) 0x59);
    options.highlightedText = scheme.primary;
    options.outline = juce::Colours::transparentBlack;
    options.focusedOutline = juce::Colours::transparentBlack;

    // On commit, the callback parses the typed text and applies it.
    textEntry.open (*this, getValueArea().toNearestInt(), getValueText(), options,
                    [this] (const juce::String& text) { applyTypedText (text); });
    repaint();
}

void TextSlider::commitTextEntry()
{
    textEntry.commit();
}

void TextSlider::applyTypedText (const juce::String& text)
{
    // Each listed character is dropped, so "+1.5 dB" becomes "+1.5" and "50 %" becomes "50".
    auto value = text.trim().removeCharacters ("% dDbB").getDoubleValue();
    if (std::isnan (value))
        value = 0.0; // no number; an overflow (inf) is clamped like any other large value

    if (parameter != nullptr)
    {
        const auto clamped = juce::jlimit ((double) legalValueAt (0.0f), (double) legalValueAt (1.0f), value);
        // The clamped number is snapped to the parameter's legal grid before it is set, all within
        // one gesture.
        setValueAsGesture (parameter->getNormalisableRange().snapToLegalValue ((float) clamped));
    }

    // Repaints the strip when the value that was set differs from the one last shown.
    refresh();
}

void TextSlider::closeTextEntry()
{
    textEntry.cancel();
}
} // namespace qfn
