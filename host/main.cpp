// tarvik-host: the browsers' native messaging host. A browser starts it for each
// message of Tarvik's extension; it reads the one message, checks it, hands the
// video to Tarvik's window (starting the window when none runs) and answers what
// the window did:
//
//   {"ok": true, "answer": "Added"}          or  {"ok": false, "answer": "why not"}
//
//   tarvik-host --version   says who it is, for tarvik --check-browsers.
//   tarvik-host --manifest chromium|firefox PATH
//                           prints the manifest that registers the host at PATH, for the package.

#include "host/BrowserCaller.h"
#include "host/NativeMessage.h"
#include "host/WindowHandover.h"
#include "platform/BrowserHosts.h"
#include "platform/BrowserItem.h"

#include <QCoreApplication>
#include <QDir>
#include <QJsonDocument>
#include <QJsonObject>
#include <cstdio>
#include <unistd.h>

namespace {

int answer(bool ok, const QString& text)
{
    const QJsonObject object { { QStringLiteral("ok"), ok }, { QStringLiteral("answer"), text } };
    nativemessage::writeMessage(STDOUT_FILENO, QJsonDocument(object).toJson(QJsonDocument::Compact));
    return ok ? 0 : 1;
}

} // namespace

int main(int argc, char** argv)
{
    QCoreApplication app(argc, argv);
    const QStringList arguments = QCoreApplication::arguments().mid(1);
    if (arguments == QStringList { QStringLiteral("--version") }) {
        std::printf("%s %s\n", platform::browserhosts::HostProgram, TARVIK_VERSION);
        return 0;
    }
    if (arguments.size() == 3 && arguments.at(0) == u"--manifest"
        && (arguments.at(1) == u"chromium" || arguments.at(1) == u"firefox")) {
        const auto family = arguments.at(1) == u"chromium" ? platform::browserhosts::Family::Chromium
                                                           : platform::browserhosts::Family::Firefox;
        const QByteArray manifest = platform::browserhosts::manifest(family, arguments.at(2));
        std::fwrite(manifest.constData(), 1, static_cast<std::size_t>(manifest.size()), stdout);
        return 0;
    }

    QString why;
    const nativemessage::Received received = nativemessage::readMessage(STDIN_FILENO);
    if (!browsercaller::isOurExtension(arguments, &why))
        return answer(false, why);
    switch (received.kind) {
    case nativemessage::Received::Kind::End:
        return 0;
    case nativemessage::Received::Kind::Refused:
        return answer(false, received.why);
    case nativemessage::Received::Kind::Message:
        break;
    }
    const std::optional<platform::BrowserItem> item = platform::browseritem::read(received.json, false, &why);
    if (!item)
        return answer(false, why);

    WindowHandover handover(
        { {}, QDir(QCoreApplication::applicationDirPath()).filePath(QStringLiteral("tarvik")) });
    const WindowHandover::Result result = handover.hand(*item);
    return answer(result.ok, result.text);
}
