#include "presets/OutsideXml.h"

#include "platform/RegularFile.h"

#include <expat.h>

#include <charconv>
#include <cmath>
#include <string>
#include <unordered_set>
#include <vector>

namespace qfn
{
namespace
{
    /** Builds the framework's element tree from expat's callbacks, and stops the parser at the first
        thing the reader refuses. */
    class TreeBuilder
    {
    public:
        TreeBuilder (XML_Parser p, const OutsideXml::Vocabulary* v) : parser (p), vocabulary (v)
        {
            if (vocabulary != nullptr)
                for (const auto& name : vocabulary->attributes)
                    attributeNames.push_back (name.toStdString());

            XML_SetUserData (parser, this);
            XML_SetElementHandler (parser, startElement, endElement);
            XML_SetCharacterDataHandler (parser, characterData);
            XML_SetCdataSectionHandler (parser, startCdata, endCdata);
            XML_SetProcessingInstructionHandler (parser, processingInstruction);
            XML_SetStartDoctypeDeclHandler (parser, startDoctype);
            XML_SetEntityDeclHandler (parser, entityDeclaration);
            XML_SetParamEntityParsing (parser, XML_PARAM_ENTITY_PARSING_NEVER);
        }

        /** The document element, when the whole text was accepted. */
        std::unique_ptr<juce::XmlElement> result (bool parsedToTheEnd)
        {
            if (! parsedToTheEnd || refused || ! open.empty())
                return {};
            return std::move (root);
        }

    private:
        struct OpenElement
        {
            std::unique_ptr<juce::XmlElement> element;
            std::vector<std::unique_ptr<juce::XmlElement>> children; // linked in once the element ends
            std::string text;
            bool textHasContent = false;
        };

        static TreeBuilder& self (void* userData) { return *static_cast<TreeBuilder*> (userData); }

        void refuse()
        {
            if (! refused)
                XML_StopParser (parser, XML_FALSE);
            refused = true;
        }

        /** False (and the parse stopped) when the document has used too many distinct names. */
        bool noteName (const XML_Char* name)
        {
            if (names.size() < (size_t) OutsideXml::maxDistinctNames || names.count (name) != 0)
            {
                names.emplace (name);
                return true;
            }
            refuse();
            return false;
        }

        /** The text gathered since the last tag becomes a text element, unless it is only white
            space (comments in between do not split it). */
        void flushText()
        {
            auto& current = open.back();
            if (current.textHasContent)
                current.children.push_back (std::unique_ptr<juce::XmlElement> (
                    juce::XmlElement::createTextElement (juce::String::fromUTF8 (current.text.data(), (int) current.text.size()))));
            current.text.clear();
            current.textHasContent = false;
        }

        /** Elements open at this point, kept or left out. */
        int depth() const noexcept { return (int) open.size() + skippedDepth; }

        /** The document element is always kept; below it, only the vocabulary's elements. */
        bool keepsElement (const juce::String& name) const
        {
            return vocabulary == nullptr || open.empty() || vocabulary->elements.contains (name, true);
        }

        bool keepsAttribute (const XML_Char* name) const
        {
            if (vocabulary == nullptr)
                return true;
            for (const auto& allowed : attributeNames)
                if (allowed == name)
                    return true;
            return false;
        }

        static void XMLCALL startElement (void* userData, const XML_Char* name, const XML_Char** attributes)
        {
            auto& b = self (userData);
            if (b.refused)
                return;

            if (b.depth() >= OutsideXml::maxDepth || (b.depth() == 0 && b.root != nullptr))
                return b.refuse();

            int numAttributes = 0;
            for (auto** a = attributes; *a != nullptr; a += 2)
                if (++numAttributes > OutsideXml::maxAttributes || ! b.noteName (*a))
                    return b.refuse();
            if (! b.noteName (name))
                return;

            const auto tagName = juce::String::fromUTF8 (name);
            if (b.skippedDepth > 0 || ! b.keepsElement (tagName))
            {
                ++b.skippedDepth; // with everything inside it
                return;
            }

            if (! b.open.empty())
                b.flushText();

            auto element = std::make_unique<juce::XmlElement> (tagName);
            // Expat has already refused a document that repeats an attribute. The name becomes one
            // of the framework's pooled identifiers, so only the names the caller uses are taken.
            for (auto** a = attributes; *a != nullptr; a += 2)
                if (b.keepsAttribute (a[0]))
                    element->setAttribute (juce::Identifier (a[0]), juce::String::fromUTF8 (a[1]));

            b.rootStarted = true;
            b.open.push_back ({ std::move (element), {}, {}, false });
        }

        static void XMLCALL endElement (void* userData, const XML_Char*)
        {
            auto& b = self (userData);
            if (b.refused || b.open.empty())
                return;

            if (b.skippedDepth > 0)
            {
                --b.skippedDepth;
                return;
            }

            b.flushText();
            auto finished = std::move (b.open.back());
            b.open.pop_back();

            // Prepending from the back links the children in document order in linear time;
            // appending would walk the list once per child.
            for (auto child = finished.children.rbegin(); child != finished.children.rend(); ++child)
                finished.element->prependChildElement (child->release());

            if (b.open.empty())
                b.root = std::move (finished.element);
            else
                b.open.back().children.push_back (std::move (finished.element));
        }

        static void XMLCALL characterData (void* userData, const XML_Char* text, int length)
        {
            auto& b = self (userData);
            if (b.refused || b.open.empty() || b.skippedDepth > 0 || length <= 0)
                return;

            if (b.inCdata)
            {
                b.cdata.append (text, (size_t) length);
                return;
            }

            auto& current = b.open.back();
            current.text.append (text, (size_t) length);
            if (! current.textHasContent)
                for (int i = 0; i < length; ++i)
                    if (! juce::CharacterFunctions::isWhitespace ((char) text[i]))
                    {
                        current.textHasContent = true;
                        break;
                    }
        }

        static void XMLCALL startCdata (void* userData)
        {
            auto& b = self (userData);
            if (b.refused || b.open.empty() || b.skippedDepth > 0)
                return;
            b.flushText();
            b.inCdata = true;
            b.cdata.clear();
        }

        static void XMLCALL endCdata (void* userData)
        {
            auto& b = self (userData);
            if (b.refused || b.open.empty() || ! b.inCdata)
                return;
            b.inCdata = false;
            b.open.back().children.push_back (std::unique_ptr<juce::XmlElement> (
                juce::XmlElement::createTextElement (juce::String::fromUTF8 (b.cdata.data(), (int) b.cdata.size()))));
        }

        static void XMLCALL processingInstruction (void* userData, const XML_Char*, const XML_Char*)
        {
            // Allowed (and skipped) in the prolog only.
            auto& b = self (userData);
            if (b.rootStarted)
                b.refuse();
        }

        static void XMLCALL startDoctype (void* userData, const XML_Char*, const XML_Char*, const XML_Char*, int)
        {
            self (userData).refuse();
        }

        static void XMLCALL entityDeclaration (void* userData, const XML_Char*, int, const XML_Char*, int,
                                               const XML_Char*, const XML_Char*, const XML_Char*, const XML_Char*)
        {
            self (userData).refuse();
        }

        XML_Parser parser;
        const OutsideXml::Vocabulary* vocabulary;
        std::vector<std::string> attributeNames; // the vocabulary's, as the parser gives names
        int skippedDepth = 0;                     // open elements left out, the outermost one included
        std::vector<OpenElement> open;
        std::unique_ptr<juce::XmlElement> root;
        std::unordered_set<std::string> names;
        std::string cdata;
        bool inCdata = false, rootStarted = false, refused = false;
    };

    /** Frees the parser when it goes out of scope. */
    struct ParserHandle
    {
        XML_Parser parser;
        ~ParserHandle()
        {
            if (parser != nullptr)
                XML_ParserFree (parser);
        }
    };
} // namespace

std::unique_ptr<juce::XmlElement> OutsideXml::parse (const void* text, size_t numBytes, const Vocabulary* vocabulary)
{
    if (text == nullptr || numBytes == 0 || numBytes > maxBytes)
        return {};

    // The encoding given here overrules the document's declaration; expat still reads UTF-16 that
    // it recognises by the first two bytes.
    const ParserHandle handle { XML_ParserCreate ("UTF-8") };
    if (handle.parser == nullptr)
        return {};

    TreeBuilder builder (handle.parser, vocabulary);
    const auto status = XML_Parse (handle.parser, static_cast<const char*> (text), (int) numBytes, XML_TRUE);
    return builder.result (status == XML_STATUS_OK);
}

std::unique_ptr<juce::XmlElement> OutsideXml::parse (const juce::String& text)
{
    return parse (text.toRawUTF8(), text.getNumBytesAsUTF8());
}

std::unique_ptr<juce::XmlElement> OutsideXml::parseFile (const juce::File& file, const Vocabulary* vocabulary)
{
    juce::MemoryBlock bytes;
    if (! platform::readRegularFile (file, maxBytes, bytes))
        return {};
    return parse (bytes.getData(), bytes.getSize(), vocabulary);
}

std::optional<double> OutsideXml::finiteNumber (const juce::String& text)
{
    const auto digits = text.trim().toStdString();
    const char* first = digits.data();
    const char* last = first + digits.size();
    if (first != last && *first == '+') // from_chars takes only a minus sign
        ++first;

    double result = 0.0;
    const auto [end, error] = std::from_chars (first, last, result);
    if (first == last || error != std::errc() || end != last || ! std::isfinite (result))
        return std::nullopt;
    return result;
}
} // namespace qfn
