#include <gtest/gtest.h>

#include "ui/editor/PanelSlide.h"

TEST (PanelSlideTest, AReversalMidWayTurnsBackFromWhereTheSlideIs)
{
    qfn::PanelSlide slide;
    slide.snapTo (false);
    EXPECT_FALSE (slide.advance (0.05f)); // at rest nothing moves
    EXPECT_EQ (slide.getAmount(), 0.0f);

    EXPECT_TRUE (slide.toggle()); // from rest: a new slide
    EXPECT_TRUE (slide.isShown());
    EXPECT_FALSE (slide.advance (0.15f));
    EXPECT_FLOAT_EQ (slide.getProgress(), 0.75f);
    EXPECT_FLOAT_EQ (slide.getAmount(), 0.75f * 0.75f * (3.0f - 1.5f));

    EXPECT_FALSE (slide.toggle()); // reverses the running slide
    EXPECT_FALSE (slide.isOpen());
    EXPECT_TRUE (slide.isShown()); // still showing on the way up
    EXPECT_FALSE (slide.advance (0.1f));
    EXPECT_FLOAT_EQ (slide.getProgress(), 0.25f);

    EXPECT_TRUE (slide.advance (0.1f)); // the end is reported once, exactly at 0
    EXPECT_EQ (slide.getAmount(), 0.0f);
    EXPECT_FALSE (slide.isShown());
    EXPECT_FALSE (slide.advance (0.1f));

    slide.snapTo (true);
    EXPECT_EQ (slide.getAmount(), 1.0f);
    EXPECT_FALSE (slide.isSliding());
}
