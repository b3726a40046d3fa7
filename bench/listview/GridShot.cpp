// Draws the download grid offscreen with rows in each state the list shows, and
// writes the picture, to look at the grid as a user sees it.
//
//   QT_QPA_PLATFORM=offscreen [QT_SCALE_FACTOR=2] tarvik-grid-shot FILE.png

#include "bench/listview/GridWindow.h"

#include <QApplication>
#include <QItemSelectionModel>
#include <QPixmap>
#include <cstdio>

int main(int argc, char** argv)
{
    QApplication app(argc, argv);
    if (argc != 2) {
        std::fprintf(stderr, "usage: %s FILE.png\n", argv[0]);
        return 2;
    }
    GridWindow shown;
    QWidget& window = shown.window;
    DownloadList& list = shown.list;
    DownloadListController& view = shown.view;

    list.AddItem(
        "http://www.putfile.com/v/holiday-at-the-lake", "holiday-at-the-lake.flv", "Complete", "4.8 MB");
    list.AddItem("http://www.youtube.com/watch?v=a1b2c3d4", "a1b2c3d4.flv", "62", "12.3 MB");
    list.AddItem("http://www.dailymotion.com/video/x4k2", "Waiting (Auto Detect)", "Preparing (45%)", "????");
    list.AddItem("http://www.break.com/index/skate.html", "skate.flv", "Waiting", "????");
    list.AddItem("http://www.ifilm.com/video/2718", "Un supported link", "ERROR", "????");
    list.AddItem("http://www.bolt.com/v/1", "1.flv", "1.2 MB so far..", "0");
    list.AddItem("http://www.blip.tv/file/31415", "31415.flv", "100", "880 KB");
    list.AddItem("http://www.myspace.com/vid/77", "77.flv", "8", "2.1 MB");
    view.FillDownloadGrid();
    window.show();
    QApplication::processEvents();

    // One selected row, with a bar in it, and a current cell elsewhere.
    QAbstractItemModel* model = view.grid()->model();
    view.grid()->selectionModel()->select(
        model->index(6, 0), QItemSelectionModel::Select | QItemSelectionModel::Rows);
    view.grid()->selectionModel()->setCurrentIndex(model->index(3, 2), QItemSelectionModel::NoUpdate);
    view.grid()->setFocus();
    QApplication::processEvents();

    if (!view.grid()->grab().save(QString::fromLocal8Bit(argv[1]))) {
        std::fprintf(stderr, "cannot write %s\n", argv[1]);
        return 1;
    }
    return 0;
}
