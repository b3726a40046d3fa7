// Draws the face as the window shows it, into PNG files, so that its look can be
// judged without a desktop: the Download view idle and during a run, the list of
// supported sites open, keyboard focus and a tooltip, a transfer at 20 %, and the About view, with
// the program's own grid laid over it with a few rows; the question asked when a
// run is stopped and the help window, in the light face and the dark one. Then the
// real window, in an empty home of its own, after a run against a loopback server in
// which one page held no video: with nothing selected, the run's summary and the
// failure's reason in the status line; the failed item's row current, its reason in
// the status line and its tooltip; and, where the window can be made larger, the same
// list in a larger window. Last, the real window in the middle of a run of three items
// at once, in the light face and the dark one.
//
//   face_shots OUTDIR [SCALE]     SCALE 1 (default) or 2, the device pixel ratio
#include "listview/DownloadGrid.h"
#include "listview/DownloadListController.h"
#include "platform/MessagePump.h"
#include "queue/DownloadList.h"
#include "queue/DownloadListObserver.h"
#include "queue/ListGrid.h"
#include "shell/FlashHost.h"
#include "shell/HelpWindow.h"
#include "shell/MessageBoxPrompt.h"
#include "shell/MonitorPort.h"
#include "shell/frmMain.h"
#include "tests/support/LoopbackServer.h"
#include "tests/support/VideoPages.h"

#include <QAbstractButton>
#include <QApplication>
#include <QDir>
#include <QFile>
#include <QMessageBox>
#include <QPainter>
#include <QQuickItem>
#include <QQuickWidget>
#include <QSettings>
#include <QTemporaryDir>
#include <QTest>
#include <QTimer>
#include <QToolTip>
#include <algorithm>
#include <cstdio>
#include <functional>
#include <memory>

namespace {

class NoAgent : public MonitorPort {
public:
    void Monitor(bool) override { }
};

void save(const QImage& image, const QString& path)
{
    if (!image.save(path)) {
        std::fprintf(stderr, "cannot write %s\n", qPrintable(path));
        std::exit(1);
    }
    std::printf("%s\n", qPrintable(path));
}

// The window as it shows on the screen, with the tooltip that floats over it.
QImage withTooltip(QWidget& window)
{
    QImage image = window.grab().toImage();
    for (QWidget* widget : QApplication::topLevelWidgets()) {
        if (widget->inherits("QTipLabel") && widget->isVisible()) {
            // Kept inside the picture: on a desktop the tip may stand beside the window.
            const QPixmap tip = widget->grab();
            QPoint at = widget->pos() - window.pos();
            at.setX(std::clamp(at.x(), 0, std::max(0, window.width() - tip.width())));
            QPainter painter(&image);
            painter.drawPixmap(at, tip);
        }
    }
    return image;
}

// Calls a function at every change of a field of the list's items.
class ListChanges : public DownloadListObserver {
public:
    ListChanges(DownloadList& list, std::function<void()> changed)
        : m_list(list)
        , m_changed(std::move(changed))
    {
        list.addObserver(this);
    }
    ~ListChanges() override
    {
        if (observed())
            m_list.removeObserver(this);
    }
    void itemChanged(int, Field) override { m_changed(); }

private:
    DownloadList& m_list;
    std::function<void()> m_changed;
};

// The real window over the settings in home, shown; it ends the program when it cannot load.
std::unique_ptr<frmMain> loadWindow(
    const QString& home, const QString& programDir, MessageBoxPrompt& prompt, MonitorPort& agent)
{
    auto window = std::make_unique<frmMain>(frmMain::Desktop {
        programDir,
        prompt,
        agent,
        [](QWidget*, const QString&, const QString&, const std::function<void(const QString&)>& chosen) {
            chosen({});
        },
        [](const QUrl&) { return false; },
        [] { return true; },
        QString(home + QStringLiteral("/Parse.qpx")).toStdString(),
        nullptr,
        [] {},
        QString(home + QStringLiteral("/data")),
    });
    QString error;
    if (!window->Load(error)) {
        std::fprintf(stderr, "the window did not load: %s\n", qPrintable(error));
        std::exit(1);
    }
    window->show();
    QTest::qWait(100);
    return window;
}

// Starts the window's run, as its Start button does.
void startRun(frmMain& window)
{
    QTimer::singleShot(
        0, &window, [&] { window.Flash_FSCommand(QStringLiteral("IDC_FS_startDownload"), {}); });
    QTest::qWait(50);
}

// The run begins on the start timer's tick and lets events through until it ends: the
// end is when nothing is left waiting and the run is idle again.
void waitForRunEnd(frmMain& window)
{
    const auto ended = [&] {
        const DownloadList& list = window.list();
        for (int i = 0; i < list.count(); ++i)
            if (list.at(i).state.phase == ItemPhase::Waiting)
                return false;
        return window.runner().runState() == RunState::Idle;
    };
    if (!QTest::qWaitFor(ended, 30000)) {
        std::fprintf(stderr, "the run did not end\n");
        std::exit(1);
    }
}

// The real window in the middle of a run of three items at once ("Simultaneous
// Downloads" 3), in the light face or the dark one: three bars, one done, one failed and
// one waiting, and the status line counting them.
void shootSeveralAtOnce(
    const QString& dir, const QString& suffix, const QString& home, const QString& programDir, bool dark)
{
    LoopbackServer server;
    QStringList addresses;
    const auto slowVideo = [&](const std::string& name, std::size_t bytes, std::size_t bytesPerSecond) {
        ServedFile file;
        file.body = videoBytes(bytes);
        file.contentType = "video/x-flv";
        file.bytesPerSecond = bytesPerSecond;
        server.serveFile("/v/" + name, std::move(file));
        addresses.append(QString::fromStdString(servePutFilePage(server, name, "/v/" + name)));
    };
    addresses.append(
        QString::fromStdString(serveVideoPage(server, "harbour-lights.flv", videoBytes(200 * 1024))));
    slowVideo("kite-festival-over-the-dunes.flv", 2 * 1024 * 1024, 400 * 1024);
    // A page without a video in it: the item fails, and says why.
    server.route("GET", "/www.putfile.com/skate-park", ScriptedResponse::ok("<html>Nothing to see</html>"));
    addresses.append(QString::fromStdString(server.url("/www.putfile.com/skate-park")));
    slowVideo("river-at-dawn.flv", 2 * 1024 * 1024, 250 * 1024);
    slowVideo("holiday-at-the-lake.flv", 2 * 1024 * 1024, 300 * 1024);
    addresses.append(
        QString::fromStdString(serveVideoPage(server, "night-market.flv", videoBytes(300 * 1024))));

    QSettings settings(QSettings::NativeFormat, QSettings::UserScope, QStringLiteral("Quillon Tarvik"),
        QStringLiteral("Settings"));
    settings.setValue(QStringLiteral("Simultaneous Downloads"), QStringLiteral("3"));
    settings.setValue(QStringLiteral("Theme"), dark ? QStringLiteral("dark") : QStringLiteral("light"));
    settings.sync();
    QDir(home + QStringLiteral("/data")).removeRecursively();

    MessageBoxPrompt prompt(nullptr, QStringLiteral("Tarvik"));
    prompt.setShowing(false);
    NoAgent agent;
    const std::unique_ptr<frmMain> loaded = loadWindow(home, programDir, prompt, agent);
    frmMain& window = *loaded;
    window.addAddresses(addresses);
    // The run lets the window's events through, but not its timers: the picture is taken as
    // the list changes, once the first item is done, the page without a video failed and the
    // three slow ones are under way.
    const QString name = dark ? QStringLiteral("download-several-dark") : QStringLiteral("download-several");
    bool taken = false;
    ListChanges changes(window.list(), [&] {
        const DownloadList& list = window.list();
        int bars = 0;
        for (const int slow : { 1, 3, 4 })
            bars
                += list.count() == 6 && list.at(slow).state.showsBar() && list.at(slow).state.percent() >= 20;
        if (taken || bars < 3 || list.at(0).statusText() != "Complete" || list.at(2).statusText() != "ERROR")
            return;
        taken = true;
        window.view().grid()->clearSelection();
        save(window.grab().toImage(), QDir(dir).filePath(name + suffix + u".png"));
    });
    startRun(window);
    waitForRunEnd(window);
    if (!taken) {
        std::fprintf(stderr, "the run of several at once was never seen under way\n");
        std::exit(1);
    }
    settings.remove(QStringLiteral("Simultaneous Downloads"));
    settings.remove(QStringLiteral("Theme"));
}

// The real window after a run in which one page held no video. home is an empty
// folder that stands in for the user's home.
void shootWindow(const QString& dir, const QString& suffix, const QString& home, const QString& programDir)
{
    LoopbackServer server;
    const std::string lake = serveVideoPage(server, "holiday-at-the-lake.flv", videoBytes(300 * 1024));
    const std::string kite = serveVideoPage(server, "kite-festival.flv", videoBytes(700 * 1024));
    // A page without a video in it: the item fails, and says why.
    const std::string skate = server.url("/www.putfile.com/skate-park");
    server.route("GET", "/www.putfile.com/skate-park", ScriptedResponse::ok("<html>Nothing to see</html>"));
    const std::string river = serveVideoPage(server, "river-at-dawn.flv", videoBytes(120 * 1024));

    MessageBoxPrompt prompt(nullptr, QStringLiteral("Tarvik"));
    prompt.setShowing(false);
    NoAgent agent;
    const std::unique_ptr<frmMain> loaded = loadWindow(home, programDir, prompt, agent);
    frmMain& window = *loaded;
    QStringList addresses;
    for (const std::string& address : { lake, kite, skate, river })
        addresses.append(QString::fromStdString(address));
    window.addAddresses(addresses);
    startRun(window);
    waitForRunEnd(window);
    // The list is filled once more after the run.
    QTest::qWait(1500);

    // Nothing selected after the run: the summary, and why the item that failed last failed.
    DownloadGrid* grid = window.view().grid();
    grid->clearSelection();
    QTest::qWait(100);
    save(window.grab().toImage(),
        QDir(dir).filePath(QStringLiteral("download-failed-unselected") + suffix + u".png"));

    // The failed row current, as a click on its status makes it, and the pointer resting there.
    const QModelIndex failed = grid->model()->index(2, ListGrid::StatusColumn);
    const QPoint at = grid->visualRect(failed).center();
    QTest::mouseClick(grid->viewport(), Qt::LeftButton, {}, at);
    QHelpEvent help(QEvent::ToolTip, at, grid->viewport()->mapToGlobal(at));
    QCoreApplication::sendEvent(grid->viewport(), &help);
    QTest::qWait(200);
    save(withTooltip(window), QDir(dir).filePath(QStringLiteral("download-failed") + suffix + u".png"));
    QToolTip::hideText();

    if (window.minimumSize() == window.maximumSize()) {
        std::printf("the window keeps one size: no picture of a larger one\n");
        return;
    }
    window.resize(900, 640);
    QTest::qWait(200);
    save(window.grab().toImage(), QDir(dir).filePath(QStringLiteral("download-larger") + suffix + u".png"));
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
    // The real window reads and writes settings, the list and downloads: in a home of its own.
    QTemporaryDir home(QDir::tempPath() + QStringLiteral("/home-XXXXXX"));
    if (!home.isValid())
        return 1;
    for (const char* name : { "HOME", "XDG_CONFIG_HOME", "XDG_DATA_HOME", "XDG_CACHE_HOME" })
        qputenv(name, home.path().toLocal8Bit());
    if (qEnvironmentVariableIsEmpty("QT_QUICK_BACKEND"))
        qputenv("QT_QUICK_BACKEND", "software");
    // The offscreen platform's screen is 800 by 800 device pixels, too small for the window at
    // a scale of 2, which it fits to the screen: one of 1600 by 1200 at any scale.
    const QByteArray platform = qgetenv("QT_QPA_PLATFORM");
    if (platform.isEmpty() || platform == "offscreen") {
        const QString config = QDir(home.path()).filePath(QStringLiteral("screens.json"));
        QFile file(config);
        const double ratio = scale.toDouble() > 0 ? scale.toDouble() : 1.0;
        if (!file.open(QIODevice::WriteOnly)
            || file.write(QStringLiteral("{ \"screens\": [ { \"name\": \"shots\", \"x\": 0, \"y\": 0, "
                                         "\"width\": %1, \"height\": %2 } ] }")
                              .arg(qRound(1600 * ratio))
                              .arg(qRound(1200 * ratio))
                              .toUtf8())
                < 0)
            return 1;
        file.close();
        qputenv("QT_QPA_PLATFORM", "offscreen:configfile=" + config.toLocal8Bit());
    }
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
    DownloadList list;
    MessageBoxPrompt prompt(&window, QStringLiteral("Tarvik"));
    prompt.setShowing(false);
    MessagePump pump;
    DownloadListController view(list, prompt, pump, &window);
    DownloadGrid* grid = view.grid();
    grid->setGeometry(face->rootObject()->property("gridPlace").toRectF().toRect());
    view.FormatDownloadGrid(true);
    list.AddItem(
        "http://www.putfile.com/v/holiday-at-the-lake", "holiday-at-the-lake.flv", "Complete", "4.8 MB");
    list.AddItem("http://www.youtube.com/watch?v=a1b2c3d4", "a1b2c3d4.flv", "62", "12.3 MB");
    list.AddItem("http://www.dailymotion.com/video/x4k2", "Waiting (Auto Detect)", "Waiting", "????");
    list.AddItem("http://www.break.com/index/skate.html", "skate.flv", "Waiting", "????");
    list.AddItem("http://www.ifilm.com/video/2718", "Un supported link", "ERROR", "????");
    view.FillDownloadGrid();
    window.show();
    QTest::qWait(50);

    QObject* root = face->rootObject();
    root->setProperty("aboutTxt",
        QStringLiteral("Version 1.0.0.7\r\nTarvik is an easy to use program to download video files from "
                       "google,youtube,iFilm and other video sharing sites to your PC."));
    root->setProperty("download_dir", QStringLiteral("/home/ada/Downloaded Videos"));
    root->setProperty("autoToDownloadList_CB", QStringLiteral("1"));
    root->setProperty("video_url", QStringLiteral("https://www.youtube.com/watch?v=8mQ1"));
    root->setProperty("settingsFile", QStringLiteral("~/.config/Quillon Tarvik/Settings.conf"));

    const QString dir = QString::fromLocal8Bit(argv[1]);
    QDir().mkpath(dir);
    const QString suffix = scale == "1" ? QString() : QStringLiteral("@%1x").arg(QString::fromLatin1(scale));
    auto shoot = [&](const QString& name) {
        QTest::qWait(120);
        const QString path = QDir(dir).filePath(name + suffix + u".png");
        if (!window.grab().save(path)) {
            std::fprintf(stderr, "cannot write %s\n", qPrintable(path));
            std::exit(1);
        }
        std::printf("%s\n", qPrintable(path));
    };
    auto setRun = [&](bool active) {
        const QString flag = active ? QStringLiteral("0") : QStringLiteral("1");
        root->setProperty("downloadBtn", flag);
        root->setProperty("startDownload", flag);
        root->setProperty("downloadTab", flag);
    };

    shoot(QStringLiteral("download-idle"));

    // Keyboard focus on the start button, the pointer resting on a list button.
    root->findChild<QQuickItem*>(QStringLiteral("startButton"))->forceActiveFocus(Qt::TabFocusReason);
    QQuickItem* remove = root->findChild<QQuickItem*>(QStringLiteral("removeButton"));
    QTest::mouseMove(face, remove->mapToScene(QPointF(remove->width() / 2, remove->height() / 2)).toPoint());
    QTest::qWait(900);
    shoot(QStringLiteral("download-focus"));
    QTest::mouseMove(face, QPoint(300, 520));
    root->findChild<QQuickItem*>(QStringLiteral("addressField"))->forceActiveFocus();
    setRun(true);
    shoot(QStringLiteral("download-running"));
    // The percentage at 20 %: wholly beyond the bar, in the bar's colour on the trough; and
    // the cell itself, four times as large, to judge its contrast.
    list.setStatus(1, "20");
    view.FillDownloadGrid();
    shoot(QStringLiteral("download-progress-20"));
    {
        const QRect cell = grid->visualRect(grid->model()->index(1, ListGrid::StatusColumn))
                               .translated(grid->viewport()->mapTo(&window, QPoint(0, 0)));
        const QImage whole = window.grab().toImage();
        const qreal ratio = whole.devicePixelRatio();
        const QImage part = whole.copy(QRect(cell.topLeft() * ratio, cell.size() * ratio));
        save(part.scaled(part.size() * 4 / ratio, Qt::IgnoreAspectRatio, Qt::FastTransformation),
            QDir(dir).filePath(QStringLiteral("progress-20-cell") + suffix + u".png"));
    }
    list.setStatus(1, "62");
    view.FillDownloadGrid();
    setRun(false);

    QQuickItem* sites = root->findChild<QQuickItem*>(QStringLiteral("sitesButton"));
    QMetaObject::invokeMethod(sites, "clicked");
    shoot(QStringLiteral("download-sites"));
    QObject* popup = root->findChild<QObject*>(QStringLiteral("sitesPopup"));
    QMetaObject::invokeMethod(popup, "close");

    // The window shows the grid in the Download view alone.
    root->setProperty("shownView", QStringLiteral("About"));
    grid->hide();
    shoot(QStringLiteral("about-idle"));
    grid->show();
    root->setProperty("shownView", QStringLiteral("Download"));

    // The dark face, as a dark desktop or the Theme setting "dark" shows it.
    root->setProperty("colourScheme", QStringLiteral("dark"));
    view.setDarkFace(true);
    shoot(QStringLiteral("download-idle-dark"));
    setRun(true);
    shoot(QStringLiteral("download-running-dark"));
    setRun(false);
    root->findChild<QQuickItem*>(QStringLiteral("startButton"))->forceActiveFocus(Qt::TabFocusReason);
    QTest::mouseMove(face, remove->mapToScene(QPointF(remove->width() / 2, remove->height() / 2)).toPoint());
    QTest::qWait(900);
    shoot(QStringLiteral("download-focus-dark"));
    QTest::mouseMove(face, QPoint(300, 520));
    root->findChild<QQuickItem*>(QStringLiteral("addressField"))->forceActiveFocus();
    root->setProperty("shownView", QStringLiteral("About"));
    grid->hide();
    shoot(QStringLiteral("about-idle-dark"));
    grid->show();
    root->setProperty("shownView", QStringLiteral("Download"));
    root->setProperty("colourScheme", QStringLiteral("light"));
    view.setDarkFace(false);

    // The question a stop during a run asks, as the program shows it, in either face.
    MessageBoxPrompt asking(&window, QStringLiteral("Tarvik"));
    for (const bool dark : { false, true }) {
        const QString theme = dark ? QStringLiteral("-dark") : QString();
        asking.setDarkFace(dark);
        QTimer::singleShot(300, &window, [&] {
            const std::vector<QMessageBox*> open = asking.openBoxes();
            if (open.empty()) {
                std::fprintf(stderr, "no question box\n");
                std::exit(1);
            }
            save(open.back()->grab().toImage(),
                QDir(dir).filePath(QStringLiteral("question") + theme + suffix + u".png"));
            open.back()->button(QMessageBox::No)->click();
        });
        asking.ask("Are you sure that you want to cancel downloading?", Prompt::Asker::Command, {});
        asking.waitForAnswers();
    }

    // The help window, at its top and at the download list's section, in either face.
    HelpWindow help(
        QUrl::fromLocalFile(QStringLiteral(TARVIK_FACE_DIR "/Help.html")), [](const QUrl&) { return false; });
    for (const bool dark : { false, true }) {
        const QString theme = dark ? QStringLiteral("-dark") : QString();
        help.setDarkFace(dark);
        for (const QString& section : { QString(), QStringLiteral("list") }) {
            if (!help.showAt(section)) {
                std::fprintf(stderr, "the help cannot be read\n");
                std::exit(1);
            }
            QTest::qWait(120);
            save(help.grab().toImage(),
                QDir(dir).filePath(QStringLiteral("help") + (section.isEmpty() ? QString() : u"-" + section)
                    + theme + suffix + u".png"));
        }
    }
    help.hide();

    window.hide();
    QSettings::setPath(
        QSettings::NativeFormat, QSettings::UserScope, home.filePath(QStringLiteral("config")));
    QSettings::setPath(QSettings::IniFormat, QSettings::UserScope, home.filePath(QStringLiteral("config")));
    shootWindow(dir, suffix, home.path(), QStringLiteral(TARVIK_FACE_DIR));
    for (const bool dark : { false, true })
        shootSeveralAtOnce(dir, suffix, home.path(), QStringLiteral(TARVIK_FACE_DIR), dark);
    return 0;
}
