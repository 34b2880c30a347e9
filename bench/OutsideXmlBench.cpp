#include <benchmark/benchmark.h>

#include "presets/OutsideXml.h"

#include <string>

// How the outside-XML reader's time grows with its input, for the shapes that are slow in a naive
// reader (text copied once per entity, attributes or children searched once per new one). Each runs
// at sizes a factor of 8 apart; the reported complexity should stay O(N).
namespace
{
std::string repeated (const std::string& piece, std::int64_t times)
{
    std::string result;
    result.reserve (piece.size() * (size_t) times);
    for (std::int64_t i = 0; i < times; ++i)
        result += piece;
    return result;
}

void parse (benchmark::State& state, const std::string& text)
{
    for (auto _ : state)
        benchmark::DoNotOptimize (qfn::OutsideXml::parse (text.data(), text.size()));
    state.SetComplexityN (state.range (0));
    state.SetBytesProcessed ((std::int64_t) state.iterations() * (std::int64_t) text.size());
}

void entitiesInText (benchmark::State& state)
{
    parse (state, "<x>" + repeated ("&lt;", state.range (0)) + "</x>");
}

void entitiesInAValue (benchmark::State& state)
{
    parse (state, "<x a=\"" + repeated ("&lt;", state.range (0)) + "\"/>");
}

void siblings (benchmark::State& state)
{
    parse (state, "<x>" + repeated ("<VALUE name=\"k\" val=\"1\"/>", state.range (0)) + "</x>");
}

/** Elements with the most attributes an element may have. */
void fullElements (benchmark::State& state)
{
    std::string element = "<e";
    for (int i = 0; i < qfn::OutsideXml::maxAttributes; ++i)
        element += " a" + std::to_string (i) + "=''";
    element += "/>";
    parse (state, "<x>" + repeated (element, state.range (0)) + "</x>");
}
} // namespace

BENCHMARK (entitiesInText)->RangeMultiplier (8)->Range (3125, 200000)->Complexity (benchmark::oN);
BENCHMARK (entitiesInAValue)->RangeMultiplier (8)->Range (3125, 200000)->Complexity (benchmark::oN);
BENCHMARK (siblings)->RangeMultiplier (8)->Range (625, 40000)->Complexity (benchmark::oN);
BENCHMARK (fullElements)->RangeMultiplier (4)->Range (4, 256)->Complexity (benchmark::oN);
