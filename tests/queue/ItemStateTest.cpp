#include "queue/ItemState.h"

#include <gtest/gtest.h>
#include <ostream>
#include <string>

void PrintTo(const ItemState& state, std::ostream* out)
{
    *out << '"' << statusTextOf(state) << "\" (phase " << static_cast<int>(state.phase) << ")";
}

namespace {

struct TextCase {
    const char* name;
    ItemState state;
    const char* text;
};

// Every state the program gives an item, with the text that the list shows for it.
const TextCase TextCases[] = {
    { "waiting", ItemState::waiting(), "Waiting" },
    { "page fetch begins", ItemState::preparing(0), "Preparing (0%)" },
    { "page fetch at 45", ItemState::preparing(45), "Preparing (45%)" },
    { "page fetch done", ItemState::preparing(100), "Preparing (100%)" },
    { "page fetch in bytes", ItemState::preparing(101), "Preparing..." },
    { "page arrived", ItemState::startingTransfer(), "Start Downloading..." },
    { "transfer at 0", ItemState::transferred(0), "0" },
    { "transfer at 62", ItemState::transferred(62), "62" },
    { "transfer counted in bytes", ItemState::transferred(123456), "123456" },
    { "bytes without a size", ItemState::bytesSoFar(512), "512 Bytesso far.." },
    { "retry wait", ItemState::retrying(4, 2, 5), "Retrying in 4 s (2 of 5)" },
    { "complete", ItemState::complete(), "Complete" },
    { "failed", ItemState::failed(), "ERROR" },
    { "cancelled", ItemState::cancelled(), "Cancelled" },
    { "unsupported", ItemState::unsupported(), "Link is not supported" },
};

TEST(ItemState, eachStateHasItsTextAndTheTextReadsBackAsTheState)
{
    for (const TextCase& c : TextCases) {
        SCOPED_TRACE(c.name);
        EXPECT_EQ(statusTextOf(c.state), c.text);
        const ItemState read = readStatusText(c.text);
        EXPECT_EQ(statusTextOf(read), c.text);
        EXPECT_EQ(read.phase, c.state.phase);
        // A size so far is read back as the text wrote it, not as a count of bytes.
        if (!c.state.sizeUnknown) {
            EXPECT_EQ(read, c.state);
        }
    }
}

TEST(ItemState, aFailureShowsERRORWhateverItsReason)
{
    const ItemState failed = ItemState::failed("HTTP 404");
    EXPECT_EQ(statusTextOf(failed), "ERROR");
    EXPECT_EQ(failed.detail, "HTTP 404");
    EXPECT_TRUE(failed.isFinished());
    EXPECT_TRUE(failed.isRetryable());
}

TEST(ItemState, onlyCompleteAndFailedAreFinishedAndOnlyFailedAndCancelledAreRetried)
{
    for (const TextCase& c : TextCases) {
        SCOPED_TRACE(c.name);
        const ItemPhase phase = c.state.phase;
        EXPECT_EQ(c.state.isFinished(), phase == ItemPhase::Complete || phase == ItemPhase::Failed);
        EXPECT_EQ(c.state.isRetryable(), phase == ItemPhase::Failed || phase == ItemPhase::Cancelled);
    }
}

TEST(ItemState, aTextOfNoStateIsKeptAsWrittenAndStillToBeDone)
{
    for (const char* text : { "status of http://b", "", "complete", "Error", "Preparing (45",
             "Preparing (200%)", "Retrying in 4 s (2 of 5", "62%" }) {
        SCOPED_TRACE(text);
        const ItemState read = readStatusText(text);
        EXPECT_EQ(read.phase, ItemPhase::Other);
        EXPECT_EQ(statusTextOf(read), text);
        EXPECT_FALSE(read.isFinished());
    }
}

TEST(ItemState, aNumberWrittenOtherwiseReadsAsABarOfItsRoundedValue)
{
    const ItemState spaced = readStatusText(" 62 ");
    EXPECT_TRUE(spaced.showsBar());
    EXPECT_EQ(spaced.percent(), 62);
    EXPECT_EQ(readStatusText("45.5").percent(), 46);
    EXPECT_EQ(readStatusText("250").percent(), 100);
}

TEST(ItemState, aSizeSoFarFromAnOlderTextKeepsItsFigureAsWritten)
{
    // The size is written with the user's decimal separator, which a reader cannot undo.
    for (const char* text : { "1,2 MBso far..", "4.8 MBso far..", "1023 KBso far.." }) {
        SCOPED_TRACE(text);
        const ItemState read = readStatusText(text);
        EXPECT_EQ(read.phase, ItemPhase::Transferring);
        EXPECT_TRUE(read.sizeUnknown);
        EXPECT_FALSE(read.showsBar());
        EXPECT_EQ(statusTextOf(read), text);
    }
}

} // namespace
