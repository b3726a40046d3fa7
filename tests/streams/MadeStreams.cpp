/*
 * Makes synthetic streams with ffmpeg, publishes the resulting files through a LoopbackServer and
 * measures files with ffprobe. Both tools go through one helper that reports failure as text, so
 * an empty string means success. Files must be made before they are served, because their bytes
 * are read when the routes are set up.
 */
#include "tests/streams/MadeStreams.h"

#include "tests/support/TestFiles.h"

#include <QDir>
#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QProcess>

namespace {

// Gives the tool 10 seconds to start and 120 to finish. The output is filled on success alone;
// after a failure the caller's array is untouched and the returned text carries the tool's
// standard error.
QString run(const QString& program, const QStringList& arguments, const QString& folder, QByteArray* output)
{
    QProcess process;
    process.setWorkingDirectory(folder);
    process.start(program, arguments);
    if (!process.waitForStarted(10000))
        return program + QStringLiteral(" is missing: install the Debian package ffmpeg (scripts/install-deps)");
    // The exit status is tested before the code, since the code means nothing after a crash.
    if (!process.waitForFinished(120000) || process.exitStatus() != QProcess::NormalExit || process.exitCode() != 0)
        return program + QStringLiteral(" failed: ") + QString::fromLocal8Bit(process.readAllStandardError());
    if (output)
        *output = process.readAllStandardOutput();
    return {};
}

} // namespace

// The picture is input 0 and the tone input 1, which is what maps such as "0:v" and "1:a" in the
// output arguments refer to. Relative output names land in the folder, as ffmpeg runs there.
QString madestreams::make(const QString& folder, const QStringList& outputArgs, double seconds, const QStringList& sourceArgs)
{
    QDir().mkpath(folder);
    const QString length = QString::number(seconds);
    QStringList arguments { QStringLiteral("-v"), QStringLiteral("error"), QStringLiteral("-y"),
        QStringLiteral("-f"), QStringLiteral("lavfi"), QStringLiteral("-i"),
        QStringLiteral("testsrc=size=320x180:rate=25:duration=") + length,
        QStringLiteral("-f"), QStringLiteral("lavfi"), QStringLiteral("-i"),
        QStringLiteral("sine=frequency=440:sample_rate=48000:duration=") + length };
    // A key frame every 25 frames at 25 frames a second, with none added at scene cuts, lets a
    // segmenter cut at whole seconds. Given source arguments replace all of these, codecs
    // included.
    if (sourceArgs.isEmpty())
        arguments << QStringLiteral("-c:v") << QStringLiteral("libx264") << QStringLiteral("-preset")
                  << QStringLiteral("ultrafast") << QStringLiteral("-g") << QStringLiteral("25")
                  << QStringLiteral("-sc_threshold") << QStringLiteral("0") << QStringLiteral("-c:a")
                  << QStringLiteral("aac") << QStringLiteral("-b:a") << QStringLiteral("64k");
    else
        arguments << sourceArgs;
    arguments << outputArgs;
    return run(QStringLiteral("ffmpeg"), arguments, folder, nullptr);
}

// Takes the folder's own files, not those in subfolders: "master.m3u8" under the prefix "/s"
// answers at "/s/master.m3u8". Playlists and media get the same content type.
void madestreams::serve(LoopbackServer& server, const QString& folder, const std::string& prefix, std::size_t bytesPerSecond)
{
    for (const QString& name : QDir(folder).entryList(QDir::Files)) {
        const std::optional<std::string> body = readFile(QDir(folder).filePath(name));
        if (!body)
            continue;
        ScriptedResponse answer = ScriptedResponse::status("HTTP/1.1 200 OK", *body,
            { "Content-Type: application/octet-stream", "Accept-Ranges: bytes" });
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
                // A file that matches several suffixes is counted once.
                break;
            }
        }
    }
    return total;
}

madestreams::Probe madestreams::probe(const QString& file)
{
    Probe probe;
    QByteArray output;
    probe.error = run(QStringLiteral("ffprobe"),
        { QStringLiteral("-v"), QStringLiteral("error"), QStringLiteral("-show_entries"),
            QStringLiteral("stream=codec_type:format=duration,format_name"), QStringLiteral("-of"), QStringLiteral("json"), file },
        QDir::currentPath(), &output);
    if (!probe.error.isEmpty())
        return probe;
    const QJsonObject root = QJsonDocument::fromJson(output).object();
    for (const QJsonValue& stream : root.value(QStringLiteral("streams")).toArray()) {
        const QString type = stream.toObject().value(QStringLiteral("codec_type")).toString();
        // Each comparison adds 1 or 0, so a stream of another type counts in neither.
        probe.video += type == QLatin1String("video");
        probe.audio += type == QLatin1String("audio");
    }
    const QJsonObject format = root.value(QStringLiteral("format")).toObject();
    // ffprobe writes the duration as a JSON string, so it is read as text first; a missing one
    // gives 0.
    probe.duration = format.value(QStringLiteral("duration")).toString().toDouble();
    probe.container = format.value(QStringLiteral("format_name")).toString();
    return probe;
}
