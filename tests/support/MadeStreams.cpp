/*
 * Makes short test streams with ffmpeg and offers them over a LoopbackServer. make() encodes a
 * generated picture and tone into a folder, and serve() reads the files found there into memory
 * and gives each a route with range support. Files written after serve() has run need another
 * call.
 */
#include "tests/support/MadeStreams.h"

#include "tests/support/FfmpegMedia.h"
#include "tests/support/TestFiles.h"

#include <QCryptographicHash>
#include <QDir>

bool madestreams::make(
    const QString& folder, const QStringList& outputArgs, double seconds, const QStringList& sourceArgs)
{
    QDir().mkpath(folder);
    const QString length = QString::number(seconds);
    QStringList arguments { QStringLiteral("-v"), QStringLiteral("error"), QStringLiteral("-y"),
        QStringLiteral("-f"), QStringLiteral("lavfi"), QStringLiteral("-i"),
        QStringLiteral("testsrc=size=320x180:rate=25:duration=") + length, QStringLiteral("-f"),
        QStringLiteral("lavfi"), QStringLiteral("-i"),
        QStringLiteral("sine=frequency=440:sample_rate=48000:duration=") + length };
    // At 25 frames a second, "-g 25" puts a keyframe at every second, and "-sc_threshold 0" stops
    // scene changes from adding more. Given sourceArgs replace all of these settings.
    if (sourceArgs.isEmpty())
        arguments << QStringLiteral("-c:v") << QStringLiteral("libx264") << QStringLiteral("-preset")
                  << QStringLiteral("ultrafast") << QStringLiteral("-g") << QStringLiteral("25")
                  << QStringLiteral("-sc_threshold") << QStringLiteral("0") << QStringLiteral("-c:a")
                  << QStringLiteral("aac") << QStringLiteral("-b:a") << QStringLiteral("64k");
    else
        arguments << sourceArgs;
    // Must come last: ffmpeg applies options to the output file named after them.
    arguments << outputArgs;
    return ffmpegmedia::run(QStringLiteral("ffmpeg"), arguments, folder).has_value();
}

// Depends on the content alone, so equal bodies share a tag and a changed one gets a new tag. The
// quotes belong to the ETag syntax.
std::string madestreams::etagOf(const std::string& body)
{
    return "\""
        + QCryptographicHash::hash(QByteArray::fromStdString(body), QCryptographicHash::Md5)
              .toHex()
              .toStdString()
        + "\"";
}

void madestreams::serve(
    LoopbackServer& server, const QString& folder, const std::string& prefix, std::size_t bytesPerSecond)
{
    for (const QString& name : QDir(folder).entryList(QDir::Files)) {
        const std::optional<std::string> body = readFile(QDir(folder).filePath(name));
        // A file that cannot be read gets no route and does not stop the others.
        if (!body)
            continue;
        ScriptedResponse answer = ScriptedResponse::status("HTTP/1.1 200 OK", *body,
            { "Content-Type: application/octet-stream", "Accept-Ranges: bytes", "ETag: " + etagOf(*body) });
        answer.servesRanges = true;
        answer.bytesPerSecond = bytesPerSecond;
        server.route("*", prefix + "/" + name.toStdString(), answer);
    }
}

qint64 madestreams::bytesOf(const QString& folder, const QStringList& suffixes)
{
    qint64 total = 0;
    for (const QFileInfo& file : QDir(folder).entryInfoList(QDir::Files)) {
        for (const QString& suffix : suffixes) {
            if (file.fileName().endsWith(suffix)) {
                total += file.size();
                // Counts a file once even if several suffixes fit its name, such as "s" and
                // ".m4s".
                break;
            }
        }
    }
    return total;
}
