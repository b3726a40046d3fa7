/*
 * Checks that the connection limit is read from a whole number between 1 and 16, with blanks
 * around it ignored, and is otherwise 8. A number out of range is not cut to the nearest bound: 17
 * gives 8, not 16.
 */
#include "settings/ConnectionsSetting.h"

#include "settings/CRegister.h"
#include "tests/support/SettingsHome.h"

#include <gtest/gtest.h>
#include <optional>

TEST(ConnectionsSetting, ReadsAWholeNumberInRangeAndElseKeepsTheDefault)
{
    const SettingsHome home;
    ASSERT_TRUE(home.isValid());
    struct Case {
        const char* stored; // nullptr: missing
        int limit;
    } cases[] = {
        { nullptr, 8 },
        { "1", 1 },
        { " 4 ", 4 },
        { "16", 16 },
        { "17", 8 },
        { "0", 8 },
        { "-2", 8 },
        { "2.5", 8 },
        { "many", 8 },
        { "", 8 },
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.stored ? c.stored : "missing");
        home.storeOnly(QStringLiteral("Connections"), c.stored);
        EXPECT_EQ(connectionssetting::load(CRegister()), c.limit);
    }
}
