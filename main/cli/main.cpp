// tarvik-get: downloads the videos of video page addresses from a terminal.

#include "cli/CommandLine.h"
#include "cli/TarvikGet.h"
#include "queue/QueueConfig.h"
#include "resolve/ParseFile.h"
#include "settings/CRegister.h"
#include "settings/DownloadFolderSetting.h"
#include "transfer/http/SpeedLimit.h"

#include <QCoreApplication>
#include <QDir>
#include <QTemporaryDir>
#include <cerrno>
#include <cstdio>
#include <fcntl.h>
#include <unistd.h>

namespace {

// A descriptor among 0 to 2 that the caller closed would be taken by the next file
// or pipe the program opens, whose bytes would then be mistaken for its input or
// output: each one closed gets /dev/null. True when standard output was open.
bool openClosedStandardDescriptors()
{
    bool outputOpen = true;
    for (int fd = 0; fd <= 2; ++fd) {
        if (::fcntl(fd, F_GETFD) != -1 || errno != EBADF)
            continue;
        if (fd == STDOUT_FILENO)
            outputOpen = false;
        // The lowest free descriptor is the one just found closed.
        const int opened = ::open("/dev/null", fd == STDIN_FILENO ? O_RDONLY : O_WRONLY);
        if (opened != fd) {
            if (opened >= 0)
                ::close(opened);
            ::_exit(125);
        }
    }
    return outputOpen;
}

} // namespace

int main(int argc, char** argv)
{
    const bool outputOpen = openClosedStandardDescriptors();
    QCoreApplication app(argc, argv);
    QCoreApplication::setApplicationName(QStringLiteral("tarvik-get"));
    QCoreApplication::setApplicationVersion(QStringLiteral(TARVIK_VERSION));

    const CommandLine line = CommandLine::parse(QCoreApplication::arguments());
    switch (line.action) {
    case CommandLine::Action::Help:
        std::fputs(line.helpText.c_str(), stdout);
        return 0;
    case CommandLine::Action::Version:
        std::printf("tarvik-get %s\n", TARVIK_VERSION);
        return 0;
    case CommandLine::Action::UsageError:
        std::fprintf(
            stderr, "tarvik-get: %s\nTry 'tarvik-get --help' for more information.\n", line.error.c_str());
        return 2;
    case CommandLine::Action::Download:
    case CommandLine::Action::Resolve:
    case CommandLine::Action::Explain:
        break;
    }

    // Each run keeps its pages to itself, so that runs side by side do not meet.
    const QTemporaryDir pages(QDir::tempPath() + QStringLiteral("/tarvik-get-XXXXXX"));
    const std::string parseFile = pages.isValid()
        ? pages.filePath(QString::fromLatin1(ParseFile::FileName)).toStdString()
        : ParseFile::defaultPath();

    // The settings, and over them this run's options. Like other downloaders, the folder is
    // made with its parents.
    DownloadFolderSetting folder(DownloadFolderSetting::Making::WithParents);
    if (line.folder.empty())
        folder.setWritten(downloadfolder::load(CRegister()));
    else
        folder.setGiven(QString::fromStdString(line.folder));
    QueueConfig config = QueueConfig::fromSettings(CRegister());
    config.folder = &folder;
    config.anySite = line.anySite || config.anySite;
    if (line.proxy) {
        // The command line has checked it.
        config.proxy = ProxyChoice::parse(*line.proxy).value_or(ProxyChoice());
        config.proxySettingRead = true;
    }
    if (!config.proxySettingRead)
        std::fprintf(stderr, "tarvik-get: the Proxy setting is no proxy's address; connecting directly\n");
    if (line.connections > 0)
        config.connections = line.connections;
    if (line.jobs > 0)
        config.simultaneous = line.jobs;
    if (line.limitRate >= 0)
        config.speedLimit->setRate(line.limitRate);
    config.continueParts = line.continueParts;
    // A file replaced goes to the trash unless --replace says.
    config.trashReplaced = !line.replace;

    TarvikGet get(parseFile, outputOpen ? stdout : nullptr, stderr, ::isatty(STDERR_FILENO) == 1);
    get.configure(config);
    if (line.action == CommandLine::Action::Explain)
        return get.explain(line.addresses.front(), line.pageFile);
    if (line.action == CommandLine::Action::Resolve)
        return get.resolve(line.addresses.front());
    return get.download(line);
}
