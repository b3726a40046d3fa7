// The part file's names beside its target, and what removing a part may touch.

#include "transfer/files/PartFile.h"

#include "tests/support/TestFiles.h"
#include "transfer/files/LocalFileWriter.h"

#include <QFile>
#include <QFileInfo>
#include <QTemporaryDir>
#include <gtest/gtest.h>
#include <string>
#include <unistd.h>

namespace {

TEST(PartFileTest, TheNamesFollowTheTargetAndStayWithinTheFileSystemsLimit)
{
    EXPECT_EQ(partfile::partPathFor("/videos/clip.flv"), "/videos/.clip.flv.part");
    EXPECT_EQ(partfile::recordPathFor("/videos/clip.flv"), "/videos/.clip.flv.part-info");
    const std::string longName(250, 'n');
    const std::string part = partfile::partPathFor("/videos/" + longName);
    EXPECT_TRUE(part.starts_with("/videos/.tarvik-")) << part;
    EXPECT_LE(partfile::recordPathFor("/videos/" + longName).size() - 8, 255u);
    EXPECT_NE(partfile::partPathFor("/videos/" + longName + "x"), part);
}

// Only what this user wrote is removed: a link at a part's name is left alone, and so is
// what it points to.
TEST(PartFileTest, RemovingAPartLeavesWhatItDoesNotOwn)
{
    QTemporaryDir dir;
    const std::string target = dir.filePath(QStringLiteral("clip.flv")).toStdString();
    const QString outside = dir.filePath(QStringLiteral("outside"));
    ASSERT_TRUE(writeFile(partfile::partPathFor(target), "part"));
    const PartRecord record { "a", "u", "\"v\"", 10, true, { { 0, 4 } } };
    ASSERT_TRUE(record.writeFor(target));
    partfile::removeFor(target);
    EXPECT_FALSE(QFile::exists(QString::fromStdString(partfile::partPathFor(target))));
    EXPECT_FALSE(QFile::exists(QString::fromStdString(partfile::recordPathFor(target))));

    ASSERT_TRUE(writeFile(outside, "keep me"));
    ASSERT_TRUE(QFile::link(outside, QString::fromStdString(partfile::partPathFor(target))));
    partfile::removeFor(target);
    EXPECT_EQ(readFile(outside), "keep me");
    EXPECT_TRUE(QFileInfo(QString::fromStdString(partfile::partPathFor(target))).isSymLink());
}

// The record names each piece a part holds; one whose pieces are not in order and apart,
// or not numbers, is no record of ours, and nothing of its part is continued.
TEST(PartFileTest, ARecordNamesEveryPieceAndOneWithBadPiecesIsNone)
{
    QTemporaryDir dir;
    const std::string target = dir.filePath(QStringLiteral("clip.flv")).toStdString();
    PartRecord record { "a", "u", "\"v\"", 5000, true, { { 0, 100 }, { 1000, 1500 }, { 4000, 5000 } },
        false };
    ASSERT_TRUE(record.writeFor(target));
    const auto read = PartRecord::readFor(target);
    ASSERT_TRUE(read);
    EXPECT_EQ(read->done, record.done);
    EXPECT_FALSE(read->sequential);

    const std::string head
        = "tarvik-part 1\naddress a\nurl u\nvalidator \"v\"\nlength 5000\nranges bytes\norder pieces\n";
    struct Case {
        const char* done;
        bool valid;
    } cases[] = {
        { "done 0-0\n", true },
        { "done 0-10,20-30\n", true },
        { "done 20-30,0-10\n", false },
        { "done 0-10,10-30\n", false },
        { "done 0-10,5-30\n", false },
        { "done 30-10\n", false },
        { "done -5-10\n", false },
        { "done 0-x\n", false },
        { "done 0-10,\n", true },
        { "done 0-10;20-30\n", false },
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.done);
        ASSERT_TRUE(writeFile(partfile::recordPathFor(target), head + c.done));
        EXPECT_EQ(PartRecord::readFor(target).has_value(), c.valid);
    }
}

// A part or a record with a second name is another file as well: neither is read, cut or
// continued, and removing them leaves the other file whole.
TEST(PartFileTest, APartWithAnotherNameIsNeitherContinuedNorCut)
{
    QTemporaryDir dir;
    const std::string target = dir.filePath(QStringLiteral("clip.flv")).toStdString();
    const QString notes = dir.filePath(QStringLiteral("notes.txt"));
    ASSERT_TRUE(writeFile(notes, "my notes"));
    ASSERT_EQ(::link(notes.toLocal8Bit().constData(), partfile::partPathFor(target).c_str()), 0);
    const PartRecord record { "a", "u", "\"v\"", 5000, true, { { 0, 8 } } };
    ASSERT_TRUE(record.writeFor(target));

    EXPECT_FALSE(partfile::partSize(target));
    EXPECT_FALSE(partfile::cutTo(target, 2));
    LocalFileWriter writer(target);
    ASSERT_TRUE(writer.openPart(partfile::partPathFor(target), true));
    EXPECT_EQ(writer.offset(), 0) << "a new part, not the linked one";
    ASSERT_TRUE(writer.append("video bytes"));
    writer.keep();
    EXPECT_EQ(readFile(notes), "my notes");

    const QString recordCopy = dir.filePath(QStringLiteral("record-copy"));
    ASSERT_EQ(::link(partfile::recordPathFor(target).c_str(), recordCopy.toLocal8Bit().constData()), 0);
    EXPECT_FALSE(PartRecord::readFor(target));
    partfile::removeFor(target);
    EXPECT_EQ(readFile(notes), "my notes");
    EXPECT_TRUE(QFile::exists(recordCopy));
}

} // namespace
