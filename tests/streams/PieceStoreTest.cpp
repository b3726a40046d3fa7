// The folder of a stream's pieces and its record, as a stop, a kill or
// another stream leaves them.

#include "streams/PieceStore.h"

#include "tests/support/TestFiles.h"

#include <QDir>
#include <QFile>
#include <QTemporaryDir>
#include <gtest/gtest.h>

namespace {

// Each test gets a temporary folder of its own. The expected folder name is spelled out here
// instead of asked of PieceStore, so a change in the naming fails the tests.
class PieceStoreTest : public ::testing::Test {
protected:
    void SetUp() override { ASSERT_TRUE(dir.isValid()); }
    std::string target() const { return dir.filePath(QStringLiteral("video.mp4")).toStdString(); }
    std::string folder() const { return dir.filePath(QStringLiteral(".video.mp4.parts")).toStdString(); }

    QTemporaryDir dir;
};

TEST_F(PieceStoreTest, KeepsThePiecesOfTheSameStreamAndOnlyThoseWhoseFilesAreWhole)
{
    {
        // The inner block ends this store before the record is altered and opened again.
        PieceStore store(target());
        ASSERT_TRUE(store.open("https://a.example/s.m3u8", "f1"));
        EXPECT_EQ(store.folder(), folder());
        ASSERT_TRUE(writeFile(store.donePath(0, 0), QByteArray("aaaa")));
        ASSERT_TRUE(store.markDone(0, 0, 4));
        ASSERT_TRUE(writeFile(store.donePath(0, 1), QByteArray("bb")));
        // Records 3 bytes for a file that holds 2, so the reopened store must not count the piece
        // as done.
        ASSERT_TRUE(store.markDone(0, 1, 3));
        ASSERT_TRUE(writeFile(store.partialPath(1, 0), QByteArray("ccc")));
    }
    // A kill while a line was written leaves it without its end.
    QFile record(QString::fromStdString(folder() + "/record"));
    ASSERT_TRUE(record.open(QIODevice::Append));
    // No newline follows, so the line stays incomplete and must not count as a finished piece.
    record.write("done 1 5 12");
    record.close();

    PieceStore again(target());
    ASSERT_TRUE(again.open("https://a.example/s.m3u8", "f1"));
    EXPECT_EQ(again.doneLength(0, 0), 4);
    // Its file is shorter than the record says.
    EXPECT_EQ(again.doneLength(0, 1), std::nullopt);
    EXPECT_EQ(again.doneLength(1, 5), std::nullopt);
    EXPECT_EQ(again.partialLength(1, 0), 3);
}

TEST_F(PieceStoreTest, AnotherStreamOrAnotherAddressStartsOverWithAnEmptyFolder)
{
    // Each pass changes one half of the identity: first the fingerprint with the same address,
    // then the address with the same fingerprint. Either difference alone must discard the pieces.
    for (const auto& [address, fingerprint] :
        { std::pair("https://a.example/s.m3u8", "f2"), std::pair("https://b.example/s.m3u8", "f1") }) {
        PieceStore first(target());
        ASSERT_TRUE(first.open("https://a.example/s.m3u8", "f1"));
        ASSERT_TRUE(writeFile(first.donePath(0, 0), QByteArray("aaaa")));
        ASSERT_TRUE(first.markDone(0, 0, 4));
        ASSERT_TRUE(writeFile(first.partialPath(0, 1), QByteArray("b")));

        PieceStore other(target());
        ASSERT_TRUE(other.open(address, fingerprint));
        EXPECT_EQ(other.doneLength(0, 0), std::nullopt);
        // A partial piece without a file has length 0, while a piece that isn't done has no length
        // at all.
        EXPECT_EQ(other.partialLength(0, 1), 0);
        // Opening has already begun a new record, so that is the one entry left.
        EXPECT_EQ(folderEntries(QString::fromStdString(folder())), std::vector<std::string> { "record" });
        // Removes the folder itself along with its record, which leaves the next pass an empty
        // directory to start from.
        other.remove();
        EXPECT_TRUE(folderEntries(dir.path()).empty());
    }
}

TEST_F(PieceStoreTest, WhatStandsAtTheFoldersNameAndIsNoFolderOfOursIsLeftAlone)
{
    const QString elsewhere = dir.filePath(QStringLiteral("elsewhere"));
    ASSERT_TRUE(QDir().mkpath(elsewhere));
    // A link to a real folder must be refused too: opening through it would put the record into a
    // folder that belongs to something else.
    ASSERT_TRUE(QFile::link(elsewhere, QString::fromStdString(folder())));
    EXPECT_FALSE(PieceStore(target()).open("https://a.example/s.m3u8", "f1"));
    EXPECT_TRUE(folderEntries(elsewhere).empty());

    // Takes away the link, not the folder it points to, and frees the name for a plain file.
    ASSERT_TRUE(QFile::remove(QString::fromStdString(folder())));
    ASSERT_TRUE(writeFile(QString::fromStdString(folder()), QByteArray("a file")));
    EXPECT_FALSE(PieceStore(target()).open("https://a.example/s.m3u8", "f1"));
    EXPECT_EQ(readFile(folder()), "a file");
}

TEST_F(PieceStoreTest, AFolderNameTooLongForTheFileSystemIsMadeShort)
{
    const std::string name(250, 'n');
    // Spelled in full, the name would take 1 + 254 + 6 = 261 bytes with the leading dot and
    // ".parts", over the usual limit of 255 for one name.
    const std::string parts = PieceStore::folderFor("/tmp/" + name + ".mp4");
    EXPECT_TRUE(parts.starts_with("/tmp/.tarvik-"));
    // The 5 characters taken off are "/tmp/", as the limit applies to the last part of the path.
    EXPECT_LE(parts.size() - 5, 255u);
    EXPECT_EQ(PieceStore::folderFor("/d/a.mp4"), "/d/.a.mp4.parts");
}

} // namespace
