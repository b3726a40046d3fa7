#include "settings/SpeedLimitSetting.h"

#include "settings/CRegister.h"

#include <QSettings>
#include <QTemporaryDir>
#include <gtest/gtest.h>

TEST(SpeedLimitSetting, ReadsKilobytesASecondAndElseNoLimit)
{
    QTemporaryDir home;
    ASSERT_TRUE(home.isValid());
    QSettings::setPath(QSettings::IniFormat, QSettings::UserScope, home.path());
    QSettings::setPath(QSettings::NativeFormat, QSettings::UserScope, home.path());
    const QString file = home.filePath(QStringLiteral("Quillon Tarvik/Settings.conf"));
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
        {
            QSettings raw(file, QSettings::IniFormat);
            raw.clear();
            if (c.stored)
                raw.setValue(QStringLiteral("Speed Limit"), QString::fromLatin1(c.stored));
        }
        EXPECT_EQ(speedlimitsetting::load(CRegister()), c.bytesPerSecond);
    }
}
