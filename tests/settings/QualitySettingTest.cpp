#include "settings/QualitySetting.h"

#include "settings/CRegister.h"

#include <QSettings>
#include <QTemporaryDir>
#include <gtest/gtest.h>
#include <optional>

TEST(QualitySetting, ReadsBestOrAHeightAndElseTakesTheBest)
{
    QTemporaryDir home;
    ASSERT_TRUE(home.isValid());
    QSettings::setPath(QSettings::IniFormat, QSettings::UserScope, home.path());
    QSettings::setPath(QSettings::NativeFormat, QSettings::UserScope, home.path());
    const QString file = home.filePath(QStringLiteral("Quillon Tarvik/Settings.conf"));
    struct Case {
        const char* stored; // nullptr: missing
        std::optional<int> limit;
    } cases[] = {
        { nullptr, std::nullopt },
        { "best", std::nullopt },
        { " Best ", std::nullopt },
        { "720", 720 },
        { "1080p", 1080 },
        { " 480P ", 480 },
        { "0", std::nullopt },
        { "-360", std::nullopt },
        { "720x", std::nullopt },
        { "high", std::nullopt },
        { "", std::nullopt },
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.stored ? c.stored : "missing");
        {
            QSettings raw(file, QSettings::IniFormat);
            raw.clear();
            if (c.stored)
                raw.setValue(QStringLiteral("Quality"), QString::fromLatin1(c.stored));
        }
        EXPECT_EQ(qualitysetting::load(CRegister()), c.limit);
    }
}
