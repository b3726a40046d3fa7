// The kept list on a disk that fills up and on one that cannot be written: a
// real tmpfs of a few hundred KiB, mounted in a mount namespace of the test's
// own (unshare), where the test runs a second time.
#include "queue/DownloadList.h"
#include "queue/ListStore.h"
#include "tests/support/TestFiles.h"

#include <QCoreApplication>
#include <QDir>
#include <QFile>
#include <QProcess>
#include <QSignalSpy>
#include <QTemporaryDir>
#include <cstdlib>
#include <gmock/gmock.h>
#include <string>
#include <sys/stat.h>

namespace {

using ::testing::UnorderedElementsAre;

constexpr char DiskVariable[] = "TARVIK_SMALL_DISK";

// The folder of the small disk when this run is the one inside the namespace, else empty.
QString smallDisk()
{
    return qEnvironmentVariable(DiskVariable);
}

// Runs the current test again inside a mount namespace where a tmpfs of the options given
// (size=...) is mounted on a fresh folder, named to the test by DiskVariable.
void runOnASmallDisk(const QString& options)
{
    const ::testing::TestInfo* test = ::testing::UnitTest::GetInstance()->current_test_info();
    QTemporaryDir mountPoint;
    ASSERT_TRUE(mountPoint.isValid());
    QProcess run;
    QProcessEnvironment environment = QProcessEnvironment::systemEnvironment();
    environment.insert(QLatin1String(DiskVariable), mountPoint.path());
    run.setProcessEnvironment(environment);
    run.setProcessChannelMode(QProcess::MergedChannels);
    // A user namespace of its own lets an unprivileged user mount a tmpfs there too.
    run.start(QStringLiteral("unshare"),
        { QStringLiteral("--map-root-user"), QStringLiteral("--mount"), QStringLiteral("--"),
            QStringLiteral("sh"), QStringLiteral("-c"),
            QStringLiteral(R"(mount -t tmpfs -o "$1" tarvik-test "$2" && exec "$3" "$4")"),
            QStringLiteral("sh"), options, mountPoint.path(), QCoreApplication::applicationFilePath(),
            QStringLiteral("--gtest_filter=%1.%2")
                .arg(QLatin1String(test->test_suite_name()), QLatin1String(test->name())) });
    ASSERT_TRUE(run.waitForStarted())
        << "unshare (util-linux) is needed: " << run.errorString().toStdString();
    ASSERT_TRUE(run.waitForFinished(120000));
    const std::string output = run.readAll().toStdString();
    ASSERT_EQ(run.exitStatus(), QProcess::NormalExit) << output;
    ASSERT_EQ(run.exitCode(), 0) << output;
    // The run inside must have run this test, not found it missing.
    EXPECT_THAT(output, ::testing::HasSubstr("[  PASSED  ] 1 test")) << output;
}

void addItems(DownloadList& list, int from, int count)
{
    for (int i = from; i < from + count; ++i)
        list.AddItem("http://www.youtube.com/watch?v=" + std::to_string(i) + std::string(100, 'x'),
            "a rather long file name of the video number " + std::to_string(i) + ".flv", "Waiting", "????");
}

ino_t inodeOf(const QString& path)
{
    struct stat info { };
    return ::stat(QFile::encodeName(path).constData(), &info) == 0 ? info.st_ino : 0;
}

// Takes all the room that is left on the disk of folder.
bool fillUp(const QString& path)
{
    QFile filler(path);
    if (!filler.open(QIODevice::WriteOnly | QIODevice::Unbuffered))
        return false;
    const QByteArray block(4096, 'f');
    while (filler.write(block) == block.size()) { }
    // What a short write leaves: byte by byte to the last.
    while (filler.write("f", 1) == 1) { }
    return true;
}

TEST(ListStoreDiskTest, aWriteThatFindsTheDiskFullLeavesTheListAndItsBackupAsTheyWere)
{
    const QString disk = smallDisk();
    if (disk.isEmpty())
        return runOnASmallDisk(QStringLiteral("size=1m"));

    const QString folder = disk + QStringLiteral("/Quillon Tarvik");
    DownloadList list;
    ListStore store(list, folder);
    EXPECT_EQ(store.restore(), "");
    QSignalSpy failures(&store, &ListStore::saveFailed);
    addItems(list, 0, 50);
    store.listChanged();
    ASSERT_TRUE(store.save());
    addItems(list, 50, 50);
    store.listChanged();
    ASSERT_TRUE(store.save());
    const QString file = store.filePath();
    const QString backup = store.backupPath();
    const std::optional<std::string> good = readFile(file);
    const std::optional<std::string> older = readFile(backup);
    ASSERT_TRUE(good && older);
    const ino_t goodInode = inodeOf(file);
    const ino_t olderInode = inodeOf(backup);
    ASSERT_NE(goodInode, olderInode);

    ASSERT_TRUE(fillUp(disk + QStringLiteral("/filler")));
    // Two writes, as two addresses a few seconds apart make them.
    addItems(list, 100, 2000);
    store.listChanged();
    EXPECT_FALSE(store.save());
    list.setStatus(0, "Complete");
    store.listChanged();
    EXPECT_FALSE(store.save());

    ASSERT_EQ(failures.count(), 1) << "said once until a write works again";
    EXPECT_EQ(failures.at(0).at(0).toString().toStdString(),
        "The download list could not be saved: No space left on device");
    EXPECT_EQ(readFile(file), good);
    EXPECT_EQ(readFile(backup), older);
    EXPECT_EQ(inodeOf(file), goodInode);
    EXPECT_EQ(inodeOf(backup), olderInode);
    // No cut copy, and no half-made backup, beside them.
    EXPECT_THAT(folderEntries(folder), UnorderedElementsAre("list.json", "list.json.bak", "list.lock"));

    // Room again: the next write holds the whole list.
    ASSERT_TRUE(QFile::remove(disk + QStringLiteral("/filler")));
    list.setStatus(1, "Complete");
    store.listChanged();
    ASSERT_TRUE(store.save());
    DownloadList back;
    ListStore reader(back, folder);
    reader.restore();
    EXPECT_EQ(back.count(), 2100);
    EXPECT_EQ(readFile(backup), good) << "the backup is the last list that was whole";
}

TEST(ListStoreDiskTest, aDataFolderThatCannotBeWrittenIsSaid)
{
    const QString disk = smallDisk();
    if (disk.isEmpty())
        return runOnASmallDisk(QStringLiteral("size=256k"));

    const QString folder = disk + QStringLiteral("/Quillon Tarvik");
    ASSERT_TRUE(QDir().mkpath(folder));
    QProcess remount;
    remount.start(QStringLiteral("mount"), { QStringLiteral("-o"), QStringLiteral("remount,ro"), disk });
    ASSERT_TRUE(remount.waitForFinished());
    ASSERT_EQ(remount.exitCode(), 0) << remount.readAllStandardError().toStdString();

    DownloadList list;
    ListStore store(list, folder);
    EXPECT_EQ(store.restore(), "");
    QSignalSpy failures(&store, &ListStore::saveFailed);
    list.AddItem("http://www.youtube.com/watch?v=1", "", "", "");
    store.listChanged();
    EXPECT_FALSE(store.save());
    ASSERT_EQ(failures.count(), 1);
    EXPECT_EQ(failures.at(0).at(0).toString().toStdString(),
        "The download list could not be saved: Read-only file system");
}

} // namespace
