// The list kept on disk: real files in a temporary folder.
#include "queue/ListStore.h"

#include "queue/DownloadList.h"
#include "tests/support/TestFiles.h"

#include <QDir>
#include <QFile>
#include <QProcess>
#include <QSignalSpy>
#include <QTemporaryDir>
#include <QTest>
#include <gmock/gmock.h>
#include <string>
#include <sys/stat.h>
#include <unistd.h>
#include <vector>

namespace {

using ::testing::HasSubstr;
using ::testing::IsEmpty;

// The four texts of an item as plain values, so that two lists can be compared with one ==.
struct Entry {
    std::string url, fileName, status, fileSize;
    bool operator==(const Entry&) const = default;
};

// GoogleTest finds this through the argument's namespace and prints readable texts when a
// comparison fails. It must stay in the same namespace as Entry.
void PrintTo(const Entry& e, std::ostream* os)
{
    *os << e.url << " | " << e.fileName << " | " << e.status << " | " << e.fileSize;
}

std::vector<Entry> entries(const DownloadList& list)
{
    std::vector<Entry> result;
    for (const DownloadItem& item : list.items())
        result.push_back({ item.Video_URL, item.FileName, item.statusText(), item.FileSize });
    return result;
}

class ListStoreTest : public ::testing::Test {
protected:
    // Only the temporary folder around it exists at first. The store makes this one when it saves;
    // a test that puts files here before any save has to create it itself.
    QString folder() const { return m_tmp.filePath(QStringLiteral("Quillon Tarvik")); }
    QString path(const char* name) const { return folder() + QLatin1Char('/') + QLatin1String(name); }

    // Writes list through a store and gives what a fresh store reads back, with its word.
    std::vector<Entry> roundTrip(const DownloadList& list, std::string* said = nullptr)
    {
        DownloadList written;
        for (const DownloadItem& item : list.items())
            written.AddItem(item.Video_URL, item.FileName, item.statusText(), item.FileSize);
        ListStore writer(written, folder());
        writer.listChanged();
        EXPECT_TRUE(writer.save());
        return restored(said);
    }
    std::vector<Entry> restored(std::string* said = nullptr)
    {
        DownloadList read;
        ListStore reader(read, folder());
        const std::string word = reader.restore();
        if (said)
            *said = word;
        return entries(read);
    }
    void writeList(const std::vector<Entry>& items)
    {
        DownloadList list;
        for (const Entry& e : items)
            list.AddItem(e.url, e.fileName, e.status, e.fileSize);
        ListStore store(list, folder());
        store.listChanged();
        ASSERT_TRUE(store.save());
    }

    // Removes the folder and all in it when the fixture goes, so each test starts without a kept
    // list.
    QTemporaryDir m_tmp;
};

TEST_F(ListStoreTest, everyItemComesBackAndWhatWasUnderWayComesBackCancelled)
{
    struct Case {
        const char* written;
        const char* restored;
    };
    // Statuses that a run ends with, or has not touched yet, come back unchanged. Those of a
    // running item, such as the percentage 45 or a byte count, come back as Cancelled, since no
    // transfer survives a restart.
    const Case cases[] = {
        { "Waiting", "Waiting" },
        { "Complete", "Complete" },
        { "ERROR", "ERROR" },
        { "Cancelled", "Cancelled" },
        { "Link is not supported", "Link is not supported" },
        { "Preparing (0%)", "Cancelled" },
        { "Preparing (45%)", "Cancelled" },
        { "Preparing...", "Cancelled" },
        { "Start Downloading...", "Cancelled" },
        { "45", "Cancelled" },
        { "1.2 MBso far..", "Cancelled" },
        { "Retrying in 4 s (2 of 5)", "Cancelled" },
    };
    DownloadList list;
    std::vector<Entry> expected;
    int number = 0;
    for (const Case& c : cases) {
        // The number keeps the addresses apart; the tab, the quotes and the non-ASCII letter have
        // to survive being written as JSON.
        const std::string url = "http://www.youtube.com/watch?v=" + std::to_string(++number) + "\t\"é\"";
        list.AddItem(url, "name " + std::to_string(number) + ".flv", c.written, "1.5 MB");
        expected.push_back({ url, "name " + std::to_string(number) + ".flv", c.restored, "1.5 MB" });
    }
    std::string said;
    EXPECT_EQ(roundTrip(list, &said), expected);
    EXPECT_EQ(said, "");
    // Only the user can read the list.
    EXPECT_EQ(QFile::permissions(path("list.json")) & 0x0077, QFileDevice::Permissions());
}

// A server's name may hold any bytes; the file must read back whatever the list holds.
TEST_F(ListStoreTest, textsThatAreNotPlainComeBack)
{
    DownloadList list;
    list.AddItem("http://a/\\\"quoted\"\x01\x1f/", "tab\tnew\nline \xe2\x82\xac.flv", "Waiting", "????");
    // The bytes ff and fe never occur in UTF-8. Each comes back as the replacement character, ef
    // bf bd, so this name changes but the file stays readable.
    list.AddItem("http://b", "not utf-8 \xff\xfe.flv", "Complete", "1 KB");
    const std::vector<Entry> back = roundTrip(list);
    ASSERT_EQ(back.size(), 2u);
    EXPECT_EQ(back[0], (Entry { list.at(0).Video_URL, list.at(0).FileName, "Waiting", "????" }));
    EXPECT_EQ(back[1].fileName, "not utf-8 \xef\xbf\xbd\xef\xbf\xbd.flv");
}

TEST_F(ListStoreTest, nothingKeptIsAnEmptyListWithoutAWord)
{
    // A value that restore would not give, so the check below shows that the word was really
    // replaced by an empty one.
    std::string said = "unset";
    EXPECT_THAT(restored(&said), IsEmpty());
    EXPECT_EQ(said, "");
    EXPECT_FALSE(QFile::exists(path("list.json")));
}

TEST_F(ListStoreTest, anUnreadableFileIsSetAsideAndTheBackupUsed)
{
    const std::vector<Entry> older { { "http://a", "a.flv", "Complete", "1 KB" } };
    writeList(older);
    writeList({ { "http://a", "a.flv", "Complete", "1 KB" }, { "http://b", "b.flv", "Waiting", "????" } });
    ASSERT_TRUE(QFile::exists(path("list.json.bak")));

    struct Damage {
        const char* name;
        QByteArray bytes;
        const char* reason;
    };
    const Damage damages[] = {
        { "garbage", "\x01\x02 not a list", "damaged" },
        { "cut short", R"({"format":"tarvik-download-list","version":1,"items":[{"url":"http://a")",
            "damaged" },
        { "another version", R"({"format":"tarvik-download-list","version":7,"items":[]})",
            "another version" },
        { "another program's", R"({"items":[]})", "no download list" },
        { "an item without its texts",
            R"({"format":"tarvik-download-list","version":1,"items":[{"url":"x"}]})", "damaged" },
    };
    int number = 0;
    for (const Damage& d : damages) {
        SCOPED_TRACE(d.name);
        ASSERT_TRUE(writeFile(path("list.json"), d.bytes));
        std::string said;
        EXPECT_EQ(restored(&said), older);
        EXPECT_THAT(said, HasSubstr(d.reason));
        EXPECT_THAT(said, HasSubstr("its backup was used"));
        // Kept aside as it was, each under a name of its own.
        const QString aside
            = ++number == 1 ? path("list.json.broken") : path("list.json.broken.") + QString::number(number);
        EXPECT_EQ(readFile(aside), d.bytes.toStdString());
        EXPECT_FALSE(QFile::exists(path("list.json")));
    }
}

TEST_F(ListStoreTest, withoutAUsableBackupTheListStartsEmpty)
{
    ASSERT_TRUE(QDir().mkpath(folder()));
    ASSERT_TRUE(writeFile(path("list.json"), QByteArray("garbage")));
    ASSERT_TRUE(writeFile(path("list.json.bak"), QByteArray("more garbage")));
    std::string said;
    EXPECT_THAT(restored(&said), IsEmpty());
    EXPECT_THAT(said, HasSubstr("the list starts empty"));
    EXPECT_EQ(readFile(path("list.json.broken")), "garbage");
    EXPECT_EQ(readFile(path("list.json.bak.broken")), "more garbage");
}

TEST_F(ListStoreTest, aLinkInTheListsPlaceIsNeitherReadNorWrittenThrough)
{
    const QString elsewhere = m_tmp.filePath(QStringLiteral("elsewhere.json"));
    writeList({ { "http://kept", "k.flv", "Waiting", "????" } });
    ASSERT_TRUE(QFile::rename(path("list.json"), elsewhere));
    QFile::remove(path("list.json.bak"));
    const std::string before = readFile(elsewhere).value_or("");
    ASSERT_EQ(
        ::symlink(QFile::encodeName(elsewhere).constData(), QFile::encodeName(path("list.json")).constData()),
        0);

    DownloadList list;
    ListStore store(list, folder());
    const std::string said = store.restore();
    EXPECT_TRUE(list.IsListEmpty());
    EXPECT_THAT(said, HasSubstr("link"));
    list.AddItem("http://new", "", "", "");
    store.listChanged();
    ASSERT_TRUE(store.save());

    EXPECT_EQ(readFile(elsewhere), before);
    struct stat info { };
    ASSERT_EQ(::lstat(QFile::encodeName(path("list.json")).constData(), &info), 0);
    EXPECT_TRUE(S_ISREG(info.st_mode));
}

TEST_F(ListStoreTest, aFileOfAnotherUsersIsNotRead)
{
    ASSERT_EQ(::geteuid(), 0u) << "giving a file to another user needs root";
    writeList({ { "http://planted", "p.flv", "Waiting", "????" } });
    QFile::remove(path("list.json.bak"));
    ASSERT_EQ(::chown(QFile::encodeName(path("list.json")).constData(), 65534, 65534), 0);
    std::string said;
    EXPECT_THAT(restored(&said), IsEmpty());
    EXPECT_THAT(said, HasSubstr("not a file of this user's"));
}

TEST_F(ListStoreTest, aFolderOfAnotherUsersIsNeitherReadNorWritten)
{
    ASSERT_EQ(::geteuid(), 0u) << "giving a folder to another user needs root";
    writeList({ { "http://planted", "p.flv", "Waiting", "????" } });
    ASSERT_EQ(::chown(QFile::encodeName(folder()).constData(), 65534, 65534), 0);
    DownloadList list;
    ListStore store(list, folder());
    EXPECT_THAT(store.restore(), HasSubstr("is not a folder of this user's"));
    EXPECT_TRUE(list.IsListEmpty());
    list.AddItem("http://mine", "", "", "");
    store.listChanged();
    EXPECT_FALSE(store.save());
}

TEST_F(ListStoreTest, changesAreGatheredIntoOneWriteWithinASecond)
{
    DownloadList list;
    ListStore store(list, folder());
    // The listener holds a reference to the store, so the list must not change once the store is
    // gone.
    list.setChangeListener([&store] { store.listChanged(); });
    for (int i = 0; i < 500; ++i)
        list.AddItem("http://www.youtube.com/watch?v=" + std::to_string(i), "", "", "");
    for (int i = 0; i < 500; ++i)
        list.setStatus(0, std::to_string(i));
    // The 1000 changes above ran without the event loop, so no timer could fire in between and
    // nothing is written yet.
    EXPECT_TRUE(store.writePending());
    EXPECT_EQ(store.writes(), 0);

    // Waiting here runs the event loop, which lets the delayed write happen. The 3 s leave room
    // beyond the one second.
    EXPECT_TRUE(QTest::qWaitFor([&] { return store.writes() > 0; }, 3000));
    EXPECT_EQ(store.writes(), 1);
    EXPECT_FALSE(store.writePending());
    EXPECT_EQ(restored().size(), 500u);

    // Nothing changed: nothing written. After close, nothing written at all.
    EXPECT_TRUE(store.save());
    EXPECT_EQ(store.writes(), 1);
    // After this the listener still calls the store, but a change no longer makes a write pending.
    store.close();
    list.setStatus(0, "Complete");
    EXPECT_FALSE(store.writePending());
}

// A name in the file is whatever anybody wrote there; it comes back as a typed name would be
// kept, naming a file in the download folder and nowhere else.
TEST_F(ListStoreTest, fileNamesFromTheFileAreCleanedAsTypedOnesAre)
{
    ASSERT_TRUE(writeFile(path("list.json"),
        QByteArray(
            R"j({"format":"tarvik-download-list","version":1,"items":[)j"
            R"j({"url":"http://a","fileName":"../../escaped.flv","status":"Waiting","fileSize":"????"},)j"
            R"j({"url":"http://b","fileName":"/etc/cron.d/x","status":"Waiting","fileSize":"????"},)j"
            R"j({"url":"http://c","fileName":"Waiting (Auto Detect)","status":"Waiting","fileSize":"????"}]})j")));
    const std::vector<Entry> back = restored();
    ASSERT_EQ(back.size(), 3u);
    EXPECT_EQ(back[0].fileName, "....escaped.flv");
    EXPECT_EQ(back[1].fileName, "etccron.dx");
    EXPECT_EQ(back[2].fileName, "Waiting (Auto Detect)");
}

TEST_F(ListStoreTest, aFileOfMoreItemsThanTheListHoldsGivesTheFirstAndSaysHowManyWereLeftOut)
{
    QByteArray json(R"({"format":"tarvik-download-list","version":1,"items":[)");
    for (int i = 0; i < 40000; ++i) {
        json += (i ? ",{" : "{") + QByteArray(R"("url":"http://www.youtube.com/watch?v=)")
            + QByteArray::number(i) + R"(","fileName":"n.flv","status":"Waiting","fileSize":"????"})";
    }
    json += "]}";
    ASSERT_TRUE(writeFile(path("list.json"), json));

    DownloadList list;
    ListStore store(list, folder());
    const std::string said = store.restore();

    ASSERT_EQ(list.count(), DownloadList::MaxItems);
    EXPECT_EQ(list.at(0).Video_URL, "http://www.youtube.com/watch?v=0");
    EXPECT_EQ(list.at(DownloadList::MaxItems - 1).Video_URL, "http://www.youtube.com/watch?v=32766");
    EXPECT_THAT(said, HasSubstr("held 40000 items"));
    EXPECT_THAT(said, HasSubstr("7233 were left out"));
    EXPECT_THAT(said, HasSubstr("list.json.whole"));
    // None of it is lost: the next write keeps the list's 32,767, the whole file stays beside.
    EXPECT_EQ(readFile(path("list.json.whole")), json.toStdString());
    EXPECT_FALSE(QFile::exists(path("list.json.broken")));
}

// The backup is the last list that was whole: a cut file in the list's place (from a disk that
// filled up under another program, say) never becomes it.
TEST_F(ListStoreTest, aFileThatIsNotWholeNeverBecomesTheBackup)
{
    writeList({ { "http://older", "o.flv", "Complete", "1 KB" } });
    writeList({ { "http://newer", "n.flv", "Complete", "1 KB" } });
    const std::optional<std::string> backup = readFile(path("list.json.bak"));
    ASSERT_TRUE(backup);
    ASSERT_TRUE(
        writeFile(path("list.json"), QByteArray(R"({"format":"tarvik-download-list","version":1,"it)")));

    writeList({ { "http://newest", "x.flv", "Waiting", "????" } });

    EXPECT_EQ(readFile(path("list.json.bak")), backup);
    const std::vector<Entry> back = restored();
    ASSERT_EQ(back.size(), 1u);
    EXPECT_EQ(back[0].url, "http://newest");
    EXPECT_THAT(
        folderEntries(folder()), ::testing::UnorderedElementsAre("list.json", "list.json.bak", "list.lock"));
}

// Two windows over one data folder (two logins with their own runtime folders): the first
// keeps the list, the second shows it and never writes over it.
TEST_F(ListStoreTest, aSecondStoreOverTheFolderReadsTheListButNeverWritesIt)
{
    writeList({ { "http://first", "f.flv", "Waiting", "????" } });
    DownloadList firstList;
    ListStore first(firstList, folder());
    EXPECT_EQ(first.restore(), "");
    EXPECT_FALSE(first.readOnly());

    DownloadList secondList;
    ListStore second(secondList, folder());
    EXPECT_THAT(second.restore(), HasSubstr("open in another Tarvik window"));
    EXPECT_TRUE(second.readOnly());
    ASSERT_EQ(entries(secondList), entries(firstList));

    QSignalSpy failures(&second, &ListStore::saveFailed);
    secondList.AddItem("http://second", "", "", "");
    second.listChanged();
    EXPECT_FALSE(second.writePending());
    EXPECT_FALSE(second.save());
    EXPECT_EQ(failures.count(), 0) << "said once, at the start";

    firstList.AddItem("http://first-added", "", "", "");
    first.listChanged();
    ASSERT_TRUE(first.save());
    std::vector<std::string> urls;
    for (const Entry& e : restored())
        urls.push_back(e.url);
    EXPECT_EQ(urls, (std::vector<std::string> { "http://first", "http://first-added" }));
}

// The lock goes with the store, and a program started meanwhile (the clipboard agent) does
// not keep it.
TEST_F(ListStoreTest, theLockEndsWithItsStoreAndNoProgramStartedMeanwhileHoldsIt)
{
    QProcess child;
    {
        DownloadList list;
        ListStore store(list, folder());
        store.restore();
        ASSERT_FALSE(store.readOnly());
        child.start(QStringLiteral("sleep"), { QStringLiteral("30") });
        ASSERT_TRUE(child.waitForStarted());
    }
    DownloadList list;
    ListStore next(list, folder());
    EXPECT_EQ(next.restore(), "");
    EXPECT_FALSE(next.readOnly());
    child.kill();
    child.waitForFinished();
}

TEST_F(ListStoreTest, aFolderInTheWayIsSaidOnceUntilAWriteWorks)
{
    ASSERT_TRUE(writeFile(folder(), QByteArray("a file where the folder goes")));
    DownloadList list;
    ListStore store(list, folder());
    QSignalSpy failures(&store, &ListStore::saveFailed);
    for (int i = 0; i < 3; ++i) {
        list.AddItem("http://a" + std::to_string(i), "", "", "");
        store.listChanged();
        EXPECT_FALSE(store.save());
    }
    ASSERT_EQ(failures.count(), 1);
    EXPECT_EQ(failures.at(0).at(0).toString().toStdString(),
        "The download list could not be saved: " + folder().toStdString()
            + " is not a folder of this user's");

    ASSERT_TRUE(QFile::remove(folder()));
    EXPECT_TRUE(store.save());
    EXPECT_EQ(restored().size(), 3u);
    ASSERT_TRUE(QDir(folder()).removeRecursively());
    ASSERT_TRUE(writeFile(folder(), QByteArray("in the way again")));
    store.listChanged();
    EXPECT_FALSE(store.save());
    EXPECT_EQ(failures.count(), 2) << "a new failure after a write that worked is said again";
}

} // namespace
