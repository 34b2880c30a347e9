// A meter's level as text, refreshed every frame and repainted only when the text changes.

#include "ui/controls/MeterReadout.h"
#include "ui/controls/KnubLnF.h"

#include "ui/controls/KnubTypefaces.h"

namespace qfn
{
namespace
{
constexpr float silenceDb = -59.95f;      // anything at or below would print as -60.0: shown as "-inf"
constexpr float fontHeightRatio = 0.72f;  // of the readout height
constexpr juce::uint8 textAlpha = 224;
} // namespace

MeterReadout::MeterReadout()
{
    setInterceptsMouseClicks (false, false);
}

MeterReadout::~MeterReadout() = default;

juce::String MeterReadout::formatLevel (float db)
{
    return db <= silenceDb ? juce::String ("-inf") : juce::String (db, 1);
}

juce::String MeterReadout::currentText() const
{
    return meter != nullptr ? formatLevel (meter->getLevelDb()) : juce::String ("--");
}

void MeterReadout::update()
{
    auto fresh = currentText();

    if (fresh != text)
    {
        text = std::move (fresh);
        repaint();
    }
}

void MeterReadout::paint (juce::Graphics& g)
{
    const auto* scheme = KnubLnF::findScheme (*this); // null outside the editor's look-and-feel: nothing drawn
    if (scheme == nullptr)
        return;

    g.setFont (getUiFontBold (fontHeightRatio * (float) getHeight()));
    g.setColour (scheme->text.withAlpha (textAlpha));
    g.drawText (currentText(), getLocalBounds().toFloat(), juce::Justification::centred, false);
}
} // namespace qfn
