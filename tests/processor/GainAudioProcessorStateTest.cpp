/*
 * Tests how GainAudioProcessor saves and restores its state through getStateInformation and
 * setStateInformation. Blocks are framed as a four-byte "VC2!" tag, a little-endian 32-bit length,
 * the XML text and a zero byte. The root element, KnubState, holds one attribute per saved
 * parameter, plus the scheme, visuals, oversampling and SHIFT stash settings. The tests cover
 * round trips, the exact layout, legacy and out-of-range values, and damaged, oversized, hostile
 * and randomly mutated blocks, checking that parameters stay finite and in range.
 * stashStillSwitches checks that, after a rejected block, SHIFT mode flips still swap the stored
 * positions.
 */
#include <gtest/gtest.h>

#include "presets/ColourSchemeRegistry.h"
#include "processor/GainAudioProcessor.h"
#include "processor/ParameterLayout.h"
#include "support/HangBound.h"
#include "support/MessagePump.h"

#include <cmath>
#include <random>

using qfn::MacroChangeDetector;
using qfn::colourSchemeAt;
using qfn::colourSchemeCount;
using qfn::findColourScheme;
using qfn::getSavedParameterIds;

namespace
{
// After all the mutated restores, the knub detector must hold this value.
constexpr float armedDetectorValue = MacroChangeDetector::armedValue;

juce::MemoryBlock saveState (GainAudioProcessor& processor)
{
    juce::MemoryBlock block;
    processor.getStateInformation (block);
    return block;
}

void restore (GainAudioProcessor& processor, const juce::MemoryBlock& block)
{
    processor.setStateInformation (block.getData(), (int) block.getSize());
}

/** A block in the framework's XML-in-binary layout around the given bytes; the length field can be
    given explicitly to build bogus headers. */
juce::MemoryBlock makeBlock (const std::string& bytes, std::optional<juce::int32> lengthField = std::nullopt)
{
    juce::MemoryOutputStream out;
    // The framing is 4 tag bytes, 4 length bytes, the text and a zero byte, so the total size is
    // the text size plus 9.
    out.write ("VC2!", 4);
    // Unless a length is given, the field holds the text size, not counting the trailing zero.
    out.writeInt (lengthField.value_or ((juce::int32) bytes.size()));
    out.write (bytes.data(), bytes.size());
    out.writeByte (0);
    return out.getMemoryBlock();
}

juce::MemoryBlock makeBlock (const juce::String& text, std::optional<juce::int32> lengthField = std::nullopt)
{
    return makeBlock (text.toStdString(), lengthField);
}

juce::MemoryBlock stateBlock (const juce::String& attributes)
{
    // The XML declaration and root element are written the way the processor's own saves begin,
    // with the caller's attributes inside.
    return makeBlock ("<?xml version=\"1.0\" encoding=\"UTF-8\"?> <KnubState " + attributes + "/>");
}

/** Every user-facing parameter's plain value, in the host's order. */
std::vector<float> userValues (GainAudioProcessor& processor)
{
    std::vector<float> values;
    for (const auto& id : getSavedParameterIds())
        values.push_back (processor.parameters.getRawParameterValue (id)->load());
    return values;
}

float get (GainAudioProcessor& processor, const char* id)
{
    return processor.parameters.getRawParameterValue (id)->load();
}

void set (GainAudioProcessor& processor, const char* id, float plain)
{
    auto* parameter = processor.parameters.getParameter (id);
    // convertTo0to1 lets callers pass plain values.
    parameter->setValueNotifyingHost (parameter->convertTo0to1 (plain));
}

/** True when a SHIFT mode flip still switches the stash, i.e. no load is left running: the free
    position 48 comes back after a round trip through sync mode. Moves "shift" and "shift_sync". */
bool stashStillSwitches (GainAudioProcessor& processor)
{
    // Free mode goes to 48, then sync mode moves to 100; leaving sync must bring back 48, or the
    // function returns false.
    set (processor, "shift_sync", 0.0f);
    set (processor, "shift", 48.0f);
    set (processor, "shift_sync", 1.0f);
    set (processor, "shift", 100.0f);
    set (processor, "shift_sync", 0.0f);
    return get (processor, "shift") == 48.0f;
}

std::unique_ptr<juce::XmlElement> xmlOf (const juce::MemoryBlock& block)
{
    return juce::AudioProcessor::getXmlFromBinary (block.getData(), (int) block.getSize());
}

class StateTest : public ::testing::Test
{
protected:
    void TearDown() override { qfn::test::pumpMessagesFor (0); }

    GainAudioProcessor processor;
};
} // namespace

TEST_F (StateTest, RoundTripIntoAFreshInstanceReproducesEverythingSaved)
{
    // Leave a position in each SHIFT mode, so both stash values and seen flags are non-default.
    set (processor, "shift", 30.0f);
    set (processor, "shift_sync", 1.0f);
    set (processor, "shift", 110.0f);
    set (processor, "shift_sync", 0.0f);

    // A fixed seed makes the random values repeat on every run.
    std::mt19937 random (7);
    std::uniform_real_distribution<float> anywhere (0.0f, 1.0f);
    // shift_sync is skipped, so the free mode set above stays in place along with the stash built
    // there.
    for (auto* parameter : processor.getParameters())
        if (dynamic_cast<juce::AudioProcessorParameterWithID*> (parameter)->paramID != "shift_sync")
            parameter->setValueNotifyingHost (anywhere (random));

    processor.colourSchemeIndex = 4;
    processor.vfxEnabled = false;
    processor.vfxFrameHz = 24;
    processor.setOversamplingOrder (3);

    const auto saved = saveState (processor);

    GainAudioProcessor fresh;
    // The random values must differ from a fresh instance's defaults, or the equality below would
    // prove nothing.
    ASSERT_NE (userValues (fresh), userValues (processor));
    restore (fresh, saved);

    EXPECT_EQ (userValues (fresh), userValues (processor));
    EXPECT_EQ (fresh.colourSchemeIndex.load(), 4);
    EXPECT_FALSE (fresh.vfxEnabled.load());
    EXPECT_EQ (fresh.vfxFrameHz.load(), 24);
    EXPECT_EQ (fresh.oversamplingOrder.load(), 3);
    // Equal bytes show that the stash and the settings not exposed as parameters came back as
    // well.
    EXPECT_EQ (saveState (fresh), saved) << "the stash or a setting did not come back";

    // The restored stash acts: entering sync brings back the position left there.
    set (fresh, "shift_sync", 1.0f);
    EXPECT_FLOAT_EQ (get (fresh, "shift"), 110.0f);
}

TEST_F (StateTest, BlockIsKnubStateXmlWithOneAttributePerSavedValue)
{
    const auto block = saveState (processor);
    // The block must be larger than the 9 framing bytes.
    ASSERT_GT (block.getSize(), 9u);
    const auto* bytes = static_cast<const char*> (block.getData());
    EXPECT_EQ (std::string (bytes, 4), "VC2!");
    // The length field equals the total size minus the 9 framing bytes.
    EXPECT_EQ (juce::ByteOrder::littleEndianInt (bytes + 4), (juce::uint32) block.getSize() - 9);
    EXPECT_EQ (bytes[block.getSize() - 1], 0);

    // The text starts after the 8 header bytes and ends at the zero byte.
    const juce::String text (juce::CharPointer_UTF8 (bytes + 8));
    EXPECT_TRUE (text.startsWith ("<?xml version=\"1.0\" encoding=\"UTF-8\"?> <KnubState "));
    EXPECT_FALSE (text.containsChar ('\n'));

    const auto xml = xmlOf (block);
    ASSERT_NE (xml, nullptr);
    EXPECT_EQ (xml->getTagName(), "KnubState");
    EXPECT_EQ (xml->getNumChildElements(), 0);

    // Expected attribute order: the saved parameter ids, keeping the first of each case-sensitive
    // duplicate, followed by the eight extra keys in this order.
    juce::StringArray expectedNames (getSavedParameterIds());
    expectedNames.removeDuplicates (false);
    expectedNames.addArray ({ "activeSchemeName", "vfxEnabled", "vfxFrameHz", "osOrder", "shiftStashFree",
                              "shiftStashSync", "shiftStashFreeSeen", "shiftStashSyncSeen" });
    juce::StringArray names;
    for (int i = 0; i < xml->getNumAttributes(); ++i)
        names.add (xml->getAttributeName (i));
    // 78 attributes, so 70 unique parameter ids plus the 8 extra keys.
    EXPECT_EQ (names.size(), 78);
    EXPECT_EQ (names, expectedNames);

    EXPECT_EQ (xml->getStringAttribute ("activeSchemeName"), colourSchemeAt (processor.colourSchemeIndex).name);
    // A fresh processor saves its free stash at 64.0, marked as not seen.
    EXPECT_EQ (xml->getStringAttribute ("shiftStashFree"), "64.0");
    EXPECT_EQ (xml->getStringAttribute ("shiftStashFreeSeen"), "0");
    EXPECT_EQ (xml->getStringAttribute ("vfxEnabled"), processor.vfxEnabled ? "1" : "0");

    // Nothing of the hidden tree travels with the block.
    for (auto* parameter : processor.chainParams.processor.getParameters())
    {
        const auto id = dynamic_cast<juce::AudioProcessorParameterWithID*> (parameter)->paramID;
        EXPECT_FALSE (text.contains ("\"" + id + "\"") || text.contains (" " + id + "=")) << id;
    }
}

TEST_F (StateTest, SchemeOutsideTheRegistryIsSavedAsAnEmptyName)
{
    // The index lies past the end of the registry.
    processor.colourSchemeIndex = colourSchemeCount() + 5;
    EXPECT_EQ (xmlOf (saveState (processor))->getStringAttribute ("activeSchemeName", "absent"), "");
}

TEST_F (StateTest, BlockWithoutShelvesSetsTheInputAndOutputShelvesOnly)
{
    // The shelves are moved away from -6 dB before a block that names only knub is restored.
    set (processor, "in_hp_shelf", 3.0f);
    set (processor, "out_lp_shelf", 2.0f);
    set (processor, "dry_hp_shelf", 4.0f);
    restore (processor, stateBlock ("knub=\"10.0\""));

    EXPECT_FLOAT_EQ (get (processor, "knub"), 10.0f);
    // When absent from the block, the input and output shelves return to -6 dB, while the dry
    // shelf keeps the value it had.
    for (const auto* id : { "in_hp_shelf", "in_lp_shelf", "out_hp_shelf", "out_lp_shelf" })
        EXPECT_FLOAT_EQ (get (processor, id), -6.0f) << id;
    EXPECT_FLOAT_EQ (get (processor, "dry_hp_shelf"), 4.0f);
}

TEST_F (StateTest, SchemeComesFromItsNameElseTheLegacyIndex)
{
    struct Case { const char* attributes; int expected; };
    // A legacy index is resolved to a scheme name, which is then looked up in the registry.
    auto legacy = [] (const char* name) { return std::max (findColourScheme (name), 0); }; // 0 when absent
    // A name wins when it matches, ignoring case. An unknown or empty name falls back to the
    // legacy index, and an index out of range gives 0.
    const Case cases[] {
        { "activeScheme=\"3\"", findColourScheme ("VOID") },
        { "activeScheme=\"1\"", legacy ("NAUTICA") },
        { "activeSchemeName=\"glacier\" activeScheme=\"3\"", findColourScheme ("GLACIER") },
        { "activeSchemeName=\"no such scheme\" activeScheme=\"2\"", findColourScheme ("HEAT") },
        { "activeSchemeName=\"\"", legacy ("RELAY") },   // legacy index 0
        { "activeScheme=\"99\"", 0 },
        { "activeScheme=\"-4000000000000\"", 0 },
        { "knub=\"1.0\"", 5 },               // neither key: unchanged
        { "activeScheme=\"nan\"", 5 },       // not a number counts as absent
    };
    for (const auto& c : cases)
    {
        // Resetting to 5 before each case lets the unchanged cases be told apart.
        processor.colourSchemeIndex = 5;
        restore (processor, stateBlock (c.attributes));
        EXPECT_EQ (processor.colourSchemeIndex.load(), c.expected) << c.attributes;
    }
}

TEST_F (StateTest, SettingsAreLimitedAndNonNumbersIgnored)
{
    struct Case { const char* attributes; bool vfxOn; int vfxHz, osOrder; };
    // In these cases the frame rate is capped at 60, 2 becomes 5 and -1 becomes 0, and osOrder is
    // clamped to 0 to 4. Non-numbers leave the previous value. vfxEnabled turns off only for "0"
    // and "No".
    const Case cases[] {
        { "vfxFrameHz=\"2\"", true, 5, 1 },
        { "vfxFrameHz=\"90\"", true, 60, 1 },
        { "vfxFrameHz=\"-1\"", true, 0, 1 },
        { "vfxFrameHz=\"1e300\" osOrder=\"9\"", true, 60, 4 },
        { "osOrder=\"-2\"", true, 30, 0 },
        { "osOrder=\"inf\" vfxFrameHz=\"nan\"", true, 30, 1 },
        { "vfxEnabled=\"0\"", false, 30, 1 },
        { "vfxEnabled=\"No\"", false, 30, 1 },
        { "vfxEnabled=\"garbage\"", true, 30, 1 },
        { "vfxEnabled=\"2.5\"", true, 30, 1 },
    };
    for (const auto& c : cases)
    {
        processor.vfxEnabled = true;
        processor.vfxFrameHz = 30;
        processor.setOversamplingOrder (1);
        restore (processor, stateBlock (c.attributes));
        EXPECT_EQ (processor.vfxEnabled.load(), c.vfxOn) << c.attributes;
        EXPECT_EQ (processor.vfxFrameHz.load(), c.vfxHz) << c.attributes;
        EXPECT_EQ (processor.oversamplingOrder.load(), c.osOrder) << c.attributes;
    }
}

TEST_F (StateTest, ParameterValuesFromOutsideAreFiniteAndInRange)
{
    struct Case { const char* text; float expected; };
    // The range of in_gain gives the clamp limits expected below.
    const auto inGain = processor.parameters.getParameter ("in_gain")->getNormalisableRange();
    // Non-numbers, empty text, trailing junk, overflow and hex leave the previous 1.5. Values
    // beyond the range are clamped to its ends. Surrounding spaces and a leading plus sign are
    // accepted.
    const Case cases[] {
        { "nan", 1.5f }, { "-nan", 1.5f }, { "inf", 1.5f }, { "-inf", 1.5f }, { "", 1.5f }, { "12abc", 1.5f },
        { "1e999", 1.5f }, { "0x10", 1.5f },
        { "5000", inGain.end }, { "-1e30", inGain.start }, { " 2.0 ", 2.0f }, { "+3", 3.0f },
    };
    for (const auto& c : cases)
    {
        set (processor, "in_gain", 1.5f);
        restore (processor, stateBlock (juce::String ("in_gain=\"") + c.text + "\""));
        EXPECT_FLOAT_EQ (get (processor, "in_gain"), c.expected) << "\"" << c.text << "\"";
    }
}

TEST_F (StateTest, StashPositionsAreClampedToTheKnobAndNonNumbersIgnored)
{
    struct Case { const char* stash; double kept; };
    const Case cases[] { { "20", 20.0 }, { "500", 127.0 }, { "-3", 0.0 }, { "1e39", 127.0 }, { "nan", 64.0 }, { "abc", 64.0 } };
    for (const auto& c : cases)
    {
        // The first restore puts the sync stash at 64, so every case starts from the same stash.
        restore (processor, stateBlock ("shiftStashSync=\"64.0\""));
        // In the save, 500 and 1e39, which is beyond float range, become 127, -3 becomes 0, and
        // non-numbers keep 64.
        restore (processor, stateBlock (juce::String ("shiftStashSync=\"") + c.stash + "\""));
        EXPECT_EQ (xmlOf (saveState (processor))->getDoubleAttribute ("shiftStashSync"), c.kept) << c.stash;
    }
}

TEST_F (StateTest, RestoreThatTurnsSyncOnKeepsTheRestoredKnob)
{
    set (processor, "shift", 48.0f);
    // The block turns sync on with the knob at 100 and a seen sync stash of 20; the restored knob
    // must win over the stash.
    restore (processor, stateBlock ("shift_sync=\"1.0\" shift=\"100.0\" shiftStashSync=\"20.0\" shiftStashSyncSeen=\"1\""));
    // Pumping messages for 20 ms lets asynchronous work finish before the checks.
    qfn::test::pumpMessagesFor (20);
    EXPECT_FLOAT_EQ (get (processor, "shift_sync"), 1.0f);
    EXPECT_FLOAT_EQ (get (processor, "shift"), 100.0f);

    // The stash follows the restored mode: leaving sync stores 100 and finds no free position.
    set (processor, "shift_sync", 0.0f);
    EXPECT_FLOAT_EQ (get (processor, "shift"), 100.0f);
}

TEST_F (StateTest, RootTagIsMatchedIgnoringCaseAndOthersAreIgnored)
{
    // The root tag is matched ignoring case; a root named Parameters is ignored, so knub stays at
    // 7.
    restore (processor, makeBlock (std::string ("<knubSTATE knub=\"7.0\"/>")));
    EXPECT_FLOAT_EQ (get (processor, "knub"), 7.0f);
    restore (processor, makeBlock (std::string ("<Parameters knub=\"9.0\"/>")));
    EXPECT_FLOAT_EQ (get (processor, "knub"), 7.0f);
}

TEST_F (StateTest, DamagedBlocksChangeNothingButStillReloadTheRecipes)
{
    set (processor, "knub", 33.0f);
    const auto good = stateBlock ("knub=\"99.0\"");
    // The XML text without the 8-byte header and the trailing zero, to be reframed with other
    // length fields.
    const auto goodText = std::string (static_cast<const char*> (good.getData()) + 8, good.getSize() - 9);

    auto withMagic = [&] (const char* magic)
    {
        auto block = good;
        std::memcpy (block.getData(), magic, 4);
        return block;
    };
    // Keeps only the first bytes of the good block.
    auto truncated = [&] (size_t bytes) { return juce::MemoryBlock (good.getData(), bytes); };
    const auto invalidUtf8 = makeBlock (std::string ("<KnubState knub=\"99.0\" x=\"\xC3\"/>"));

    struct Case { const char* what; juce::MemoryBlock block; };
    // Each case must be rejected and leave every user value as it was.
    const Case cases[] {
        { "empty", {} },
        { "header only", truncated (8) },
        { "wrong magic", withMagic ("VC1!") },
        { "length 0", makeBlock (goodText, 0) },
        { "negative length", makeBlock (goodText, -5) },
        { "XML cut short", truncated (good.getSize() - 6) },
        { "length cuts the XML", makeBlock (goodText, 20) },
        { "not XML", makeBlock (std::string ("just some words")) },
        { "invalid UTF-8", invalidUtf8 },
        { "deep nesting", makeBlock (juce::String::repeatedString ("<a>", 100000)) },
    };
    for (const auto& c : cases)
    {
        SCOPED_TRACE (c.what);
        // A hidden-tree parameter is moved before each case; after restore it must read 98.3
        // again, even when the block is rejected.
        processor.chainParams.getParameter ("outer_mbd.crossLow")->setValueNotifyingHost (1.0f);
        const auto before = userValues (processor);
        restore (processor, c.block);
        EXPECT_EQ (userValues (processor), before);
        EXPECT_FLOAT_EQ (processor.chainParams.getRawParameterValue ("outer_mbd.crossLow")->load(), 98.3f);
    }

    // The block ends inside a multi-byte character; the reader must not look past it.
    auto cutInCharacter = makeBlock (std::string ("<KnubState knub=\"\xE2\x82"));
    cutInCharacter.setSize (cutInCharacter.getSize() - 1); // drop the zero byte
    restore (processor, cutInCharacter);
    EXPECT_FLOAT_EQ (get (processor, "knub"), 33.0f);

    // Null data with a non-zero size must be ignored.
    processor.setStateInformation (nullptr, 100);
    EXPECT_FLOAT_EQ (get (processor, "knub"), 33.0f);
    EXPECT_TRUE (stashStillSwitches (processor)) << "a rejected block left the load running";
}

TEST_F (StateTest, HostileBlocksReturnAtOnceAndChangeNothing)
{
    set (processor, "knub", 33.0f);
    // Builds long inputs by repeating a piece of text.
    auto repeated = [] (const std::string& piece, size_t times)
    {
        std::string text;
        for (size_t i = 0; i < times; ++i)
            text += piece;
        return text;
    };

    struct Case { const char* what; std::string text; };
    // Each block must return within the hang bound and leave every parameter unchanged.
    const Case cases[] {
        { "self-referencing entity", R"(<!DOCTYPE x [<!ENTITY a "&&a;">]><KnubState knub="99">&a;</KnubState>)" },
        { "external entity", R"(<!DOCTYPE KnubState SYSTEM "/dev/zero"><KnubState knub="99">&x;</KnubState>)" },
        { "processing instruction in the element", R"(<KnubState knub="99"><?x?>y</KnubState>)" },
        { "cut character reference", R"(<KnubState knub="99">&#x)" },
        { "only a byte-order mark", "\xEF\xBB\xBF" },
        { "2 MB of entities", "<KnubState knub=\"99\">" + repeated ("&lt;", 500000) + "</KnubState>" },
        { "a million attributes", "<KnubState knub=\"99\"" + [] {
              std::string attributes;
              for (int i = 0; i < 1000000; ++i)
                  attributes += " a" + std::to_string (i) + "=''";
              return attributes;
          }() + "/>" },
        { "more attributes than an element may have", "<KnubState knub=\"99\"" + [] {
              std::string attributes;
              for (int i = 0; i < 300; ++i)
                  attributes += " a" + std::to_string (i) + "=''";
              return attributes;
          }() + "/>" },
    };
    for (const auto& c : cases)
    {
        SCOPED_TRACE (c.what);
        const auto block = makeBlock (c.text);
        const auto before = userValues (processor);
        qfn::test::expectNoHang ([&] { restore (processor, block); });
        EXPECT_EQ (userValues (processor), before);
    }

    // Within the size cap, text full of entities is read (in linear time: OutsideXmlBench) and applies.
    qfn::test::expectNoHang ([&] { restore (processor, makeBlock ("<KnubState knub=\"99\">" + repeated ("&lt;", 200000) + "</KnubState>")); });
    EXPECT_FLOAT_EQ (get (processor, "knub"), 99.0f);
    EXPECT_TRUE (stashStillSwitches (processor));
}

TEST_F (StateTest, LengthBeyondTheBlockReadsWhatIsThere)
{
    const auto text = juce::String ("<KnubState knub=\"12.0\"/>");
    // A length field of 1 << 30, far past the real data: the reader takes the bytes that are there
    // and applies knub.
    restore (processor, makeBlock (text, 1 << 30));
    EXPECT_FLOAT_EQ (get (processor, "knub"), 12.0f);
    EXPECT_TRUE (stashStillSwitches (processor));
}

TEST_F (StateTest, MutatedBlocksNeverLeaveANonFiniteOrOutOfRangeValue)
{
    // Start from a real block with everything non-default, then damage copies of it at random.
    for (auto* parameter : processor.getParameters())
        parameter->setValueNotifyingHost (0.3f);
    const auto original = saveState (processor);
    // The text runs from offset 8 up to the zero byte.
    const std::string originalText (static_cast<const char*> (original.getData()) + 8);

    const char* tokens[] { "nan", "-inf", "1e39", "-1e39", "", "\"", "<", "&amp;", "\xFF", "9999999999", "0x7f", "-0" };
    std::mt19937 random (2024);
    // Uniform index in 0 to n - 1; each caller passes a non-zero n.
    auto pick = [&random] (size_t n) { return (size_t) std::uniform_int_distribution<size_t> (0, n - 1) (random); };

    constexpr int numBlocks = 3000;
    for (int i = 0; i < numBlocks; ++i)
    {
        juce::MemoryBlock block;
        // Four kinds of damage are applied in turn, by block number modulo 4.
        switch (i % 4)
        {
            case 0: // flip a few bytes anywhere, the header included
            {
                block = original;
                auto* bytes = static_cast<juce::uint8*> (block.getData());
                for (int n = 0, flips = 1 + (int) pick (8); n < flips; ++n)
                    bytes[pick (block.getSize())] = (juce::uint8) pick (256);
                break;
            }
            case 1: // cut short
                block = juce::MemoryBlock (original.getData(), pick (original.getSize()));
                break;
            case 2: // a bogus length field
            {
                block = original;
                // A random 32-bit length is written over the length field.
                const auto length = (juce::uint32) random();
                std::memcpy (static_cast<char*> (block.getData()) + 4, &length, 4);
                break;
            }
            default: // replace attribute values with hostile tokens, keeping the XML well-formed or not
            {
                auto text = originalText;
                for (int n = 0, edits = 1 + (int) pick (10); n < edits; ++n)
                {
                    // Finds the next attribute value after a random offset, skipping the edit if
                    // there is none.
                    const auto start = text.find ("=\"", pick (text.size()));
                    if (start == std::string::npos)
                        continue;
                    const auto end = text.find ('"', start + 2);
                    // The text between the opening quote and the next quote is replaced by a
                    // token, and the rest is kept.
                    text = text.substr (0, start + 2) + tokens[pick (std::size (tokens))] + text.substr (end);
                }
                block = makeBlock (text);
                break;
            }
        }

        restore (processor, block);

        // After every block, each parameter's normalised value must be finite and between 0 and 1,
        // and each setting must stay within its limits.
        for (auto* parameter : processor.getParameters())
        {
            const auto value = parameter->getValue();
            ASSERT_TRUE (std::isfinite (value) && value >= 0.0f && value <= 1.0f)
                << "block " << i << ": " << parameter->getName (64) << " = " << value;
        }
        ASSERT_GE (processor.vfxFrameHz.load(), 0);
        ASSERT_LE (processor.vfxFrameHz.load(), 60);
        ASSERT_GE (processor.oversamplingOrder.load(), 0);
        ASSERT_LE (processor.oversamplingOrder.load(), 4);
        ASSERT_GE (processor.colourSchemeIndex.load(), 0);
        ASSERT_LT (processor.colourSchemeIndex.load(), colourSchemeCount());

        // Saving must still produce readable XML, with both stash positions between 0 and 127.
        const auto saved = xmlOf (saveState (processor));
        ASSERT_NE (saved, nullptr);
        for (const char* key : { "shiftStashFree", "shiftStashSync" })
        {
            const auto stash = saved->getDoubleAttribute (key);
            ASSERT_TRUE (stash >= 0.0 && stash <= 127.0) << "block " << i << ": " << key << " = " << stash;
        }
    }

    // After 3000 damaged blocks, SHIFT mode flips must still swap the stash.
    EXPECT_TRUE (stashStillSwitches (processor));
    EXPECT_EQ (processor.knubChain.knubDetector.getLastValue(), armedDetectorValue);
}
