/*
 * Checks KnubTypefaces and the font helpers built on it. get returns a shared pointer to one
 * record holding four embedded faces. All live holders share that record, and a fresh one is built
 * after every holder releases it. The helpers return title fonts at 1.06 of the asked height and
 * UI fonts with 0.08 extra kerning. makeTypefaceFont uses a named system font only when no face is
 * given.
 */
#include <gtest/gtest.h>

#include "ui/controls/KnubTypefaces.h"

using qfn::KnubTypefaces;
using qfn::getUiFontBold;
using qfn::makeTypefaceFont;
using qfn::getUiFont;
using qfn::getTitleFont;

namespace
{
// Each pair is compared once (j below i). Four non-null faces with distinct names are four
// different typefaces.
TEST (KnubTypefaces, AllFourEmbeddedFacesLoadAsDistinctTypefaces)
{
    const auto faces = KnubTypefaces::get();
    const juce::Typeface::Ptr all[] = { faces->title, faces->ui, faces->mono, faces->brand };

    for (int i = 0; i < 4; ++i)
    {
        ASSERT_NE (all[i], nullptr) << "face " << i;
        EXPECT_TRUE (all[i]->getName().isNotEmpty()) << "face " << i;
        for (int j = 0; j < i; ++j)
            EXPECT_NE (all[i]->getName(), all[j]->getName()) << "faces " << j << " and " << i;
    }
}

TEST (KnubTypefaces, BrandFaceHasEveryLetterOfTheWordmark)
{
    const auto brand = KnubTypefaces::get()->brand;
    ASSERT_NE (brand, nullptr);

    juce::Array<int> glyphs;
    juce::Array<float> offsets;
    // The nine letters must give nine glyphs, none of them index 0, the missing-glyph box.
    brand->getGlyphPositions ("QuillFern", glyphs, offsets);
    ASSERT_EQ (glyphs.size(), 9);
    for (int i = 0; i < glyphs.size(); ++i)
        EXPECT_GT (glyphs[i], 0) << "letter " << i << " maps to the missing-glyph box";
}

TEST (KnubTypefaces, OpenEditorsShareOneRecordAndTheNextOneAfterAllCloseIsNew)
{
    auto first = KnubTypefaces::get();
    auto second = KnubTypefaces::get();
    EXPECT_EQ (first, second);

    // A weak_ptr observes the record without keeping it alive, so expired() shows when the last
    // holder lets go.
    std::weak_ptr<KnubTypefaces> watch = first;
    first.reset();
    EXPECT_FALSE (watch.expired()); // the second holder keeps it
    second.reset();
    EXPECT_TRUE (watch.expired());

    // The record built after expiry must load its faces again.
    const auto third = KnubTypefaces::get();
    ASSERT_NE (third, nullptr);
    EXPECT_NE (third->title, nullptr);
}

TEST (KnubTypefaces, FontFunctionsUseTheEmbeddedFacesAtTheirHeights)
{
    const auto faces = KnubTypefaces::get();

    const auto title = getTitleFont (10.0f);
    EXPECT_FLOAT_EQ (title.getHeight(), 10.6f); // the title face is drawn 6 % larger
    EXPECT_EQ (title.getTypefaceName(), faces->title->getName());

    const auto ui = getUiFont (12.0f, false);
    EXPECT_EQ (ui.getTypefaceName(), faces->ui->getName());
    EXPECT_FLOAT_EQ (ui.getHeight(), 12.0f);
    // The 0.08 extra kerning is the only spacing difference from a plain font at this height.
    EXPECT_FLOAT_EQ (ui.getExtraKerningFactor(), 0.08f);
    EXPECT_EQ (ui, getUiFontBold (12.0f)); // the face is a bold cut: the flag changes nothing
    EXPECT_EQ (getUiFont (12.0f, true), getUiFontBold (12.0f));
}

TEST (KnubTypefaces, MissingFaceFallsBackToTheNamedSystemFontWithItsStyle)
{
    const auto plain = makeTypefaceFont (nullptr, 12.0f, "Arial", juce::Font::plain);
    const auto bold = makeTypefaceFont (nullptr, 12.0f, "Arial", juce::Font::bold);
    EXPECT_EQ (plain.getTypefaceName(), "Arial");
    EXPECT_FLOAT_EQ (plain.getHeight(), 12.0f);
    EXPECT_FALSE (plain.isBold());
    EXPECT_TRUE (bold.isBold());
    EXPECT_NE (plain, bold);

    // With a face the style flags are ignored: the face carries its own weight.
    const auto face = KnubTypefaces::get()->ui;
    // Same face and height but different style flags must give equal fonts.
    EXPECT_EQ (makeTypefaceFont (face, 12.0f, "Arial", juce::Font::plain), makeTypefaceFont (face, 12.0f, "Arial", juce::Font::bold));
}
} // namespace
