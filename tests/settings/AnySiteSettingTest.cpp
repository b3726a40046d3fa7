/*
 * Checks how an on/off switch and a user agent text are read from a settings store that belongs to
 * the test. Each case stores one raw text and loads it through a new CRegister, so the outcome
 * depends on what was stored.
 */
#include "settings/AnySiteSetting.h"

#include "settings/CRegister.h"
#include "tests/support/SettingsHome.h"

#include <gtest/gtest.h>

namespace {

class AnySiteSettingTest : public ::testing::Test {
protected:
    void store(const char* name, const char* value) const
    {
        m_home.storeOnly(QString::fromLatin1(name), value);
    }

    SettingsHome m_home;
};

TEST_F(AnySiteSettingTest, OffUnlessTheSettingSaysOn)
{
    // Blanks around the text are ignored, and a text that is not understood, such as "yes please",
    // counts as off.
    const struct {
        const char* stored; // nullptr: missing
        bool on;
    } cases[] = { { nullptr, false }, { "False", false }, { "True", true }, { " true ", true }, { "1", true },
        { "0", false }, { "yes please", false }, { "", false } };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.stored ? c.stored : "missing");
        store("Any Site", c.stored);
        EXPECT_EQ(anysitesetting::load(CRegister()), c.on);
    }
    // Written through one CRegister and read through another, so the value must really have
    // reached the store.
    CRegister reg;
    ASSERT_TRUE(anysitesetting::store(reg, true));
    EXPECT_TRUE(anysitesetting::load(CRegister()));
    ASSERT_TRUE(anysitesetting::store(reg, false));
    EXPECT_FALSE(anysitesetting::load(CRegister()));
}

// The text goes into every request's header: one that would add a header line of its own is not used.
TEST_F(AnySiteSettingTest, TheUserAgentIsTakenAsWrittenUnlessItHoldsAControlCharacter)
{
    // One control character drops the whole text: the "\r\n" case gives "", not "Mine/1.0".
    const struct {
        const char* stored;
        const char* agent;
    } cases[] = { { nullptr, "" }, { "  Mine/1.0 (X11)  ", "Mine/1.0 (X11)" },
        { "Mine/1.0\r\nCookie: session=1", "" }, { "Tab\there", "" }, { "Del\x7f", "" } };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.stored ? c.stored : "missing");
        store("User Agent", c.stored);
        EXPECT_EQ(anysitesetting::loadUserAgent(CRegister()), c.agent);
    }
}

} // namespace
