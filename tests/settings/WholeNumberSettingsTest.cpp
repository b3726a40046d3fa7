// The settings that hold a whole number within bounds: what each reads from what is stored.

#include "settings/CRegister.h"
#include "settings/CountSetting.h"
#include "tests/support/SettingsHome.h"

#include <gtest/gtest.h>
#include <string>

TEST(WholeNumberSettings, ReadAWholeNumberHeldToTheBoundsAndElseKeepTheDefault)
{
    const SettingsHome home;
    ASSERT_TRUE(home.isValid());
    struct Setting {
        const char* name;
        const CountSetting& setting;
        int byDefault;
        int most;
    };
    const Setting settings[] = {
        { "Connections", countsetting::Connections, 8, 16 },
        { "Simultaneous Downloads", countsetting::SimultaneousDownloads, 1, 8 },
    };
    for (const Setting& setting : settings) {
        struct Case {
            std::string stored; // "missing": none stored
            int value;
        };
        const Case cases[] = {
            { "missing", setting.byDefault },
            { "1", 1 },
            { " 4 ", 4 },
            { std::to_string(setting.most), setting.most },
            // A whole number beyond the bounds holds as the nearest of them.
            { std::to_string(setting.most + 1), setting.most },
            { " 999999 ", setting.most },
            { "0", 1 },
            { "-2", 1 },
            { "2.5", setting.byDefault },
            { "many", setting.byDefault },
            { "", setting.byDefault },
        };
        for (const Case& c : cases) {
            SCOPED_TRACE(std::string(setting.name) + ": " + c.stored);
            home.storeOnly(
                QString::fromLatin1(setting.name), c.stored == "missing" ? nullptr : c.stored.c_str());
            EXPECT_EQ(setting.setting.load(CRegister()), c.value);
        }
    }
}

TEST(WholeNumberSettings, AStoredCountReadsBackAsStored)
{
    const SettingsHome home;
    ASSERT_TRUE(home.isValid());
    for (const CountSetting* setting : { &countsetting::Connections, &countsetting::SimultaneousDownloads }) {
        for (const int count : { 1, 3, setting->mostAllowed() }) {
            CRegister reg;
            ASSERT_TRUE(setting->store(reg, count));
            EXPECT_EQ(setting->load(CRegister()), count);
        }
    }
}
