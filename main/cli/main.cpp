// tarvik-get: downloads the videos of video page addresses from a terminal.

#include "cli/CommandLine.h"
#include "cli/TarvikGet.h"
#include "resolve/ParseFile.h"
#include "settings/AnySiteSetting.h"
#include "settings/CRegister.h"
#include "settings/ConnectionsSetting.h"
#include "settings/DownloadFolderSetting.h"
#include "settings/ProxySetting.h"
#include "settings/QualitySetting.h"
#include "settings/SpeedLimitSetting.h"
#include "transfer/http/ProxyChoice.h"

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

    TarvikGet get(parseFile, outputOpen ? stdout : nullptr, stderr, ::isatty(STDERR_FILENO) == 1);
    get.setAnySite(line.anySite || anysitesetting::load(CRegister()));
    get.setUserAgent(anysitesetting::loadUserAgent(CRegister()));
    const std::string proxyText = line.proxy.value_or(proxysetting::load(CRegister()).toStdString());
    if (const auto proxy = ProxyChoice::parse(proxyText))
        get.setProxy(*proxy);
    else
        std::fprintf(stderr, "tarvik-get: the Proxy setting is no proxy's address; connecting directly\n");
    if (line.action == CommandLine::Action::Explain)
        return get.explain(line.addresses.front(), line.pageFile);
    if (line.action == CommandLine::Action::Resolve)
        return get.resolve(line.addresses.front());
    std::string folder = line.folder;
    if (folder.empty())
        folder = downloadfolder::resolve(downloadfolder::load(CRegister())).toStdString();
    // A setting stored empty would put the videos at the root of the file system.
    if (folder.empty())
        folder = downloadfolder::defaultFolder().toStdString();
    get.setConnectionLimit(line.connections > 0 ? line.connections : connectionssetting::load(CRegister()));
    get.setStreamHeightLimit(qualitysetting::load(CRegister()));
    get.setSpeedLimit(line.limitRate >= 0 ? line.limitRate : speedlimitsetting::load(CRegister()));
    return get.download(line, folder);
}
