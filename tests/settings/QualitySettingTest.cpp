/*
 * Checks the quality setting in both directions, from stored text to a height limit and back,
 * where an empty optional means the best quality. A height may have a "p" in either letter case
 * and blanks around it, while zero, negative numbers and unreadable text give no limit.
 */
#include "settings/QualitySetting.h"

#include "settings/CRegister.h"
#include "tests/support/SettingsHome.h"

#include <gtest/gtest.h>
#include <optional>

TEST(QualitySetting, ReadsBestOrAHeightAndElseTakesTheBest)
{
    const SettingsHome home;
    ASSERT_TRUE(home.isValid());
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
        home.storeOnly(QStringLiteral("Quality"), c.stored);
        EXPECT_EQ(qualitysetting::load(CRegister()), c.limit);
    }
}

TEST(QualitySetting, AStoredLimitReadsBackAsStored)
{
    const SettingsHome home;
    ASSERT_TRUE(home.isValid());
    // The empty optional is in the list because having no limit must survive the round trip too,
    // in the form that text gives it.
    for (const std::optional<int> limit :
        { std::optional<int>(), std::optional<int>(720), std::optional<int>(2160) }) {
        SCOPED_TRACE(qualitysetting::text(limit).toStdString());
        CRegister reg;
        ASSERT_TRUE(qualitysetting::store(reg, limit));
        EXPECT_EQ(home.stored(QStringLiteral("Quality")), qualitysetting::text(limit));
        EXPECT_EQ(qualitysetting::load(CRegister()), limit);
    }
}
