// Draws the face as the window shows it, into PNG files, so that its look can be
// judged without a desktop: the Download view idle and during a run, the list of
// supported sites open, and the About view. A table in the grid's colours stands
// where the program lays its grid.
//
//   face_shots OUTDIR [SCALE]     SCALE 1 (default) or 2, the device pixel ratio
#include <QApplication>
#include <QDir>
#include <QHeaderView>
#include <QQmlEngine>
#include <QQuickItem>
#include <QQuickWidget>
#include <QStandardItemModel>
#include <QTableView>
#include <QTest>
#include <cstdio>

namespace {

QTableView* makeStandInGrid(QWidget* parent)
{
    auto* model = new QStandardItemModel(0, 4, parent);
    model->setHorizontalHeaderLabels({ "Video URL", "File Name", "Status", "Size" });
    const QList<QStringList> rows {
        { "https://www.youtube.com/watch?v=8mQ1", "river_at_dawn.flv", "Complete", "14.2 MB" },
        { "https://www.dailymotion.com/video/x2k", "kite_festival.flv", "47", "31.8 MB" },
        { "http://www.putfile.com/v/123", "", "Waiting", "" },
        { "http://www.ifilm.com/video/2771", "", "Waiting", "" },
    };
    for (const QStringList& row : rows) {
        QList<QStandardItem*> items;
        for (const QString& text : row)
            items.append(new QStandardItem(text));
        model->appendRow(items);
    }
    auto* grid = new QTableView(parent);
    grid->setModel(model);
    grid->setGeometry(23, 177, 572, 179);
    grid->verticalHeader()->hide();
    grid->setColumnWidth(0, 230);
    grid->setColumnWidth(1, 150);
    grid->setColumnWidth(2, 90);
    grid->horizontalHeader()->setStretchLastSection(true);
    grid->setStyleSheet("QTableView { background: #CFDD63; alternate-background-color: #9CB863; border: none;"
                        " gridline-color: #9CB863; selection-background-color: #FFC700; }"
                        "QTableView::item { background: #9CB863; color: #FFFFFF; }"
                        "QHeaderView::section { background: #547912; color: white; border: none;"
                        " padding: 3px 6px; font-weight: 600; }");
    return grid;
}

} // namespace

int main(int argc, char** argv)
{
    if (argc < 2) {
        std::fprintf(stderr, "usage: face_shots OUTDIR [SCALE]\n");
        return 2;
    }
    const QByteArray scale = argc > 2 ? QByteArray(argv[2]) : QByteArray("1");
    qputenv("QT_SCALE_FACTOR", scale);
    if (qEnvironmentVariableIsEmpty("QT_QUICK_BACKEND"))
        qputenv("QT_QUICK_BACKEND", "software");
    QApplication app(argc, argv);

    QWidget window;
    window.setFixedSize(630, 535);
    auto* face = new QQuickWidget(&window);
    face->setObjectName("Flash");
    face->setResizeMode(QQuickWidget::SizeRootObjectToView);
    face->setGeometry(0, 0, 630, 535);
    face->setSource(QUrl::fromLocalFile(QStringLiteral(TARVIK_FACE_DIR "/Main.qml")));
    if (face->status() != QQuickWidget::Ready) {
        for (const QQmlError& error : face->errors())
            std::fprintf(stderr, "%s\n", qPrintable(error.toString()));
        return 1;
    }
    QTableView* grid = makeStandInGrid(&window);
    window.show();
    QTest::qWait(50);

    QObject* root = face->rootObject();
    root->setProperty("aboutTxt",
        "Version 1.0.0.7\r\nTarvik is an easy to use program to download video files from "
        "google,youtube,iFilm and other video sharing sites to your PC.");
    root->setProperty("download_dir", "/home/ada/Downloaded Videos");
    root->setProperty("autoToDownloadList_CB", "1");
    root->setProperty("video_url", "https://www.youtube.com/watch?v=8mQ1");

    const QString dir = QString::fromLocal8Bit(argv[1]);
    QDir().mkpath(dir);
    const QString suffix = scale == "1" ? QString() : QStringLiteral("@%1x").arg(QString::fromLatin1(scale));
    auto shoot = [&](const QString& name) {
        QTest::qWait(120);
        const QString path = QDir(dir).filePath(name + suffix + ".png");
        if (!window.grab().save(path)) {
            std::fprintf(stderr, "cannot write %s\n", qPrintable(path));
            std::exit(1);
        }
        std::printf("%s\n", qPrintable(path));
    };
    auto setRun = [&](bool active) {
        const char* flag = active ? "0" : "1";
        root->setProperty("downloadBtn", flag);
        root->setProperty("startDownload", flag);
        root->setProperty("downloadTab", flag);
    };

    shoot("download-idle");
    setRun(true);
    shoot("download-running");
    setRun(false);

    QQuickItem* sites = root->findChild<QQuickItem*>("sitesButton");
    QMetaObject::invokeMethod(sites, "clicked");
    grid->hide();
    shoot("download-sites");
    QObject* popup = root->findChild<QObject*>("sitesPopup");
    QMetaObject::invokeMethod(popup, "close");

    root->setProperty("shownView", "About");
    shoot("about-idle");
    return 0;
}
