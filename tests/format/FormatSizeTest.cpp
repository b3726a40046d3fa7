#include "format/FormatSize.h"

#include <QFile>
#include <QProcess>
#include <QTemporaryDir>
#include <clocale>
#include <cmath>
#include <gtest/gtest.h>
#include <limits>
#include <string>

namespace {

struct SizeCase {
    float bytes;
    const char* expected;
};

const SizeCase sizeCases[] = {
    { -1.0f, "-1 Bytes" },
    { 0.0f, "0 Bytes" },
    { -0.0f, "0 Bytes" },
    { 1023.0f, "1023 Bytes" },
    { 1023.5f, "1023.5 Bytes" },
    { -123456789.0f, "-1.234568E+08 Bytes" }, // more than seven digits
    { 1024.0f, "1 KB" },
    { 1536.0f, "1.5 KB" },
    { 1280.0f, "1.2 KB" }, // 1.25: a half goes to the even digit
    { 1792.0f, "1.8 KB" }, // 1.75
    { 1177.6f, "1.1 KB" }, // held as 1.14999998 KB, below the half
    { 1484.8f, "1.5 KB" }, // held as 1.45000005 KB, above the half
    { 1048575.0f, "1024 KB" }, // the rounding reaches the next unit without changing it
    { 1048576.0f, "1 MB" },
    { 1310720.0f, "1.2 MB" }, // 1.25
    { 5000000.0f, "4.8 MB" },
    { 1073741824.0f, "1 GB" },
    { 1879048192.0f, "1.8 GB" }, // 1.75
    { 1099511562240.0f, "1024 GB" }, // the largest float below 2^40
    { 1099511627776.0f, "" },
    { 1e20f, "" },
};

TEST(FormatSize, table)
{
    for (const SizeCase& c : sizeCases) {
        SCOPED_TRACE(std::to_string(c.bytes));
        EXPECT_EQ(FormatSize(c.bytes, "."), c.expected);
    }
}

TEST(FormatSize, decimalSeparatorIsTheCallersChoice)
{
    EXPECT_EQ(FormatSize(1536.0f, ","), "1,5 KB");
    EXPECT_EQ(FormatSize(5000000.0f, ","), "4,8 MB");
    EXPECT_EQ(FormatSize(1023.5f, ","), "1023,5 Bytes");
    EXPECT_EQ(FormatSize(1048576.0f, ","), "1 MB");
}

// Sets the numeric locale for one test and puts the previous one back.
class NumericLocale {
public:
    NumericLocale()
        : m_previous(std::setlocale(LC_NUMERIC, nullptr))
    {
    }
    ~NumericLocale() { std::setlocale(LC_NUMERIC, m_previous.c_str()); }
    bool activate(const char* name) { return std::setlocale(LC_NUMERIC, name) != nullptr; }

private:
    std::string m_previous;
};

TEST(FormatSize, oneArgumentFormFollowsTheLocale)
{
    NumericLocale c;
    ASSERT_TRUE(c.activate("C"));
    EXPECT_EQ(FormatSize(1536.0f), "1.5 KB");
}

// A German locale, compiled into a private folder when the system has none
// installed, so that the test does not depend on the machine's locales.
bool useGermanNumbers(NumericLocale& locale, QTemporaryDir& folder)
{
    if (locale.activate("de_DE.UTF-8"))
        return true;
    const int status = QProcess::execute(QStringLiteral("localedef"),
        { QStringLiteral("--no-archive"), QStringLiteral("-i"), QStringLiteral("de_DE"), QStringLiteral("-f"),
            QStringLiteral("UTF-8"), folder.filePath(QStringLiteral("de_DE.UTF-8")) });
    if (status != 0)
        return false;
    qputenv("LOCPATH", QFile::encodeName(folder.path()));
    const bool active = locale.activate("de_DE.UTF-8");
    qunsetenv("LOCPATH");
    return active;
}

TEST(FormatSize, oneArgumentFormTakesADecimalComma)
{
    NumericLocale german;
    QTemporaryDir folder;
    ASSERT_TRUE(useGermanNumbers(german, folder))
        << "no German locale, and localedef could not make one: scripts/install-deps installs the locales "
           "package that has it";
    EXPECT_EQ(FormatSize(1536.0f), "1,5 KB");
    EXPECT_EQ(FormatSize(1023.0f), "1023 Bytes"); // and no thousands separator
}

TEST(FormatSize, everySizeBelowTheLimitFitsTheColumn)
{
    // Sizes are whole byte counts.
    for (double step = 1.0; step < 1099511627776.0; step *= 1.01) {
        const float b = std::floor(static_cast<float>(step));
        const std::string text = FormatSize(b, ".");
        ASSERT_FALSE(text.empty()) << b;
        ASSERT_LE(text.size(), 10u) << b << " -> " << text;
    }
}

TEST(FormatSize, numbersThatAreNoSizesStillGiveText)
{
    const float nan = std::numeric_limits<float>::quiet_NaN();
    const float inf = std::numeric_limits<float>::infinity();
    for (const float b : { nan, -nan, -inf }) {
        const std::string text = FormatSize(b, ".");
        SCOPED_TRACE(text);
        EXPECT_GT(text.size(), std::string(" Bytes").size());
        EXPECT_TRUE(text.ends_with(" Bytes"));
    }
    EXPECT_EQ(FormatSize(inf, "."), "");
}

} // namespace
