// Links dropped on the window: what each kind of drop carries, and where on
// the window a drop is taken, by the drag and drop events that the window
// receives from the desktop.

#include "listview/DownloadGrid.h"
#include "listview/DownloadListController.h"
#include "shell/DroppedLinks.h"
#include "shell/FlashHost.h"
#include "shell/WindowScreen.h"
#include "tests/shell/ShellFixture.h"

#include <QDragEnterEvent>
#include <QDropEvent>
#include <QMimeData>
#include <QQuickItem>
#include <gmock/gmock.h>
#include <gtest/gtest.h>
#include <memory>

using ::testing::ElementsAre;
using ::testing::IsEmpty;

namespace {

// Firefox's text/x-moz-url: UTF-16 in the machine's order, address and title on alternate lines.
QByteArray mozUrl(const QString& text)
{
    // QString counts 16-bit units, so the byte length is twice its size: "a\nb" is 3 units and 6
    // bytes. The length must be given, because the zero byte in each ASCII unit would otherwise
    // end the array early. The bytes are copied, so a temporary text may go once this returns.
    return QByteArray(reinterpret_cast<const char*>(text.utf16()), text.size() * 2);
}

// The data is held by pointer because a QMimeData, being a QObject, can't be copied. A plain
// literal given as bytes ends at its first zero byte, which is why UTF-16 text goes through mozUrl
// instead.
std::unique_ptr<QMimeData> dataOf(std::initializer_list<std::pair<const char*, QByteArray>> formats)
{
    auto data = std::make_unique<QMimeData>();
    for (const auto& [format, bytes] : formats)
        data->setData(QString::fromLatin1(format), bytes);
    return data;
}

// Runs each case of one table through both functions. The two are checked apart because they
// answer different questions: mayCarryLinks must say yes even where addressesIn then finds
// nothing.
TEST(DroppedLinksTest, EachKindOfDropGivesItsWebAddressesOnceInOrder)
{
    // The pointer member makes a Case impossible to copy, so the array is filled in place and the
    // loop takes references. An empty address list means that the drop holds nothing to add.
    struct Case {
        const char* what;
        std::unique_ptr<QMimeData> data;
        QStringList addresses;
    };
    // Where two kinds are present, one alone is used: elsewhere.example must not show up beside
    // the browser's link, and plain text counts only when the uri list is empty. In the doubled
    // list, v/1, a file, v/1 and v/2 come down to v/1 and v/2. Words in plain text part at white
    // space alone, so the comma after video/2 stays in its address.
    Case cases[] = {
        { "a browser's link with its title",
            dataOf(
                { { "text/x-moz-url", mozUrl(QStringLiteral("https://www.youtube.com/watch?v=a\nA video")) },
                    { "text/plain", "https://elsewhere.example/" } }),
            { QStringLiteral("https://www.youtube.com/watch?v=a") } },
        { "several links, a byte order mark first",
            dataOf({ { "text/x-moz-url",
                mozUrl(QStringLiteral("\uFEFFhttp://a.example/1\nOne\nhttp://a.example/2\nTwo")) } }),
            { QStringLiteral("http://a.example/1"), QStringLiteral("http://a.example/2") } },
        { "a uri list with a comment, a local file and a doubled link",
            dataOf({ { "text/uri-list",
                "# "
                "dragged\r\nhttp://www.putfile.com/v/1\r\nfile:///home/user/clip.flv\r\nhttp://"
                "www.putfile.com/v/1\r\n"
                "https://www.putfile.com/v/2" } }),
            { QStringLiteral("http://www.putfile.com/v/1"), QStringLiteral("https://www.putfile.com/v/2") } },
        { "an address as written, never rewritten",
            dataOf({ { "text/uri-list", "http://www.putfile.com/v/a%20b?x=1&y=%2F" } }),
            { QStringLiteral("http://www.putfile.com/v/a%20b?x=1&y=%2F") } },
        { "selected text with addresses among words",
            dataOf({ { "text/plain",
                "see http://www.putfile.com/v/1 and\n\thttps://www.ifilm.com/video/2, or "
                "javascript:alert(1)" } }),
            { QStringLiteral("http://www.putfile.com/v/1"),
                QStringLiteral("https://www.ifilm.com/video/2,") } },
        { "only addresses of no web",
            dataOf({ { "text/uri-list", "file:///etc/passwd\r\nftp://x.example/f" } }), {} },
        { "a link kind that holds nothing falls to the next",
            dataOf({ { "text/uri-list", "" }, { "text/plain", "http://www.putfile.com/v/9" } }),
            { QStringLiteral("http://www.putfile.com/v/9") } },
        { "text without an address", dataOf({ { "text/plain", "hello world" } }), {} },
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        EXPECT_TRUE(droppedlinks::mayCarryLinks(*c.data));
        // Joined with a bar, one comparison covers the number of addresses, their order and their
        // spelling, and a failure prints both lists as readable text.
        EXPECT_EQ(droppedlinks::addressesIn(*c.data).join(u'|').toStdString(),
            c.addresses.join(u'|').toStdString());
    }
    EXPECT_FALSE(droppedlinks::mayCarryLinks(*dataOf({ { "image/png", "\x89PNG" } })));
}

// Stands in for the desktop by sending the drag events straight to a widget, so no pointer moves
// and each answer can be read off its event as soon as it is handled.
class LinkDropTest : public ShellTest {
protected:
    // The point is in scene coordinates, which the caller passes on as a position in the flash
    // widget: an item 80 by 20 placed at (100, 50) gives (140, 60). A name that finds no item
    // gives (0, 0), so names here must match those set on the face.
    QPoint centreOf(frmMain& window, const char* objectName)
    {
        auto* item = window.flash().rootObject()->findChild<QQuickItem*>(QString::fromLatin1(objectName));
        return item ? item->mapToScene(QPointF(item->width() / 2, item->height() / 2)).toPoint() : QPoint();
    }
    // Drags data over target at point and drops it there: whether the drag was taken.
    bool drop(QWidget* target, const QPoint& point, const QMimeData& data)
    {
        // Events of this kind start out ignored, so isAccepted is true only if a handler took the
        // drag. Each event keeps just a pointer to the data, which must therefore live until drop
        // returns.
        QDragEnterEvent enter(point, Qt::CopyAction | Qt::LinkAction, &data, Qt::LeftButton, Qt::NoModifier);
        QCoreApplication::sendEvent(target, &enter);
        if (!enter.isAccepted())
            return false;
        // The move is asked separately because the enter can be taken for its data while the place
        // under the pointer is still refused.
        QDragMoveEvent move(point, Qt::CopyAction | Qt::LinkAction, &data, Qt::LeftButton, Qt::NoModifier);
        QCoreApplication::sendEvent(target, &move);
        if (!move.isAccepted())
            return false;
        QDropEvent dropped(
            QPointF(point), Qt::CopyAction | Qt::LinkAction, &data, Qt::LeftButton, Qt::NoModifier);
        QCoreApplication::sendEvent(target, &dropped);
        settle();
        // Both copy and link were offered, so being accepted isn't enough: the target must also
        // have settled on copy.
        return dropped.isAccepted() && dropped.dropAction() == Qt::CopyAction;
    }
    static std::vector<std::string> addresses(frmMain& window)
    {
        std::vector<std::string> addresses;
        for (const DownloadItem& item : window.list().items())
            addresses.push_back(item.Video_URL);
        return addresses;
    }
};

// An address of an unsupported site isn't turned away at the drop. It gets its own row, and its
// status tells the user why it won't be downloaded.
TEST_F(LinkDropTest, LinksDroppedOnTheListAreAddedAsTypedOnes)
{
    frmMain& window = start();
    QWidget* list = window.view().grid()->viewport();
    const auto links
        = dataOf({ { "text/uri-list", "http://www.putfile.com/v/1\r\nhttp://unknown.example/v/2" } });

    ASSERT_TRUE(drop(list, list->rect().center(), *links));

    EXPECT_THAT(addresses(window), ElementsAre("http://www.putfile.com/v/1", "http://unknown.example/v/2"));
    EXPECT_EQ(window.list().at(0).statusText(), "Waiting");
    EXPECT_EQ(window.list().at(1).statusText(), "Link is not supported");
    // The grid's model is checked as well as the list, since a row could be added to one without
    // the other being told.
    EXPECT_EQ(window.view().grid()->model()->rowCount(), 2);
}

// Covers both wordings of the status: a count when several addresses repeat, and no number when
// the sole address dropped does.
TEST_F(LinkDropTest, AddressesAlreadyListedAreSaidOnce)
{
    frmMain& window = start();
    QWidget* list = window.view().grid()->viewport();
    window.addAddresses(
        { QStringLiteral("http://www.putfile.com/v/1"), QStringLiteral("http://www.putfile.com/v/2") });

    // The one new address stands between two known ones, so a repeat must not stop the rest from
    // being read: 2 listed plus 1 new makes 3, and 2 are reported.
    ASSERT_TRUE(drop(list, list->rect().center(),
        *dataOf({ { "text/uri-list",
            "http://www.putfile.com/v/1\r\nhttp://www.putfile.com/v/3\r\nhttp://www.putfile.com/v/2" } })));
    EXPECT_EQ(window.list().count(), 3);
    EXPECT_EQ(window.screen().shownStatus(), "2 already in the list");

    ASSERT_TRUE(
        drop(list, list->rect().center(), *dataOf({ { "text/plain", "http://www.putfile.com/v/3" } })));
    EXPECT_EQ(window.list().count(), 3);
    EXPECT_EQ(window.screen().shownStatus(), "Already in the list");
}

TEST_F(LinkDropTest, ADropWithoutAWebAddressAddsNothingAndSaysSo)
{
    frmMain& window = start();
    QWidget* list = window.view().grid()->viewport();

    // The drop is taken although it adds nothing, because a uri list is a kind that may carry
    // links. That is what gives the window the chance to say why nothing came of it.
    ASSERT_TRUE(
        drop(list, list->rect().center(), *dataOf({ { "text/uri-list", "file:///home/user/clip.flv" } })));

    EXPECT_TRUE(window.list().IsListEmpty());
    EXPECT_EQ(window.screen().shownStatus(), "Nothing to add: the drop held no web address");
    // A picture is not even taken.
    EXPECT_FALSE(drop(list, list->rect().center(), *dataOf({ { "image/png", "\x89PNG" } })));
}

// The three drops differ only in their point, so the place alone decides the answer.
TEST_F(LinkDropTest, OnTheFaceOnlyTheAddressFieldTakesLinks)
{
    frmMain& window = start();
    const auto link
        = dataOf({ { "text/x-moz-url", mozUrl(QStringLiteral("http://www.putfile.com/v/7\nSeven")) } });

    EXPECT_FALSE(drop(&window.flash(), centreOf(window, "titleText"), *link));
    EXPECT_FALSE(drop(&window.flash(), centreOf(window, "browseButton"), *link));
    // Checked before the drop that succeeds, as afterwards the list could no longer show that the
    // two refused ones left it empty.
    EXPECT_TRUE(window.list().IsListEmpty());

    ASSERT_TRUE(drop(&window.flash(), centreOf(window, "addressField"), *link));
    EXPECT_THAT(addresses(window), ElementsAre("http://www.putfile.com/v/7"));
}

} // namespace
