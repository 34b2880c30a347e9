// The reader every outside file and state goes through, on its own: thousands of inputs a second
// where the product-path targets manage tens, so the reader's own faults (a read past the text, a
// parse that never ends) are found within CI's fuzz time. A document it accepts must keep within the
// reader's limits.

#include "presets/OutsideXml.h"

#include <cstdlib>

namespace
{
int depthOf (const juce::XmlElement& element)
{
    int deepest = 0;
    for (auto* child : element.getChildIterator())
        deepest = std::max (deepest, depthOf (*child));
    return deepest + 1;
}
} // namespace

extern "C" int LLVMFuzzerTestOneInput (const std::uint8_t* data, std::size_t size); // libFuzzer calls it per input

extern "C" int LLVMFuzzerTestOneInput (const std::uint8_t* data, std::size_t size)
{
    // libFuzzer hands over exactly `size` bytes: any read past them is a heap overflow ASan reports.
    const auto document = qfn::OutsideXml::parse (data, size);
    if (document != nullptr && (size > qfn::OutsideXml::maxBytes || depthOf (*document) > qfn::OutsideXml::maxDepth + 1))
        std::abort();
    return 0;
}
