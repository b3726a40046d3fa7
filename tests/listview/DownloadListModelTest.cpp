// The grid's model over a real list: Qt's own model tester watches every signal
// while the list is changed in each way it can be, and the model's cells and
// roles follow the items.

#include "listview/DownloadListModel.h"

#include "queue/DownloadList.h"
#include "queue/ListGrid.h"

#include <QAbstractItemModelTester>
#include <QSignalSpy>
#include <gtest/gtest.h>
#include <memory>
#include <string>
#include <vector>

namespace {

using Column = ListGrid::Column;

// An index outside the model has no data, so a missing row or column reads as an empty string.
std::string cellText(const DownloadListModel& model, int row, int column)
{
    return model.index(row, column).data().toString().toStdString();
}

// What Qt's model tester found wrong, but for its look at the first column of the rows beside
// a removal: that column is the ID, the position + 1, which a removal renumbers by design.
std::vector<QString> s_testerFindings;

// Qt takes a plain function as message handler, which can capture nothing, so the findings go to a
// variable outside the test. While it is installed it prints nothing, and messages it does not
// keep are dropped.
void keepFinding(QtMsgType, const QMessageLogContext&, const QString& message)
{
    if (message.contains(QLatin1String("FAIL!")) && !message.contains(QLatin1String("(c.next)"))
        && !message.contains(QLatin1String("(c.last)")))
        s_testerFindings.push_back(message);
}

TEST(DownloadListModel, EveryChangeOfTheListIsToldAsQtsModelsMustTellIt)
{
    DownloadList list;
    DownloadListModel model(list);
    // The findings outlive a single run of the test, so a repeated run has to start from none.
    s_testerFindings.clear();
    // Installed before the tester is made, so that what it finds while being set up is kept too.
    const QtMessageHandler previous = qInstallMessageHandler(keepFinding);
    // Warning mode reports through Qt's messages and lets the test go on, so one run gathers the
    // findings of every step.
    QAbstractItemModelTester tester(&model, QAbstractItemModelTester::FailureReportingMode::Warning);

    for (const char* letter : { "a", "b", "c", "d", "e" })
        list.AddItem(std::string("http://www.putfile.com/") + letter, letter, "Waiting", "????");
    // Positions count from 1 here: a b c d e becomes b a c d e, and moving the fifth up then gives
    // b a c e d.
    list.MoveItemDown(1);
    list.MoveItemUp(5);
    list.MoveItemUp(1); // first already
    list.setState(2, ItemState::transferred(40));
    list.SetItem(3, "", "c.flv", "Complete", "1 KB");
    list.RemoveItem(2);
    // Four rows are left after the removal above, so position 9 names none.
    list.RemoveItem(9);
    list.AddItem("http://www.putfile.com/f", "f", "Waiting", "????");
    list.AddItem("http://www.putfile.com/g", "g", "Waiting", "????");
    // idAt counts from 0, unlike RemoveItem. Of the six rows b c e d f g this takes b, c and g:
    // two neighbours and a separate last row in one call. The ids are read before anything is
    // removed, so the positions do not shift underneath them.
    list.removeItems({ list.idAt(0), list.idAt(1), list.idAt(5) });
    // Two items come to share an address: the next removal rebuilds the list.
    list.setAddress(0, std::string("http://www.putfile.com/same"));
    list.setAddress(1, std::string("http://www.putfile.com/same"));
    list.RemoveItem(list.count());
    // The model is bound to this list object, so it has to follow the replaced contents and the
    // item added next.
    list = DownloadList();
    list.AddItem("http://www.putfile.com/z", "z", "", "");
    qInstallMessageHandler(previous);
    // The text after << is evaluated only on failure, so front() is not called on an empty vector.
    EXPECT_TRUE(s_testerFindings.empty()) << s_testerFindings.front().toStdString();
    EXPECT_EQ(model.rowCount(), 1);
    EXPECT_EQ(cellText(model, 0, Column::IdColumn), "1");
}

TEST(DownloadListModel, CellsAndRolesFollowTheItemsAfterRemovalsAndMoves)
{
    DownloadList list;
    DownloadListModel model(list);
    for (const char* letter : { "a", "b", "c" })
        list.AddItem(std::string("http://www.putfile.com/") + letter, letter, "Waiting", "????");
    // Taken before the removal: the id stays with the item while its row goes from 2 to 1.
    const ItemId c = list.idAt(2);
    QSignalSpy changed(&model, &QAbstractItemModel::dataChanged);

    list.RemoveItem(1);
    // The rows after a removal show their new IDs.
    ASSERT_FALSE(changed.isEmpty());
    // The last change reported starts at row 0, where the removed item was, since renumbering
    // begins there.
    EXPECT_EQ(changed.back()[0].toModelIndex(), model.index(0, Column::IdColumn));
    EXPECT_EQ(cellText(model, 1, Column::IdColumn), "2");
    // The role gives the item's lasting id, whereas the ID column shows its position, now 2.
    EXPECT_EQ(model.index(1, 0).data(DownloadListModel::ItemIdRole).toULongLong(), static_cast<quint64>(c));

    list.setState(c, ItemState::transferred(62));
    const QModelIndex status = model.index(1, Column::StatusColumn);
    EXPECT_EQ(status.data().toString(), QStringLiteral("62"));
    EXPECT_EQ(status.data(DownloadListModel::ProgressRole).toInt(), 62);
    EXPECT_EQ(status.data(Qt::AccessibleTextRole).toString(), QStringLiteral("62 %"));
    EXPECT_FALSE(model.index(1, Column::FileSizeColumn).data(DownloadListModel::ProgressRole).isValid());

    list.setState(c, ItemState::bytesSoFar(512));
    EXPECT_EQ(status.data().toString(), QStringLiteral("512 Bytesso far.."));
    EXPECT_FALSE(status.data(DownloadListModel::ProgressRole).isValid()) << "no bar without a size";
}

TEST(DownloadListModel, AFailureReasonShowsWhileTheItemShowsERRORAndGoesWithTheItem)
{
    DownloadList list;
    DownloadListModel model(list);
    list.AddItem("http://www.putfile.com/a", "a", "Waiting", "????");
    list.AddItem("http://www.putfile.com/b", "b", "Waiting", "????");
    const ItemId b = list.idAt(1);
    // Given before the item fails, the reason is held back until the state becomes ERROR.
    model.setFailureReason(b, QStringLiteral("The server answered 404"));
    EXPECT_EQ(model.failureShown(1), QString()) << "not failed yet";
    list.setState(b, ItemState::failed());
    EXPECT_EQ(model.failureShown(1), QStringLiteral("The server answered 404"));
    EXPECT_EQ(model.index(1, Column::FileSizeColumn).data(Qt::AccessibleDescriptionRole).toString(),
        QStringLiteral("The server answered 404"));
    // A reason the state carries itself is the one shown.
    list.setState(b, ItemState::failed("No video in the page"));
    EXPECT_EQ(model.failureShown(1), QStringLiteral("No video in the page"));

    list.RemoveItem(1);
    // Added as ERROR from the start, so the empty answer below cannot come from its state.
    list.AddItem("http://www.putfile.com/b", "b", "ERROR", "????");
    EXPECT_EQ(model.failureShown(1), QString()) << "a new item of the same address has no old reason";
}

TEST(DownloadListModel, AnEditedNameIsCleanedAndHandedOnAndANameOfNothingIsRefused)
{
    DownloadList list;
    DownloadListModel model(list);
    list.AddItem("http://www.putfile.com/a", "a.flv", "Waiting", "????");
    QSignalSpy edited(&model, &DownloadListModel::fileNameEdited);
    const QModelIndex name = model.index(0, Column::FileNameColumn);
    EXPECT_TRUE(model.setData(name, QStringLiteral("my:video?.flv")));
    ASSERT_EQ(edited.size(), 1);
    // The signal carries the position counted from 1, so row 0 arrives as 1.
    EXPECT_EQ(edited[0][0].toInt(), 1);
    EXPECT_EQ(edited[0][1].toString(), QStringLiteral("myvideo.flv"));
    EXPECT_FALSE(model.setData(name, QStringLiteral("??")));
    EXPECT_FALSE(model.setData(model.index(0, Column::StatusColumn), QStringLiteral("Complete")));
    // Still one signal: neither refused call announced a name.
    EXPECT_EQ(edited.size(), 1);
    EXPECT_FALSE(model.flags(model.index(0, Column::StatusColumn)) & Qt::ItemIsEditable);
}

// The window's list goes before its grid.
TEST(DownloadListModel, AListThatGoesFirstLeavesTheModelWithoutRows)
{
    // Held by pointer so that it can be destroyed while the model lives; locals would go in the
    // opposite order.
    auto list = std::make_unique<DownloadList>();
    list->AddItem("http://www.putfile.com/a", "a", "Waiting", "????");
    DownloadListModel model(*list);
    ASSERT_EQ(model.rowCount(), 1);
    QSignalSpy reset(&model, &QAbstractItemModel::modelReset);
    list.reset();
    EXPECT_EQ(reset.size(), 1);
    EXPECT_EQ(model.rowCount(), 0);
    EXPECT_FALSE(model.index(0, 0).data().isValid());
    EXPECT_EQ(model.rowOf(ItemId { 1 }), -1);
}

} // namespace
