/*
 * Checks how the page file is read, removed, written and located, using real files in a temporary
 * folder. Each test gets its own fixture and so a fresh folder, which means nothing passes from
 * one test to the next. Tests put the file system into a chosen state first, then call ParseFile
 * and look at the bytes, the exception or what is left on disk.
 */
#include "resolve/ParseFile.h"

#include "tests/support/TestFiles.h"

#include <QCoreApplication>
#include <QDir>
#include <QFileInfo>
#include <QTemporaryDir>
#include <filesystem>
#include <gtest/gtest.h>
#include <string>

namespace fs = std::filesystem;
using namespace std::string_literals;

namespace {

class ParseFileTest : public ::testing::Test {
protected:
    void SetUp() override { ASSERT_TRUE(m_dir.isValid()); }

    // Without an argument this is the page file itself; another name gives a neighbour in the same
    // folder.
    std::string path(const char* name = ParseFile::FileName) const
    {
        return m_dir.filePath(QString::fromLatin1(name)).toStdString();
    }

    QTemporaryDir m_dir;
};

TEST_F(ParseFileTest, ReadsEveryByteAsOneCharacter)
{
    // The explicit length of 11 keeps the bytes after the NUL, where a plain C string would end at
    // 6.
    const std::string bytes("line\r\n\0\xe9t\xe9\xff", 11);
    ASSERT_TRUE(writeFile(path(), bytes));
    EXPECT_EQ(ParseFile(path()).read(), bytes);
}

TEST_F(ParseFileTest, MissingOrEmptyFileCannotBeRead)
{
    EXPECT_THROW(ParseFile(path()).read(), ParseFileError);
    ASSERT_TRUE(writeFile(path(), ""));
    EXPECT_THROW(ParseFile(path()).read(), ParseFileError);
}

TEST_F(ParseFileTest, RemoveDeletesReadOnlyFile)
{
    ASSERT_TRUE(writeFile(path(), "old page"));
    fs::permissions(path(), fs::perms::owner_read | fs::perms::group_read | fs::perms::others_read);
    ParseFile(path()).remove();
    EXPECT_FALSE(fs::exists(path()));
}

TEST_F(ParseFileTest, RemoveOfMissingFileDoesNothing)
{
    EXPECT_NO_THROW(ParseFile(path()).remove());
}

// Whatever stands under the name, a folder is never taken for the page.
TEST_F(ParseFileTest, RemoveRefusesFolder)
{
    ASSERT_TRUE(QDir(m_dir.path()).mkdir(QString::fromLatin1(ParseFile::FileName)));
    EXPECT_THROW(ParseFile(path()).remove(), ParseFileError);
    EXPECT_TRUE(fs::is_directory(path()));
}

// Whatever stood at the name, the file then holds the page exactly; a link is replaced,
// never written through, and a folder is refused.
TEST_F(ParseFileTest, WriteLeavesExactlyThePage)
{
    const std::string page = "<html>\0\xff</html>"s;
    enum class Before { Nothing, LongerFile, ReadOnlyFile, Link };
    const Before cases[] = { Before::Nothing, Before::LongerFile, Before::ReadOnlyFile, Before::Link };
    const std::string other = path("other.txt");
    for (const Before before : cases) {
        SCOPED_TRACE(int(before));
        // Removes the link itself, not its target, and does nothing in the first round, when the
        // name is still free.
        fs::remove(path());
        // Written anew each round, so a page written through the link would show up in place of
        // "kept".
        ASSERT_TRUE(writeFile(other, "kept"));
        switch (before) {
        case Before::Nothing:
            break;
        case Before::LongerFile:
            // The page has 15 bytes, so overwriting without truncating would leave 4081 of these
            // behind it.
            ASSERT_TRUE(writeFile(path(), std::string(4096, 'x')));
            break;
        case Before::ReadOnlyFile:
            ASSERT_TRUE(writeFile(path(), "old"));
            fs::permissions(path(), fs::perms::owner_read);
            break;
        case Before::Link:
            fs::create_symlink(other, path());
            break;
        }
        ParseFile(path()).write(page);
        EXPECT_FALSE(fs::is_symlink(path()));
        EXPECT_EQ(ParseFile(path()).read(), page);
        EXPECT_EQ(ParseFile(other).read(), "kept");
    }
    // The last round leaves a file here, and a folder cannot be created over it.
    fs::remove(path());
    fs::create_directory(path());
    EXPECT_THROW(ParseFile(path()).write(page), ParseFileError);
}

TEST_F(ParseFileTest, LivesInTheProgramFolder)
{
    EXPECT_EQ(ParseFile::pathIn(m_dir.path(), m_dir.filePath(QStringLiteral("cache"))), path());
    EXPECT_FALSE(fs::exists(path("cache")));

    EXPECT_EQ(ParseFile::defaultPath(),
        QDir(QCoreApplication::applicationDirPath()).filePath(QStringLiteral("Parse.qpx")).toStdString());
}

TEST_F(ParseFileTest, FallsBackToTheCacheFolder)
{
    // Two levels deep with neither present, so pathIn has to create the parent as well.
    const QString cache = m_dir.filePath(QStringLiteral("cache/tarvik"));
    EXPECT_EQ(ParseFile::pathIn(m_dir.filePath(QStringLiteral("missing")), cache),
        QString(cache + u"/Parse.qpx").toStdString());
    EXPECT_TRUE(QFileInfo(cache).isDir());
}

} // namespace
