#include "settings/ThemeSetting.h"

#include "settings/CRegister.h"

#include <QSettings>
#include <QTemporaryDir>
#include <gtest/gtest.h>
#include <utility>

TEST(ThemeSetting, ReadsTheFaceAndElseFollowsTheDesktop)
{
    QTemporaryDir home;
    ASSERT_TRUE(home.isValid());
    QSettings::setPath(QSettings::IniFormat, QSettings::UserScope, home.path());
    QSettings::setPath(QSettings::NativeFormat, QSettings::UserScope, home.path());
    const QString file = home.filePath(QStringLiteral("Quillon Tarvik/Settings.conf"));
    using Choice = themesetting::Choice;
    struct Case {
        const char* stored; // nullptr: missing
        Choice choice;
    } cases[] = {
        { nullptr, Choice::System },
        { "system", Choice::System },
        { "light", Choice::Light },
        { "dark", Choice::Dark },
        { " Dark ", Choice::Dark },
        { "LIGHT", Choice::Light },
        { "", Choice::System },
        { "night", Choice::System },
        { "1", Choice::System },
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.stored ? c.stored : "missing");
        {
            QSettings raw(file, QSettings::IniFormat);
            raw.clear();
            if (c.stored)
                raw.setValue(QStringLiteral("Theme"), QString::fromLatin1(c.stored));
        }
        EXPECT_EQ(themesetting::load(CRegister()), c.choice);
    }
}

TEST(ThemeSetting, AStoredChoiceReadsBackAsItsWord)
{
    QTemporaryDir home;
    ASSERT_TRUE(home.isValid());
    QSettings::setPath(QSettings::IniFormat, QSettings::UserScope, home.path());
    QSettings::setPath(QSettings::NativeFormat, QSettings::UserScope, home.path());
    using Choice = themesetting::Choice;
    for (const auto& [choice, word] : { std::pair(Choice::Dark, "dark"), std::pair(Choice::Light, "light"),
             std::pair(Choice::System, "system") }) {
        SCOPED_TRACE(word);
        CRegister reg;
        ASSERT_TRUE(themesetting::store(reg, choice));
        EXPECT_EQ(themesetting::word(choice), QLatin1String(word));
        EXPECT_EQ(themesetting::load(CRegister()), choice);
    }
}
