// The home trash, in a temporary home: the file goes to its files, with a record
// that any desktop's trash reads back to the very path it came from.
#include "transfer/files/Trash.h"

#include "tests/support/TestFiles.h"

#include <QDateTime>
#include <QDir>
#include <QFile>
#include <QScopeGuard>
#include <QStandardPaths>
#include <QTemporaryDir>
#include <QUrl>
#include <gmock/gmock.h>
#include <gtest/gtest.h>

namespace {

struct Record {
    std::string header;
    std::string path; // as written
    std::string deletionDate;
};

// The record's lines, each key read as freedesktop.org's trash lays them out.
Record readRecord(const QString& infoPath)
{
    Record record;
    const std::string text = readFile(infoPath).value_or("");
    std::size_t start = 0;
    for (std::size_t end; (end = text.find('\n', start)) != std::string::npos; start = end + 1) {
        const std::string line = text.substr(start, end - start);
        if (start == 0)
            record.header = line;
        else if (line.starts_with("Path="))
            record.path = line.substr(5);
        else if (line.starts_with("DeletionDate="))
            record.deletionDate = line.substr(13);
    }
    return record;
}

class TrashTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        ASSERT_TRUE(m_home.isValid());
        qputenv("HOME", QFile::encodeName(m_home.path()));
        m_trash = QStandardPaths::writableLocation(QStandardPaths::GenericDataLocation) + u"/Trash";
        ASSERT_TRUE(m_trash.startsWith(m_home.path()));
        ASSERT_TRUE(QDir().mkpath(folder()));
    }
    void TearDown() override { qputenv("HOME", m_realHome); }

    QString folder() const { return m_home.filePath(QStringLiteral("Downloaded Videos")); }

    QByteArray m_realHome = qgetenv("HOME");
    QTemporaryDir m_home;
    QString m_trash;
};

TEST_F(TrashTest, TheRecordNamesThePathPercentEncodedAndWhenItWent)
{
    const char* const names[] = { "plain.flv", "clip%41 x.flv", "\xc3\xa9t\xc3\xa9 \xe2\x82\xac.flv",
        "new\nline.flv", "a;b#c?&=+.flv", "100%.flv" };
    for (const char* name : names) {
        SCOPED_TRACE(name);
        const QString file = folder() + u'/' + QString::fromUtf8(name);
        ASSERT_TRUE(writeFile(file, name));
        const QDateTime before = QDateTime::currentDateTime().addSecs(-1);

        ASSERT_TRUE(trash::moveToTrash(QFile::encodeName(file).toStdString()));

        EXPECT_FALSE(QFile::exists(file));
        EXPECT_EQ(readFile(m_trash + u"/files/" + QString::fromUtf8(name)), std::string(name));
        const Record record = readRecord(m_trash + u"/info/" + QString::fromUtf8(name) + u".trashinfo");
        EXPECT_EQ(record.header, "[Trash Info]");
        // Plain ASCII without blanks, and decoded it is the path, byte for byte.
        for (const char c : record.path)
            EXPECT_TRUE(c > ' ' && static_cast<unsigned char>(c) < 0x7f) << record.path;
        EXPECT_EQ(QUrl::fromPercentEncoding(QByteArray::fromStdString(record.path)).toStdString(),
            QFile::encodeName(file).toStdString());
        const QDateTime went
            = QDateTime::fromString(QString::fromStdString(record.deletionDate), Qt::ISODate);
        ASSERT_TRUE(went.isValid()) << record.deletionDate;
        EXPECT_EQ(record.deletionDate.size(), std::string("2027-01-03T00:40:12").size());
        EXPECT_GE(went, before);
        EXPECT_LE(went, QDateTime::currentDateTime().addSecs(1));
    }
}

// A second file of one name, and a file that another program left in the trash without a
// record, keep theirs: the new one takes a numbered name, with a record of its own.
TEST_F(TrashTest, ANameTakenInTheTrashGivesANumberedOne)
{
    const QString file = folder() + u"/clip.flv";
    ASSERT_TRUE(writeFile(file, "first"));
    ASSERT_TRUE(trash::moveToTrash(QFile::encodeName(file).toStdString()));
    ASSERT_TRUE(writeFile(m_trash + u"/files/clip (2).flv", "left without a record"));
    ASSERT_TRUE(writeFile(file, "second"));

    ASSERT_TRUE(trash::moveToTrash(QFile::encodeName(file).toStdString()));

    EXPECT_EQ(readFile(m_trash + u"/files/clip.flv"), "first");
    EXPECT_EQ(readFile(m_trash + u"/files/clip (2).flv"), "left without a record");
    EXPECT_EQ(readFile(m_trash + u"/files/clip (3).flv"), "second");
    EXPECT_THAT(folderEntries(m_trash + u"/info"),
        ::testing::UnorderedElementsAre("clip.flv.trashinfo", "clip (3).flv.trashinfo"));
    EXPECT_EQ(QUrl::fromPercentEncoding(
                  QByteArray::fromStdString(readRecord(m_trash + u"/info/clip (3).flv.trashinfo").path)),
        file);
}

} // namespace
