#include "settings/SpeedLimitSetting.h"

#include "settings/CRegister.h"
#include "tests/support/SettingsHome.h"

#include <gtest/gtest.h>

TEST(SpeedLimitSetting, ReadsKilobytesASecondAndElseNoLimit)
{
    const SettingsHome home;
    ASSERT_TRUE(home.isValid());
    struct Case {
        const char* stored; // nullptr: missing
        std::int64_t bytesPerSecond;
    } cases[] = {
        { nullptr, 0 },
        { "0", 0 },
        { "500", 500 * 1024 },
        { " 64 ", 64 * 1024 },
        { "100000000", 100'000'000LL * 1024 },
        { "100000001", 0 },
        { "-5", 0 },
        { "1.5", 0 },
        { "500K", 0 },
        { "", 0 },
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.stored ? c.stored : "missing");
        home.storeOnly(QStringLiteral("Speed Limit"), c.stored);
        EXPECT_EQ(speedlimitsetting::load(CRegister()), c.bytesPerSecond);
    }
}
