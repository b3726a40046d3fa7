#include "settings/DownloadFolderSetting.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QTemporaryDir>
#include <gtest/gtest.h>

// The window makes the folder's last level alone, as a missing folder is made at a run's
// start; the terminal makes its parents too. Neither makes anything where a file stands.
TEST(DownloadFolderSetting, MakesTheFolderOneLevelOrWithItsParents)
{
    using Making = DownloadFolderSetting::Making;
    const struct {
        const char* name;
        Making making;
        const char* folder;
        bool made;
    } cases[] = {
        { "one level, parent there", Making::OneLevel, "videos", true },
        { "one level, parent missing", Making::OneLevel, "missing/videos", false },
        { "with parents", Making::WithParents, "missing/deeper/videos", true },
        { "already there", Making::OneLevel, "there", true },
        { "a file stands there", Making::OneLevel, "file", false },
        { "a file stands there, with parents", Making::WithParents, "file", false },
        { "below a file", Making::WithParents, "file/videos", false },
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        QTemporaryDir tmp;
        ASSERT_TRUE(tmp.isValid());
        ASSERT_TRUE(QDir(tmp.path()).mkdir(QStringLiteral("there")));
        QFile file(tmp.filePath(QStringLiteral("file")));
        ASSERT_TRUE(file.open(QIODevice::WriteOnly));
        file.close();

        DownloadFolderSetting folder(c.making);
        folder.setWritten(tmp.filePath(QString::fromLatin1(c.folder)));
        EXPECT_EQ(folder.make(), c.made);
        EXPECT_EQ(QFileInfo(folder.path()).isDir(), c.made);
    }
}

// A folder given on a command line is the user's own path: relative to the working folder,
// blanks and a "~" kept; a written one is read as the settings are.
TEST(DownloadFolderSetting, AGivenFolderIsTakenAsItStandsAndAWrittenOneAsTheSettingsRead)
{
    const struct {
        const char* text;
        QString given;
        QString written;
    } cases[] = {
        { "videos", QStringLiteral("videos"), QDir::home().filePath(QStringLiteral("videos")) },
        { " /srv/v ", QStringLiteral(" /srv/v "), QStringLiteral("/srv/v") },
        { "~/v", QStringLiteral("~/v"), QDir::home().filePath(QStringLiteral("v")) },
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.text);
        DownloadFolderSetting given;
        given.setGiven(QString::fromLatin1(c.text));
        EXPECT_EQ(given.path(), c.given);
        DownloadFolderSetting written;
        written.setWritten(QString::fromLatin1(c.text));
        EXPECT_EQ(written.path(), c.written);
        EXPECT_EQ(written.written(), QString::fromLatin1(c.text));
    }
}
