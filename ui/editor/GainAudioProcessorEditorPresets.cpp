// Preset loads seen from the editor: the loaded preset's values and the glides a load starts.

#include "ui/editor/GainAudioProcessorEditor.h"

#include "processor/ParameterLayout.h"

#include <algorithm>
#include <cmath>
#include <limits>

namespace
{
/** How long after its glides end a preset load waits for the parameter tree to catch up, ms. */
constexpr juce::uint32 settleTimeoutMs = 1000;
} // namespace

double GainAudioProcessorEditor::presetValueFor (const juce::String& parameterId, double fallback) const
{
    const auto* manager = processor.presetManager.get();
    if (manager == nullptr || manager->currentIndex < 0 || manager->currentIndex >= (int) manager->entries.size())
        return fallback;

    const auto& preset = manager->entries[(size_t) manager->currentIndex].tree;
    for (const auto& child : preset)
    {
        if (child.getProperty ("id").toString() == parameterId)
        {
            if (! child.hasProperty ("value"))
                return fallback;
            return (double) (float) child.getProperty ("value");
        }
    }
    return fallback;
}

void GainAudioProcessorEditor::takePresetSnapshot()
{
    glideSnapshot.clear();
    for (const auto& id : getSavedParameterIds())
        if (auto* parameter = processor.parameters.getParameter (id))
            glideSnapshot[id] = parameter->convertFrom0to1 (parameter->getValue());
}

void GainAudioProcessorEditor::startPresetGlides()
{
    if (! glideSnapshot.empty())
    {
        const auto now = (std::int64_t) juce::Time::getMillisecondCounter();
        for (const auto& [id, before] : glideSnapshot)
        {
            // Switches and choices have no way between their values: they keep what the load gave
            // them. Writing one back afterwards would also look like a user's change (a SYNC flip
            // moves the SHIFT knob to its stash).
            auto* parameter = processor.parameters.getParameter (id);
            if (parameter == nullptr || parameter->isBoolean() || parameter->isDiscrete())
                continue;

            const auto after = parameter->convertFrom0to1 (parameter->getValue());
            if (std::abs (after - before) < 1.0e-6f)
                continue;

            glides.erase (std::remove_if (glides.begin(), glides.end(),
                                          [&id = id] (const GlideEntry& glide) { return glide.parameterId == id; }),
                          glides.end());
            glides.push_back ({ id, before, after, now, glideDurationMs });
            settlingGlideIds.addIfNotAlreadyThere (id);
        }
        glideSnapshot.clear();
        settleDeadlineMs = (juce::uint32) now + (juce::uint32) glideDurationMs + settleTimeoutMs;
        stepParameterGlides(); // every new glide's parameter goes back to its start value at once
    }

    if (presetBar != nullptr)
        presetBar->refreshName();
    repaint();
}

void GainAudioProcessorEditor::stepParameterGlides()
{
    const auto now = juce::Time::getMillisecondCounter();
    if (glides.empty())
    {
        settlePresetLoad (now);
        return;
    }

    auto kept = glides.begin();
    for (auto& glide : glides)
    {
        // Elapsed time in modular 32-bit arithmetic, so the counter's wrap-around cannot stall a glide.
        const auto elapsedMs = (juce::uint32) (now - (juce::uint32) glide.startMs);
        const auto t = juce::jlimit (0.0f, 1.0f, (float) elapsedMs / (float) glide.durationMs);

        if (auto* parameter = processor.parameters.getParameter (glide.parameterId))
        {
            // Cubic ease-out: 1 - (1 - t)^3.
            const auto plain = t >= 1.0f ? glide.to : glide.from + (glide.to - glide.from) * (1.0f - std::pow (1.0f - t, 3.0f));
            const auto normalised = juce::jlimit (0.0f, 1.0f, parameter->getNormalisableRange().convertTo0to1 (plain));
            parameter->setValueNotifyingHost (normalised);
        }

        if (t < 1.0f)
            *kept++ = glide;
    }
    glides.erase (kept, glides.end());
}

void GainAudioProcessorEditor::settlePresetLoad (juce::uint32 nowMs)
{
    if (settlingGlideIds.isEmpty())
        return;

    // The tree copies a parameter's value on its own timer; until it holds every glide's final value
    // a copy may still arrive and set the modified mark.
    const auto& tree = processor.parameters;
    for (const auto& id : settlingGlideIds)
    {
        auto* parameter = tree.getParameter (id);
        const auto child = tree.state.getChildWithProperty ("id", id);
        if (parameter != nullptr && child.isValid()
            && (float) child.getProperty ("value") != parameter->convertFrom0to1 (parameter->getValue()))
        {
            if ((juce::int32) (nowMs - settleDeadlineMs) < 0)
                return;
            break; // the tree never caught up: leave the mark as it is
        }
    }
    settlingGlideIds.clear();

    // The glides' own writes are part of the load: a mark they raised goes again when the state is
    // still the preset's. A real edit during the glides leaves a difference, and the mark stays.
    auto* manager = processor.presetManager.get();
    if (manager != nullptr && manager->modified && stateMatchesLoadedPreset())
    {
        manager->modified = false;
        if (presetBar != nullptr)
            presetBar->refreshName();
    }
}

bool GainAudioProcessorEditor::stateMatchesLoadedPreset() const
{
    constexpr float tolerance = 1.0e-5f; // normalised; far below one step of any parameter
    for (const auto& id : getSavedParameterIds())
    {
        if (id == "knub") // moving KNUB never marks a preset modified
            continue;

        auto* parameter = processor.parameters.getParameter (id);
        const auto stored = presetValueFor (id, std::numeric_limits<double>::quiet_NaN());
        if (parameter == nullptr || std::isnan (stored))
            continue;

        const auto storedNormalised = parameter->getNormalisableRange().convertTo0to1 ((float) stored);
        if (std::abs (parameter->getValue() - storedNormalised) > tolerance)
            return false;
    }
    return true;
}
