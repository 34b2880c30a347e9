/*
 * Checks the reader for XML from outside the program: what it must refuse, how it decodes text,
 * how a vocabulary filters names, how it round-trips framework output, that the size limits
 * themselves pass, and which files it opens. Each refusal is an expectation that parsing returns
 * null. Inputs that could hang go through a timed wrapper so a stall fails the test instead of
 * blocking the run. Byte strings are built with explicit lengths wherever a zero byte must
 * survive, and with small generators for repeated and UTF-16 input.
 */
#include <gtest/gtest.h>

#include "presets/OutsideXml.h"
#include "support/HangBound.h"
#include "support/TestEnvironment.h"

#include <string>
#include <sys/stat.h>

namespace
{
using qfn::OutsideXml;

// Passes the string's bytes and length, so embedded zero bytes reach the reader too.
std::unique_ptr<juce::XmlElement> parseBytes (const std::string& bytes)
{
    return OutsideXml::parse (bytes.data(), bytes.size());
}

/** Parses and fails the test when the parse hangs. How fast each shape parses, and how that grows
    with the input, is measured by the benchmarks (OutsideXmlBench). */
std::unique_ptr<juce::XmlElement> parseTimed (const std::string& bytes, const std::string& what)
{
    return qfn::test::expectNoHang ([&bytes] { return parseBytes (bytes); }, what);
}

// Concatenates `times` copies of `piece`. Reserving first keeps large inputs cheap: `repeated
// ("<a>", 200000)` is one 600000-byte allocation, not many regrowths.
std::string repeated (const std::string& piece, size_t times)
{
    std::string result;
    result.reserve (piece.size() * times);
    for (size_t i = 0; i < times; ++i)
        result += piece;
    return result;
}

// One input that must be refused. `what` labels the failure message and the hang report.
struct RefusedCase
{
    const char* what;
    std::string bytes;
};

TEST (OutsideXml, RefusesWhatCouldHangCrashOrReachOutside)
{
    const std::string bom = "\xEF\xBB\xBF";
    // Every entry must parse to null. The cases built with a length, like "zero byte", pass 8
    // bytes; a plain literal would end at the zero and test something else.
    const RefusedCase cases[] = {
        { "self-referencing entity", R"(<!DOCTYPE x [<!ENTITY a "&&a;">]><KnubState>&a;</KnubState>)" },
        { "entity expansion", R"(<!DOCTYPE x [<!ENTITY a "aaaa"><!ENTITY b "&a;&a;&a;">]><x>&b;</x>)" },
        { "any document type", R"(<!DOCTYPE x><x/>)" },
        { "external entity", R"(<!DOCTYPE PROPERTIES SYSTEM "/dev/zero"><PROPERTIES>&x;</PROPERTIES>)" },
        { "undeclared entity", R"(<x>&x;</x>)" },
        { "processing instruction in an element", R"(<KnubState><?x?>y</KnubState>)" },
        { "processing instruction after the root", R"(<x/><?x?>)" },
        { "cut character reference", "<x>&#x" },
        { "cut character reference in an attribute", "<x a=\"&#x" },
        { "reference to no character", "<x>&#0;</x>" },
        { "reference to a surrogate", "<x>&#xD800;</x>" },
        { "reference past Unicode", "<x>&#x110000;</x>" },
        { "cut UTF-8 sequence at the end", "<x a=\"1\"/>\xE2\x82" },
        { "cut UTF-8 sequence in a value", "<x a=\"\xC3\"/>" },
        { "overlong UTF-8", "<x a=\"\xC0\xAF\"/>" },
        { "zero byte", std::string ("<x>\0</x>", 8) },
        { "only a byte-order mark", bom },
        { "empty", "" },
        { "binary properties", std::string ("PROP\x02\0\0\0", 8) },
        { "compressed binary properties", std::string ("CPRP\x78\x9c\0\0", 8) },
        { "not closed", "<x><y></y>" },
        { "two roots", "<x/><y/>" },
        { "too deep", repeated ("<a>", OutsideXml::maxDepth + 1) + repeated ("</a>", OutsideXml::maxDepth + 1) },
        { "very deep", repeated ("<a>", 200000) },
        { "too many attributes", [] {
              // Immediately invoked lambdas build inputs that need loops inside the array
              // initialiser. `i <= maxAttributes` gives maxAttributes + 1 attributes, one past the
              // limit.
              std::string text = "<x";
              for (int i = 0; i <= OutsideXml::maxAttributes; ++i)
                  text += " a" + std::to_string (i) + "=\"\"";
              return text + "/>";
          }() },
        { "too many distinct names", [] {
              std::string text = "<x>";
              for (int i = 0; i <= OutsideXml::maxDistinctNames; ++i)
                  text += "<n" + std::to_string (i) + "/>";
              return text + "</x>";
          }() },
        { "larger than the cap", "<x>" + std::string (OutsideXml::maxBytes, ' ') + "</x>" },
    };

    // Each case runs under the hang check, so a case that loops fails with its own label and does
    // not stall the suite.
    for (const auto& c : cases)
        EXPECT_EQ (parseTimed (c.bytes, c.what), nullptr) << c.what;
}

TEST (OutsideXml, ReadsEntitiesReferencesAndEncodedTextLikeTheFrameworkWrote)
{
    // Mixes a byte-order mark, an XML declaration naming another encoding, a comment, a processing
    // instruction before the root, every predefined entity, decimal and hex references, CDATA and
    // comments inside text.
    const std::string text = "\xEF\xBB\xBF<?xml version=\"1.0\" encoding=\"ISO-8859-1\"?>\n<!-- comment --><?app setting?>\n"
                             "<root a=\"&lt;&gt;&amp;&quot;&apos;\" b=\"&#65;&#x42;\xC3\x9C\" c=\"x&#10;y\">"
                             "  <child/>\n  text &amp; more<!-- between -->tail<![CDATA[<raw>]]></root>";
    const auto xml = parseBytes (text);
    ASSERT_NE (xml, nullptr);
    EXPECT_EQ (xml->getTagName(), "root");
    EXPECT_EQ (xml->getStringAttribute ("a"), "<>&\"'");
    EXPECT_EQ (xml->getStringAttribute ("b"), juce::String::fromUTF8 ("AB\xC3\x9C")); // UTF-8, whatever the declaration says
    // `&#10;` inside a value becomes a real newline in the attribute.
    EXPECT_EQ (xml->getStringAttribute ("c"), "x\ny");

    // White space between elements is dropped; text around a comment is one text element; CDATA
    // is a text element of its own.
    ASSERT_EQ (xml->getNumChildElements(), 3);
    EXPECT_EQ (xml->getChildElement (0)->getTagName(), "child");
    // The run after `<child/>` has non-space text, so its leading newline and spaces are kept.
    // Only the run that is nothing but white space, before `<child/>`, is dropped.
    EXPECT_EQ (xml->getChildElement (1)->getText(), "\n  text & moretail");
    EXPECT_EQ (xml->getChildElement (2)->getText(), "<raw>");
}

/** The text in UTF-16, little- or big-endian, with or without a byte-order mark. */
std::string utf16 (const std::string& utf8, bool bigEndian, bool withMark)
{
    // Builds the raw bytes of a UTF-16 document. `add` writes one 16-bit unit, high byte first
    // when big-endian.
    std::string bytes;
    auto add = [&] (unsigned unit)
    {
        const char high = (char) (unit >> 8), low = (char) (unit & 0xFF);
        bytes += bigEndian ? high : low;
        bytes += bigEndian ? low : high;
    };
    if (withMark)
        add (0xFEFF);
    // The text is decoded from UTF-8 first. The iterator yields whole code points, which is why
    // values of 0x10000 and above appear below.
    const auto text = juce::String::fromUTF8 (utf8.data(), (int) utf8.size());
    for (auto unit = text.toUTF16(); ! unit.isEmpty(); ++unit)
    {
        const auto c = (unsigned) *unit;
        // Code points above the BMP become a surrogate pair. For example 0x10400 gives 0x400 after
        // the subtraction, so the high unit is 0xD800 + 1 = 0xD801 and the low unit 0xDC00 + 0 =
        // 0xDC00.
        if (c >= 0x10000)
        {
            add (0xD800 + ((c - 0x10000) >> 10));
            add (0xDC00 + ((c - 0x10000) & 0x3FF));
        }
        else
        {
            add (c);
        }
    }
    return bytes;
}

TEST (OutsideXml, TextIsUtf8OrUtf16ToldApartByTheFirstTwoBytes)
{
    const std::string document = "<x a=\"\xC3\x9C" "ber \xF0\x9F\x8E\xB8\">t</x>";
    const auto expected = juce::String::fromUTF8 ("\xC3\x9C" "ber \xF0\x9F\x8E\xB8");

    struct Case
    {
        const char* what;
        std::string bytes;
        bool read;
    };
    // The flag says whether the input must be read. The UTF-16 cases cover both byte orders with
    // and without a mark, and declarations that disagree with the real encoding. A single Latin-1
    // byte is not valid UTF-8 and must be refused. A zero byte after two non-zero bytes must not
    // be taken for UTF-16 either.
    const Case cases[] = {
        { "UTF-8", document, true },
        { "UTF-8 with a byte-order mark", "\xEF\xBB\xBF" + document, true },
        { "UTF-8 declaring another encoding", "<?xml version=\"1.0\" encoding=\"ISO-8859-1\"?>" + document, true },
        { "UTF-16 little-endian with a byte-order mark", utf16 (document, false, true), true },
        { "UTF-16 big-endian with a byte-order mark", utf16 (document, true, true), true },
        { "UTF-16 with a mark declaring UTF-16", utf16 ("<?xml version=\"1.0\" encoding=\"UTF-16\"?>" + document, false, true), true },
        { "UTF-16 with a mark declaring UTF-8", utf16 ("<?xml version=\"1.0\" encoding=\"UTF-8\"?>" + document, false, true), true },
        { "UTF-16 little-endian without a mark", utf16 (document, false, false), true },
        { "UTF-16 big-endian without a mark", utf16 (document, true, false), true },
        { "UTF-16 without a mark starting with a space", utf16 (" " + document, false, false), true },
        { "Latin-1 bytes", "<x a=\"\xDC" "ber\">t</x>", false },
        { "a zero byte after the first two", std::string ("<x>\0\0</x>", 8), false },
    };
    for (const auto& c : cases)
    {
        const auto xml = parseBytes (c.bytes);
        // The ASSERT stops at the first case whose outcome differs, so the checks below never run
        // on a null result.
        ASSERT_EQ (xml != nullptr, c.read) << c.what;
        if (xml != nullptr)
        {
            EXPECT_EQ (xml->getStringAttribute ("a"), expected) << c.what;
            EXPECT_EQ (xml->getAllSubText(), "t") << c.what;
        }
    }
}

TEST (OutsideXml, AVocabularyKeepsTheRootAndOnlyItsOwnNamesBelow)
{
    // The first list holds element names and the second attribute names. The expectations show
    // element names matching regardless of case, attribute names matching exactly, and the root
    // kept whatever its tag.
    const OutsideXml::Vocabulary vocabulary { { "PARAM" }, { "id", "value" } };
    const std::string text = R"(<Anything id="r" other="o">)"
                             R"(<PARAM id="a" value="1" extra="x"/>)"
                             R"(<param id="b" value="2"/>)"
                             R"(<Unknown id="c"><PARAM id="inside" value="3"/>hidden<![CDATA[also hidden]]></Unknown>)"
                             R"(before<Unknown/>after<![CDATA[kept]]>)"
                             R"(<PARAM ID="d" Value="4"/></Anything>)";
    // With a vocabulary, an unknown element is dropped with all it contains: attributes, nested
    // known elements, text and CDATA. Text on both sides of a dropped element joins into one text
    // element.
    const auto xml = OutsideXml::parse (text.data(), text.size(), &vocabulary);
    ASSERT_NE (xml, nullptr);

    EXPECT_EQ (xml->getTagName(), "Anything");
    EXPECT_EQ (xml->getNumAttributes(), 1);
    EXPECT_EQ (xml->getStringAttribute ("id"), "r");

    juce::StringArray children;
    for (auto* child : xml->getChildIterator())
    {
        // Text elements hold their content in an attribute named "text". getText already shows it,
        // so the loop below skips that attribute.
        juce::String description = child->isTextElement() ? "text:" + child->getText() : child->getTagName();
        for (int i = 0; i < child->getNumAttributes(); ++i)
            if (child->getAttributeName (i) != "text")
                description << " " << child->getAttributeName (i) << "=" << child->getAttributeValue (i);
        children.add (description);
    }
    const juce::StringArray expected { "PARAM id=a value=1", "param id=b value=2", "text:beforeafter", "text:kept", "PARAM" };
    EXPECT_EQ (children, expected);

    // The limits still count what is left out.
    const std::string deep = "<x>" + repeated ("<skip>", OutsideXml::maxDepth) + repeated ("</skip>", OutsideXml::maxDepth) + "</x>";
    EXPECT_EQ (OutsideXml::parse (deep.data(), deep.size(), &vocabulary), nullptr);
    std::string manyNames = "<x>";
    // maxDistinctNames + 1 distinct names, plus the root's, must be refused even though none of
    // them is in the vocabulary.
    for (int i = 0; i <= OutsideXml::maxDistinctNames; ++i)
        manyNames += "<n" + std::to_string (i) + "/>";
    manyNames += "</x>";
    EXPECT_EQ (OutsideXml::parse (manyNames.data(), manyNames.size(), &vocabulary), nullptr);
}

/** True when `name` was in the framework's pool of identifier names before this call (it is in it
    afterwards either way): a new name is stored as the very string asked with. */
bool wasPooled (const std::string& name)
{
    // getPooledString returns the pool's copy. A name new to the pool is stored as the very String
    // passed in, so equal character pointers mean it was not pooled before.
    const juce::String asked (name);
    return juce::StringPool::getGlobalPool().getPooledString (asked).getCharPointer() != asked.getCharPointer();
}

TEST (OutsideXml, NamesOutsideTheVocabularyNeverReachTheFrameworksPool)
{
    // A random prefix keeps these names from having been pooled by earlier tests in the same
    // process.
    const auto prefix = "vp" + juce::String::toHexString (juce::Random::getSystemRandom().nextInt64()).toStdString();
    auto documentWithNames = [&prefix] (const std::string& tag)
    {
        std::string text = "<root>";
        for (int i = 0; i < 50; ++i)
            text += "<" + prefix + tag + "e" + std::to_string (i) + " " + prefix + tag + "a" + std::to_string (i) + "=\"1\"/>";
        // The last attribute sits on a PARAM that is kept, showing that a kept element still does
        // not pool unknown attribute names.
        return text + "<PARAM id=\"x\" " + prefix + tag + "late=\"1\"/></root>";
    };

    // Without a vocabulary every attribute name is pooled (so the check below can see a leak).
    const auto open = documentWithNames ("o");
    const auto all = OutsideXml::parse (open.data(), open.size());
    ASSERT_NE (all, nullptr);
    EXPECT_TRUE (wasPooled (prefix + "oa7"));

    const OutsideXml::Vocabulary vocabulary { { "PARAM" }, { "id", "value" } };
    const auto closed = documentWithNames ("c");
    const auto kept = OutsideXml::parse (closed.data(), closed.size(), &vocabulary);
    ASSERT_NE (kept, nullptr); // held, so nothing it pooled could have been collected
    EXPECT_EQ (kept->getChildByName ("PARAM")->getStringAttribute ("id"), "x");
    int pooled = 0;
    for (int i = 0; i < 50; ++i)
        pooled += wasPooled (prefix + "ce" + std::to_string (i)) + wasPooled (prefix + "ca" + std::to_string (i));
    pooled += wasPooled (prefix + "clate");
    EXPECT_EQ (pooled, 0);
}

TEST (OutsideXml, EveryDocumentTheFrameworkWritesReadsBackTheSame)
{
    juce::XmlElement document ("Parameters");
    document.setAttribute ("quotes", "a \"b\" 'c' <d> & e");
    document.setAttribute ("unicode", juce::String::fromUTF8 ("\xC3\x9C" "ber Bass \xE2\x82\xAC \xF0\x9F\x8E\xB9"));
    document.setAttribute ("lines", "one\ntwo\r\nthree\tfour");
    document.setAttribute ("number", 0.1234567890123);
    for (int i = 0; i < 200; ++i)
    {
        auto* param = document.createNewChildElement ("PARAM");
        param->setAttribute ("id", "p" + juce::String (i));
        param->setAttribute ("value", i * 0.5);
    }
    auto* nested = document.createNewChildElement ("nested");
    nested->createNewChildElement ("deeper")->addTextElement ("some text");

    // Covers the default pretty-printed format with a header, one line with a header, and one line
    // without it.
    for (const auto& format : { juce::XmlElement::TextFormat(), juce::XmlElement::TextFormat().singleLine(),
                                juce::XmlElement::TextFormat().singleLine().withoutHeader() })
    {
        const auto text = document.toString (format);
        const auto xml = OutsideXml::parse (text);
        ASSERT_NE (xml, nullptr) << text;
        // Passing false means attribute order must match too. The second check compares against
        // the framework's own reader on the same text.
        EXPECT_TRUE (xml->isEquivalentTo (&document, false)) << xml->toString();
        EXPECT_TRUE (xml->isEquivalentTo (juce::parseXML (text).get(), false));
    }
}

TEST (OutsideXml, TheLimitsThemselvesAreAllowed)
{
    // Exactly maxDepth nested elements must still parse.
    EXPECT_NE (parseBytes (repeated ("<a>", OutsideXml::maxDepth) + repeated ("</a>", OutsideXml::maxDepth)), nullptr);

    std::string attributes = "<x";
    for (int i = 0; i < OutsideXml::maxAttributes; ++i)
        attributes += " a" + std::to_string (i) + "=\"" + std::to_string (i) + "\"";
    const auto xml = parseBytes (attributes + "/>");
    ASSERT_NE (xml, nullptr);
    EXPECT_EQ (xml->getNumAttributes(), OutsideXml::maxAttributes);
    // Attribute i has value i, so reading a200 as 200 proves maxAttributes is above 200 and that
    // the values kept their places.
    EXPECT_EQ (xml->getIntAttribute ("a200"), 200);

    // The tags add 3 + 4 = 7 bytes, so this document is exactly maxBytes long. The refused case
    // earlier was maxBytes + 7.
    const std::string almostFull = "<x>" + std::string (OutsideXml::maxBytes - 7, ' ') + "</x>";
    ASSERT_EQ (almostFull.size(), OutsideXml::maxBytes);
    EXPECT_NE (parseBytes (almostFull), nullptr);
}

TEST (OutsideXml, InputsThatAreSlowForANaiveReaderFinish)
{
    // Each would take minutes in a reader that copies its text for every entity or searches its
    // attributes or children once per new one.
    const auto entities = parseTimed ("<x>" + repeated ("&lt;", 200000) + "</x>", "many entities in text");
    ASSERT_NE (entities, nullptr);
    // Each "&lt;" becomes one character, so 200000 entities give 200000 characters.
    EXPECT_EQ (entities->getAllSubText().length(), 200000);

    EXPECT_NE (parseTimed ("<x a=\"" + repeated ("&lt;", 200000) + "\"/>", "many entities in a value"), nullptr);

    const auto siblings = parseTimed ("<x>" + repeated ("<VALUE name=\"k\" val=\"1\"/>", 40000) + "</x>", "many siblings");
    ASSERT_NE (siblings, nullptr);
    EXPECT_EQ (siblings->getNumChildElements(), 40000);

    std::string attributes = "<x>";
    // Fills the document with elements that each carry the most attributes allowed, stopping
    // within 4096 bytes of the cap. The same attribute names repeat in every element, so the
    // distinct-name limit is not reached.
    for (int element = 0; attributes.size() < OutsideXml::maxBytes - 4096; ++element)
    {
        attributes += "<e";
        for (int i = 0; i < OutsideXml::maxAttributes; ++i)
            attributes += " a" + std::to_string (i) + "=''";
        attributes += "/>";
    }
    EXPECT_NE (parseTimed (attributes + "</x>", "the most attributes that fit"), nullptr);
}

TEST (OutsideXml, OnlyRegularFilesAreRead)
{
    const auto folder = juce::File (qfn::test::TestEnvironment::root()).getChildFile ("outside-xml");
    // Starting from an empty folder lets the FIFO be created again when an earlier run left one
    // behind.
    folder.deleteRecursively();
    ASSERT_TRUE (folder.createDirectory());

    const auto good = folder.getChildFile ("good.xml");
    ASSERT_TRUE (good.replaceWithText ("<x a=\"1\"/>"));
    EXPECT_NE (OutsideXml::parseFile (good), nullptr);

    // Opening a FIFO for reading waits for a writer, for ever when there is none.
    const auto fifo = folder.getChildFile ("fifo.xml");
    // Owner read and write only. Creation must succeed, or the hang check below would test
    // nothing.
    ASSERT_EQ (::mkfifo (fifo.getFullPathName().toRawUTF8(), 0600), 0);
    EXPECT_EQ (qfn::test::expectNoHang ([&fifo] { return OutsideXml::parseFile (fifo); }, "a FIFO"), nullptr);

    const auto directory = folder.getChildFile ("dir.xml");
    ASSERT_TRUE (directory.createDirectory());
    EXPECT_EQ (OutsideXml::parseFile (directory), nullptr);
    EXPECT_EQ (OutsideXml::parseFile (folder.getChildFile ("missing.xml")), nullptr);
    // A default File has no path and must give null rather than read anything.
    EXPECT_EQ (OutsideXml::parseFile (juce::File()), nullptr);

    const auto huge = folder.getChildFile ("huge.xml");
    // maxBytes spaces plus 7 bytes of tags puts the file just over the cap.
    ASSERT_TRUE (huge.replaceWithText ("<x>" + juce::String::repeatedString (" ", (int) OutsideXml::maxBytes) + "</x>"));
    EXPECT_EQ (OutsideXml::parseFile (huge), nullptr);

    folder.deleteRecursively();
}
} // namespace
