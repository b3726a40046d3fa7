/*
 * Pins the run's summary text: the failed count shows when nonzero, and a stopped run gets a
 * prefix.
 */
#include "shell/WindowScreen.h"

#include <gtest/gtest.h>

namespace {

TEST(WindowScreenTexts, sayWhatTheRunDid)
{
    EXPECT_EQ(WindowScreen::summaryText({ 4, 1, false }), "4 complete, 1 failed");
    EXPECT_EQ(WindowScreen::summaryText({ 0, 0, true }), "Stopped: 0 complete");
    EXPECT_EQ(WindowScreen::summaryText({ 3, 0, false }), "3 complete");
}

} // namespace
