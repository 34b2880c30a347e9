// Renders the editor at rest into PNG files, and compares two such sets pixel by pixel: the check
// that a change of the editor's code leaves what it draws alone.
//     KnubScreenshots shoot <folder>            the editor at scales 0.7, 1 and 2.5, in three
//                                               schemes, advanced panel open and closed, effects off
//     KnubScreenshots compare <before> <after>  per image: pixels that differ, largest difference
// Run it under a display (xvfb-run): the editor needs the desktop for its tooltip window and fonts.

#include "processor/GainAudioProcessor.h"
#include "processor/KnubPrefs.h"
#include "support/ManualClock.h"
#include "support/TestEnvironment.h"
#include "ui/editor/GainAudioProcessorEditor.h"

#include <juce_events/juce_events.h>

#include <iostream>

namespace
{
constexpr float scales[] { 0.7f, 1.0f, 2.5f };
constexpr int schemes[] { 0, 2, 5 };  // a dark scheme, one with fixed accents, the light one
constexpr double settleSeconds = 3.0; // every glide, fade and switch animation has ended by then
constexpr double frameSeconds = 0.016;

juce::String imageName (float scale, int scheme, bool panelOpen)
{
    return "scale" + juce::String (scale, 1) + "-scheme" + juce::String (scheme) + (panelOpen ? "-open" : "-closed") + ".png";
}

juce::Image renderEditor (float scale, int scheme, bool panelOpen)
{
    qfn::test::TestEnvironment::clearConfigFolder();
    qfn::KnubPrefs::get()->file->setValue (qfn::settingsKeys::advancedOpen, panelOpen);

    qfn::test::ManualClock clock;
    GainAudioProcessor processor;
    processor.vfxEnabled.store (false);
    processor.colourSchemeIndex.store (scheme);

    GainAudioProcessorEditor editor (processor);
    editor.stopTimer();
    editor.setEditorScale (scale);

    auto now = 1000.0;
    editor.restartFrameClock (now);
    for (double t = 0.0; t < settleSeconds; t += frameSeconds)
    {
        clock.advanceMs (frameSeconds * 1000.0);
        now += frameSeconds;
        editor.advanceFrame (now);
    }

    juce::Image image (juce::Image::ARGB, editor.getWidth(), editor.getHeight(), true, juce::SoftwareImageType());
    juce::Graphics g (image);
    editor.paintEntireComponent (g, true);
    return image;
}

int shoot (const juce::File& folder)
{
    folder.createDirectory();
    for (const auto scale : scales)
        for (const auto scheme : schemes)
            for (const auto open : { false, true })
            {
                const auto file = folder.getChildFile (imageName (scale, scheme, open));
                file.deleteFile();
                juce::FileOutputStream stream (file);
                if (! stream.openedOk() || ! juce::PNGImageFormat().writeImageToStream (renderEditor (scale, scheme, open), stream))
                {
                    std::cerr << "could not write " << file.getFullPathName() << "\n";
                    return 1;
                }
                std::cout << "wrote " << file.getFullPathName() << "\n";
            }
    return 0;
}

int compare (const juce::File& before, const juce::File& after)
{
    auto identical = true;
    for (const auto scale : scales)
        for (const auto scheme : schemes)
            for (const auto open : { false, true })
            {
                const auto name = imageName (scale, scheme, open);
                const auto a = juce::ImageFileFormat::loadFrom (before.getChildFile (name));
                const auto b = juce::ImageFileFormat::loadFrom (after.getChildFile (name));
                if (! a.isValid() || ! b.isValid() || a.getBounds() != b.getBounds())
                {
                    std::cout << name << ": missing or of another size\n";
                    identical = false;
                    continue;
                }

                int differing = 0, largest = 0;
                for (int y = 0; y < a.getHeight(); ++y)
                    for (int x = 0; x < a.getWidth(); ++x)
                    {
                        const auto p = a.getPixelAt (x, y), q = b.getPixelAt (x, y);
                        const auto d = std::max ({ std::abs (p.getRed() - q.getRed()), std::abs (p.getGreen() - q.getGreen()),
                                                   std::abs (p.getBlue() - q.getBlue()), std::abs (p.getAlpha() - q.getAlpha()) });
                        differing += d > 0 ? 1 : 0;
                        largest = std::max (largest, d);
                    }
                std::cout << name << ": " << differing << " pixels differ, by at most " << largest << "\n";
                identical = identical && differing == 0;
            }
    std::cout << (identical ? "identical\n" : "different\n");
    return identical ? 0 : 1;
}
} // namespace

int main (int argc, char** argv)
{
    const juce::StringArray args (argv + 1, argc - 1);
    const auto here = juce::File::getCurrentWorkingDirectory();

    // The processor and editor read and write settings and presets: keep them off the user's own.
    qfn::test::TestEnvironment environment;
    juce::ScopedJuceInitialiser_GUI juceInitialiser;

    if (args.size() == 2 && args[0] == "shoot")
        return shoot (here.getChildFile (args[1]));
    if (args.size() == 3 && args[0] == "compare")
        return compare (here.getChildFile (args[1]), here.getChildFile (args[2]));

    std::cerr << "usage: KnubScreenshots shoot <folder> | compare <before> <after>\n";
    return 2;
}
