// The saved state of a processor: the block a host stores, its reading, and the migration of old blocks.

#include "processor/SavedState.h"

#include "presets/ColourSchemeRegistry.h"
#include "presets/OutsideXml.h"
#include "processor/MacroRange.h"
#include "processor/ParameterHandle.h"
#include "processor/ParameterIds.h"
#include "processor/ParameterLayout.h"

#include <cmath>
#include <cstring>
#include <optional>

namespace qfn
{
namespace
{
constexpr auto relaxed = std::memory_order_relaxed;
constexpr auto stateTag = "KnubState";
constexpr juce::uint32 stateMagic = 0x21324356; // the bytes "VC2!" read as a little-endian integer
constexpr int stateHeaderBytes = 8;              // magic, then the text's length in bytes
constexpr float legacyShelfDb = -6.0f;           // the shelves' gain before the block carried it

namespace keys
{
constexpr auto schemeName = "activeSchemeName";
constexpr auto legacySchemeIndex = "activeScheme";
constexpr auto vfxEnabled = "vfxEnabled";
constexpr auto vfxFrameHz = "vfxFrameHz";
constexpr auto oversamplingOrder = "osOrder";
constexpr auto shiftStashFree = "shiftStashFree";
constexpr auto shiftStashSync = "shiftStashSync";
constexpr auto shiftStashFreeSeen = "shiftStashFreeSeen";
constexpr auto shiftStashSyncSeen = "shiftStashSyncSeen";
} // namespace keys

// Attribute readers. A block comes from outside (a project file): a value that is not a finite
// number counts as absent.

std::optional<double> readNumber (const juce::XmlElement& state, const juce::String& key)
{
    if (! state.hasAttribute (key))
        return std::nullopt;
    return qfn::OutsideXml::finiteNumber (state.getStringAttribute (key));
}

/** The number's integer part, held within +-1e9 so that the conversion is defined. */
std::optional<int> readInteger (const juce::XmlElement& state, const juce::String& key)
{
    constexpr double widest = 1.0e9;
    if (const auto number = readNumber (state, key))
        return (int) juce::jlimit (-widest, widest, *number);
    return std::nullopt;
}

/** "true"/"yes" and "false"/"no" in any letter case, or a number whose integer part is not 0. */
std::optional<bool> readBoolean (const juce::XmlElement& state, const juce::String& key)
{
    if (! state.hasAttribute (key))
        return std::nullopt;

    const auto text = state.getStringAttribute (key).trim();
    if (text.equalsIgnoreCase ("true") || text.equalsIgnoreCase ("yes"))
        return true;
    if (text.equalsIgnoreCase ("false") || text.equalsIgnoreCase ("no"))
        return false;
    if (const auto number = qfn::OutsideXml::finiteNumber (text))
        return std::trunc (*number) != 0.0;
    return std::nullopt;
}
} // namespace

SavedState::SavedState (juce::AudioProcessorValueTreeState& parameterTree, EditorSettings& settings, ShiftStash& stash,
                        const std::atomic<int>& currentOversamplingOrder, std::function<void (int)> oversamplingSetter)
    : parameters (parameterTree),
      editorSettings (settings),
      shiftStash (stash),
      oversamplingOrder (currentOversamplingOrder),
      setOversamplingOrder (std::move (oversamplingSetter))
{
}

std::unique_ptr<juce::XmlElement> SavedState::readStateElement (const void* data, int sizeInBytes)
{
    if (data == nullptr || sizeInBytes <= stateHeaderBytes)
        return {};

    const auto* bytes = static_cast<const char*> (data);
    if (juce::ByteOrder::littleEndianInt (bytes) != stateMagic)
        return {};

    const auto declaredLength = (juce::int32) juce::ByteOrder::littleEndianInt (bytes + 4);
    if (declaredLength <= 0)
        return {};

    const auto* text = bytes + stateHeaderBytes;
    auto length = (size_t) std::min (declaredLength, sizeInBytes - stateHeaderBytes);
    if (const auto* end = static_cast<const char*> (std::memchr (text, 0, length)))
        length = (size_t) (end - text);
    if (length > qfn::OutsideXml::maxBytes)
        return {};

    auto element = qfn::OutsideXml::parse (text, length);
    if (element == nullptr || ! element->getTagName().equalsIgnoreCase (stateTag))
        return {};
    return element;
}

bool SavedState::restore (const void* data, int sizeInBytes)
{
    const auto state = readStateElement (data, sizeInBytes);
    if (state == nullptr)
        return false;
    applyState (*state);
    return true;
}

void SavedState::write (juce::MemoryBlock& destData) const
{
    // May run on a host thread while blocks are processed: every value is one relaxed atomic read.
    juce::ValueTree state (stateTag);
    for (const auto& id : getSavedParameterIds())
        if (const auto* value = parameters.getRawParameterValue (id))
            state.setProperty (id, (double) value->load (relaxed), nullptr); // a repeated ID keeps its first place

    const auto scheme = editorSettings.colourSchemeIndex.load (relaxed);
    const auto schemeName = scheme >= 0 && scheme < colourSchemeCount() ? colourSchemeAt (scheme).name : juce::String();
    state.setProperty (keys::schemeName, schemeName, nullptr);
    state.setProperty (keys::vfxEnabled, editorSettings.vfxEnabled.load (relaxed), nullptr);
    state.setProperty (keys::vfxFrameHz, editorSettings.vfxFrameHz.load (relaxed), nullptr);
    state.setProperty (keys::oversamplingOrder, oversamplingOrder.load (relaxed), nullptr);
    using Mode = qfn::ShiftStash::Mode;
    state.setProperty (keys::shiftStashFree, (double) shiftStash.getStoredPosition (Mode::free), nullptr);
    state.setProperty (keys::shiftStashSync, (double) shiftStash.getStoredPosition (Mode::sync), nullptr);
    state.setProperty (keys::shiftStashFreeSeen, shiftStash.wasLeft (Mode::free), nullptr);
    state.setProperty (keys::shiftStashSyncSeen, shiftStash.wasLeft (Mode::sync), nullptr);

    if (const auto xml = state.createXml())
        juce::AudioProcessor::copyXmlToBinary (*xml, destData);
}

void SavedState::applyState (const juce::XmlElement& state)
{
    auto restoreParameter = [this] (const juce::String& id, double plainValue)
    {
        // Limited to the range in double first: a float conversion of a huge value would be infinite.
        if (const auto* parameter = parameters.getParameter (id))
        {
            const auto& range = parameter->getNormalisableRange();
            setParameterPlain (parameters, id, (float) juce::jlimit ((double) range.start, (double) range.end, plainValue));
        }
    };

    for (const auto& id : getSavedParameterIds())
        if (const auto value = readNumber (state, id))
            restoreParameter (id, *value);

    // A block from before the input and output shelves existed; the dry shelves keep their values.
    if (! readNumber (state, qfn::ids::inHpShelf))
        for (const auto* id : { qfn::ids::inHpShelf, qfn::ids::inLpShelf, qfn::ids::outHpShelf, qfn::ids::outLpShelf })
            restoreParameter (id, legacyShelfDb);

    const auto legacyScheme = readInteger (state, keys::legacySchemeIndex);
    if (state.hasAttribute (keys::schemeName) || legacyScheme.has_value())
        editorSettings.colourSchemeIndex.store (restoreColourScheme (state.getStringAttribute (keys::schemeName), legacyScheme.value_or (0)), relaxed);

    if (const auto enabled = readBoolean (state, keys::vfxEnabled))
        editorSettings.vfxEnabled.store (*enabled, relaxed);
    if (const auto hz = readInteger (state, keys::vfxFrameHz))
        editorSettings.vfxFrameHz.store (EditorSettings::limitVfxFrameHz (*hz), relaxed);
    if (const auto order = readInteger (state, keys::oversamplingOrder))
        setOversamplingOrder (*order);

    using Mode = qfn::ShiftStash::Mode;
    auto restoreStash = [this, &state] (const char* key, Mode mode)
    {
        if (const auto position = readNumber (state, key))
            shiftStash.setStoredPosition (mode, (float) juce::jlimit (0.0, (double) qfn::macroMaximum, *position));
    };
    restoreStash (keys::shiftStashFree, Mode::free);
    restoreStash (keys::shiftStashSync, Mode::sync);
    if (const auto seen = readBoolean (state, keys::shiftStashFreeSeen))
        shiftStash.setWasLeft (Mode::free, *seen);
    if (const auto seen = readBoolean (state, keys::shiftStashSyncSeen))
        shiftStash.setWasLeft (Mode::sync, *seen);
}
} // namespace qfn
