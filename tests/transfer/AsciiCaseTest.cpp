#include "transfer/text/AsciiCase.h"

#include <QFile>
#include <QProcess>
#include <QTemporaryDir>
#include <clocale>
#include <gtest/gtest.h>
#include <string>

namespace {

constexpr char Turkish[] = "tr_TR.ISO-8859-9";

// A Turkish single-byte locale for the character types, where the C library
// lowers "I" to a dotless "i" (0xFD) and "\xC4" to "\xE4". Compiled into a
// private folder when the system has none installed.
class TurkishCharacters {
public:
    TurkishCharacters()
        : m_previous(std::setlocale(LC_CTYPE, nullptr))
    {
    }
    ~TurkishCharacters() { std::setlocale(LC_CTYPE, m_previous.c_str()); }

    bool activate()
    {
        if (std::setlocale(LC_CTYPE, Turkish))
            return true;
        if (!m_folder.isValid()
            || QProcess::execute(QStringLiteral("localedef"),
                   { QStringLiteral("--no-archive"), QStringLiteral("-i"), QStringLiteral("tr_TR"),
                       QStringLiteral("-f"), QStringLiteral("ISO-8859-9"),
                       m_folder.filePath(QString::fromLatin1(Turkish)) })
                != 0)
            return false;
        qputenv("LOCPATH", QFile::encodeName(m_folder.path()));
        const bool active = std::setlocale(LC_CTYPE, Turkish) != nullptr;
        qunsetenv("LOCPATH");
        return active;
    }

private:
    std::string m_previous;
    QTemporaryDir m_folder;
};

// The program runs in the user's locale; a header name, scheme or host must
// still fold the same way everywhere.
TEST(AsciiCase, FoldsOnlyAToZWhateverTheLocale)
{
    TurkishCharacters locale;
    ASSERT_TRUE(locale.activate())
        << "no Turkish locale, and localedef could not make one: scripts/install-deps installs the locales "
           "package that has it";

    struct Case {
        const char* text;
        const char* lowered;
    } cases[] = {
        { "LAST-MODIFIED: Tue", "last-modified: tue" },
        { "Content-Disposition: FILENAME=CLIP.FLV", "content-disposition: filename=clip.flv" },
        { "HTTPS://WWW.EXAMPLE.COM", "https://www.example.com" },
        { "\xC4\xDD\xFD", "\xC4\xDD\xFD" },
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.text);
        EXPECT_EQ(lowered(c.text), c.lowered);
    }
    EXPECT_TRUE(startsWithNoCase("LOCATION: /next", "location:"));
}

} // namespace
