// Where a run is, in the words of the window's status line and the terminal's live line.

#include "queue/ProgressTexts.h"

#include "queue/RunProgress.h"

#include <gtest/gtest.h>

namespace {

TEST(ProgressTexts, sayWhereTheRunIs)
{
    struct Case {
        RunProgress progress;
        const char* text;
    };
    // A value of -1 leaves its part out, while a speed of 0 is still shown. A fifth value above 1
    // puts the number downloading in place of the item's position; 1 keeps the position. 1258291 /
    // 1048576 gives 1.2 MB/s, and 3729 s = 3600 + 2 * 60 + 9 gives 1:02:09.
    const Case cases[] = {
        { { 1, 5, -1, -1 }, "Item 1 of 5" },
        { { 2, 5, 1258291, 42 }, "Item 2 of 5 \u00b7 1.2 MB/s \u00b7 0:42 left" },
        { { 3, 3, 512, -1 }, "Item 3 of 3 \u00b7 512 Bytes/s" },
        { { 7, 9, 1024, 3729 }, "Item 7 of 9 \u00b7 1 KB/s \u00b7 1:02:09 left" },
        { { 1, 1, 0, 600 }, "Item 1 of 1 \u00b7 0 Bytes/s \u00b7 10:00 left" },
        { { 4, 9, 4404019, 70, 3 }, "3 downloading \u00b7 4.2 MB/s \u00b7 1:10 left" },
        { { 4, 9, -1, -1, 2 }, "2 downloading" },
        { { 4, 9, 1024, 5, 1 }, "Item 4 of 9 \u00b7 1 KB/s \u00b7 0:05 left" },
    };
    for (const Case& c : cases)
        EXPECT_EQ(progresstexts::runProgress(c.progress), c.text);
}

} // namespace
