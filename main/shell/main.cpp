// tarvik: the window that downloads the videos of video page addresses.
//
//   tarvik [ADDRESS...]
// A second start brings the running window to the front and hands it the
// addresses; without a running window they go into this one's list.
//
//   tarvik --register-browsers | --unregister-browsers | --check-browsers
// registers the browsers' host for this user's browsers, removes it, or says
// whether each browser found can reach it.

#include "monitor/BrowserIntake.h"
#include "monitor/ClipStarter.h"
#include "platform/BrowserHosts.h"
#include "platform/LeakSuppressions.h"
#include "platform/MailboxReceiver.h"
#include "platform/TerminationSignals.h"
#include "resolve/ParseFile.h"
#include "shell/ClipMonitor.h"
#include "shell/FolderChooser.h"
#include "shell/InstanceChannel.h"
#include "shell/MessageBoxPrompt.h"
#include "shell/ShellLog.h"
#include "shell/frmMain.h"

#include <QApplication>
#include <QDesktopServices>
#include <QDir>
#include <QQuickWindow>
#include <QStandardPaths>
#include <cstdio>
#include <cstring>

namespace {

// The browsers' registration, when the command line asks for it; nullopt otherwise.
std::optional<int> browserCommand(int argc, char** argv)
{
    namespace hosts = platform::browserhosts;
    if (argc != 2 || std::strncmp(argv[1], "--", 2) != 0 || !std::strstr(argv[1], "-browsers"))
        return std::nullopt;
    QCoreApplication app(argc, argv);
    const QString command = QString::fromLocal8Bit(argv[1]);
    const QString host
        = QDir(QCoreApplication::applicationDirPath()).filePath(QLatin1String(hosts::HostProgram));
    const hosts::UserFolders user { QDir::homePath(),
        QStandardPaths::writableLocation(QStandardPaths::GenericConfigLocation) };
    hosts::Report report;
    if (command == u"--register-browsers")
        report = hosts::registerHost(user, host);
    else if (command == u"--unregister-browsers")
        report = hosts::unregisterHost(user);
    else if (command == u"--check-browsers")
        report = hosts::checkHost(user);
    else
        return std::nullopt;
    for (const QString& line : report.lines)
        std::printf("%s\n", line.toLocal8Bit().constData());
    return report.ok ? 0 : 1;
}

} // namespace

int main(int argc, char** argv)
{
    if (const std::optional<int> status = browserCommand(argc, argv))
        return *status;
    // The face is flat shapes and text: Qt Quick's software renderer draws it crisply at every
    // scale, starts faster and holds less than half the memory of a GPU context. A user's
    // own choice of renderer still wins.
    if (qEnvironmentVariableIsEmpty("QT_QUICK_BACKEND"))
        QQuickWindow::setGraphicsApi(QSGRendererInterface::Software);
    QApplication app(argc, argv);
    QCoreApplication::setApplicationName(QStringLiteral("tarvik"));
    QCoreApplication::setApplicationVersion(QStringLiteral(TARVIK_VERSION));
    QGuiApplication::setDesktopFileName(QStringLiteral(TARVIK_DESKTOP_ID));
    // Hidden in the tray the window is still the program; only the shutdown ends it.
    QApplication::setQuitOnLastWindowClosed(false);

    // A logout or a kill ends the program as its close button does: the agent is told to
    // exit and a transfer under way leaves no partial file behind. Caught from the start;
    // the shutdown runs once the window is there.
    TerminationSignals termination;
    if (!termination.install())
        qCWarning(lcShell) << "SIGTERM and SIGINT will end the program without its shutdown";

    const QStringList addresses = InstanceChannel::addressesIn(QCoreApplication::arguments().mid(1));
    InstanceChannel channel;
    if (channel.claim(addresses) == InstanceChannel::Role::HandedOver)
        return 0;

    platform::MailboxReceiver txtMonitor;
    if (txtMonitor.listenOnFreshHandle() != platform::MailboxReceiver::ListenResult::Listening)
        qCWarning(lcShell) << "No mailbox for the clipboard agent";
    ClipStarter clip;
    ClipMonitor monitor(clip, txtMonitor);
    MessageBoxPrompt prompt(nullptr, QStringLiteral("Tarvik"));

    frmMain window(frmMain::Desktop {
        QCoreApplication::applicationDirPath(),
        prompt,
        monitor,
        &FolderChooser::choose,
        [](const QUrl& url) { return QDesktopServices::openUrl(url); },
        {},
        ParseFile::defaultPath(),
        &txtMonitor,
        {},
    });
    QString error;
    if (!window.Load(error)) {
        prompt.warn(error.toStdString(), "Tarvik", Prompt::Icon::Critical);
        prompt.waitForAnswers();
        return 1;
    }
    // From now on a box holds up the window only, never the run behind it.
    prompt.setWindow(&window);
    const auto add = [&window](const QStringList& list) { window.addAddresses(list); };
    QObject::connect(
        &channel, &InstanceChannel::addressesArrived, &window, [&window, add](const QStringList& list) {
            if (window.ended())
                return;
            window.show();
            if (window.isMinimized())
                window.showNormal();
            window.raise();
            window.activateWindow();
            add(list);
        });
    BrowserIntake browser(window.commands(), window.list(), window.runner(), {},
        [&window] { return window.runner().anySite(); });
    QObject::connect(&channel, &InstanceChannel::browserItemArrived, &window,
        [&window, &browser](const platform::BrowserItem& item) {
            // The host is answered at once rather than left to wait for an answer that never comes.
            if (window.ended())
                browser.answer(item, QStringLiteral("Tarvik is closing: send it again in a moment"));
            else
                browser.onItem(item);
        });
    QObject::connect(&termination, &TerminationSignals::received, &window, &frmMain::terminate);
    window.show();
    add(addresses);
    return app.exec();
}
