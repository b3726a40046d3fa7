/*
 * Writes a "Connections" text straight into the settings file and checks the limit that
 * connectionssetting::load makes of it. A whole number from 1 to 16 is taken, with blanks around
 * it allowed; the other texts and a missing value give 8.
 */
#include "settings/ConnectionsSetting.h"

#include "settings/CRegister.h"

#include <QSettings>
#include <QTemporaryDir>
#include <gtest/gtest.h>
#include <optional>

TEST(ConnectionsSetting, ReadsAWholeNumberInRangeAndElseKeepsTheDefault)
{
    QTemporaryDir home;
    ASSERT_TRUE(home.isValid());
    QSettings::setPath(QSettings::IniFormat, QSettings::UserScope, home.path());
    QSettings::setPath(QSettings::NativeFormat, QSettings::UserScope, home.path());
    const QString file = home.filePath(QStringLiteral("Quillon Tarvik/Settings.conf"));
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
        {
            // The inner block ends before the load, so raw's destructor has written the change out
            // by then.
            QSettings raw(file, QSettings::IniFormat);
            raw.clear();
            if (c.stored)
                raw.setValue(QStringLiteral("Connections"), QString::fromLatin1(c.stored));
        }
        EXPECT_EQ(connectionssetting::load(CRegister()), c.limit);
    }
}
