#pragma once

#include <juce_gui_basics/juce_gui_basics.h>

#include <algorithm>
#include <vector>

namespace qfn::test
{
/** Counts repaint requests of one component without a window: installed as the component's cached
    image, it sees every repaint() as an invalidation and stops it there. The component is made
    visible, since hidden components drop repaints. Remove it (setCachedComponentImage (nullptr))
    before painting the component through its snapshot. */
struct RepaintProbe : juce::CachedComponentImage
{
    int count = 0;
    juce::Rectangle<int> lastArea; // of the latest partial repaint
    bool lastWasAll = false;       // the latest request repainted the whole component
    std::vector<juce::Rectangle<int>> areas; // every partial repaint; the test clears it when it likes

    /** Whether a partial repaint of exactly `area` was asked for since `areas` was last cleared. */
    bool asked (juce::Rectangle<int> area) const { return std::find (areas.begin(), areas.end(), area) != areas.end(); }

    static RepaintProbe& attachTo (juce::Component& component)
    {
        auto* probe = new RepaintProbe();
        component.setVisible (true);
        component.setCachedComponentImage (probe); // the component owns it
        probe->count = 0;                          // installing it repaints once
        return *probe;
    }

    void paint (juce::Graphics&) override {}
    bool invalidateAll() override
    {
        ++count;
        lastWasAll = true;
        return false;
    }

    bool invalidate (const juce::Rectangle<int>& area) override
    {
        ++count;
        lastArea = area;
        areas.push_back (area);
        lastWasAll = false;
        return false;
    }
    void releaseResources() override {}
};
} // namespace qfn::test
