// The part file's names beside its target, and what removing a part may touch.

#include "transfer/PartFile.h"

#include "tests/support/TestFiles.h"

#include <QFile>
#include <QFileInfo>
#include <QTemporaryDir>
#include <gtest/gtest.h>
#include <string>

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
    const PartRecord record { "a", "u", "\"v\"", 10, true, 4 };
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

} // namespace
