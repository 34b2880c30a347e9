// Preset loads seen from the editor: the glides a load starts and the modified mark they leave.

#include "ui/editor/PresetGlide.h"

#include "platform/Clock.h"
#include "processor/ParameterLayout.h"
#include "processor/ParameterIds.h"

#include <algorithm>
#include <cmath>
#include <limits>

namespace qfn
{
namespace
{
/** How long after its glides end a preset load waits for the parameter tree to catch up, ms. */
constexpr juce::uint32 settleTimeoutMs = 1000;

/** A parameter counts as unmoved by a load below this plain difference. */
constexpr float unmovedBelow = 1.0e-6f;
} // namespace

PresetGlide::PresetGlide (juce::AudioProcessorValueTreeState& parameterTree, PresetManager* presetLibrary, int glideMs)
    : tree (parameterTree), library (presetLibrary), durationMs (glideMs)
{
}

double PresetGlide::presetValueFor (const juce::String& parameterId, double fallback) const
{
    if (library == nullptr)
        return fallback;
    const auto stored = library->storedValue (parameterId);
    return stored.has_value() ? (double) *stored : fallback;
}

void PresetGlide::takeSnapshot()
{
    snapshot.clear();
    for (const auto& id : getSavedParameterIds())
        if (auto* parameter = tree.getParameter (id))
            snapshot[id] = parameter->convertFrom0to1 (parameter->getValue());
}

void PresetGlide::start()
{
    if (snapshot.empty())
        return;

    const auto now = (std::int64_t) qfn::platform::millisecondCounter();
    for (const auto& [id, before] : snapshot)
    {
        // Switches and choices have no way between their values: they keep what the load gave
        // them. Writing one back afterwards would also look like a user's change (a SYNC flip
        // moves the SHIFT knob to its stash).
        auto* parameter = tree.getParameter (id);
        if (parameter == nullptr || parameter->isBoolean() || parameter->isDiscrete())
            continue;

        const auto after = parameter->convertFrom0to1 (parameter->getValue());
        if (std::abs (after - before) < unmovedBelow)
            continue;

        glides.erase (std::remove_if (glides.begin(), glides.end(),
                                      [&id = id] (const Glide& glide) { return glide.parameterId == id; }),
                      glides.end());
        glides.push_back ({ id, before, after, now, durationMs });
        settlingIds.addIfNotAlreadyThere (id);
    }
    snapshot.clear();
    settleDeadlineMs = (juce::uint32) now + (juce::uint32) durationMs + settleTimeoutMs;
    step(); // every new glide's parameter goes back to its start value at once
}

bool PresetGlide::step()
{
    const auto now = (juce::uint32) qfn::platform::millisecondCounter();
    if (glides.empty())
        return settle (now);

    auto kept = glides.begin();
    for (auto& glide : glides)
    {
        // Elapsed time in modular 32-bit arithmetic, so the counter's wrap-around cannot stall a glide.
        const auto elapsedMs = (juce::uint32) (now - (juce::uint32) glide.startMs);
        const auto t = juce::jlimit (0.0f, 1.0f, (float) elapsedMs / (float) glide.durationMs);

        if (auto* parameter = tree.getParameter (glide.parameterId))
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
    return false;
}

bool PresetGlide::settle (juce::uint32 nowMs)
{
    if (settlingIds.isEmpty())
        return false;

    // The tree copies a parameter's value on its own timer; until it holds every glide's final value
    // a copy may still arrive and set the modified mark.
    for (const auto& id : settlingIds)
    {
        auto* parameter = tree.getParameter (id);
        const auto child = tree.state.getChildWithProperty ("id", id);
        if (parameter != nullptr && child.isValid()
            && (float) child.getProperty ("value") != parameter->convertFrom0to1 (parameter->getValue()))
        {
            if ((juce::int32) (nowMs - settleDeadlineMs) < 0)
                return false;
            break; // the tree never caught up: leave the mark as it is
        }
    }
    settlingIds.clear();

    // The glides' own writes are part of the load: a mark they raised goes again when the state is
    // still the preset's.
    if (library != nullptr && library->isModified() && stateMatchesLoadedPreset())
    {
        library->clearModifiedMark();
        return true;
    }
    return false;
}

bool PresetGlide::stateMatchesLoadedPreset() const
{
    constexpr float tolerance = 1.0e-5f; // normalised; far below one step of any parameter
    for (const auto& id : getSavedParameterIds())
    {
        if (id == ids::knub) // moving KNUB never marks a preset modified
            continue;

        auto* parameter = tree.getParameter (id);
        const auto stored = presetValueFor (id, std::numeric_limits<double>::quiet_NaN());
        if (parameter == nullptr || std::isnan (stored))
            continue;

        const auto storedNormalised = parameter->getNormalisableRange().convertTo0to1 ((float) stored);
        if (std::abs (parameter->getValue() - storedNormalised) > tolerance)
            return false;
    }
    return true;
}
} // namespace qfn
