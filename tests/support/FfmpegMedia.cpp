/*
 * Generates short media files from ffmpeg's synthetic sources and inspects files with ffprobe.
 * Both go through one helper that starts the program, waits for it and records a test failure when
 * it cannot deliver, so its callers just return their own empty result.
 */
#include "tests/support/FfmpegMedia.h"

#include <QDir>
#include <QFile>
#include <QProcess>
#include <QStandardPaths>
#include <gtest/gtest.h>

namespace ffmpegmedia {

std::optional<QByteArray> run(const QString& program, const QStringList& arguments, const QString& folder)
{
    const QString path = QStandardPaths::findExecutable(program);
    if (path.isEmpty()) {
        ADD_FAILURE() << program.toStdString()
                      << " is missing: install the ffmpeg package (scripts/install-deps)";
        return std::nullopt;
    }
    QProcess process;
    if (!folder.isEmpty())
        process.setWorkingDirectory(folder);
    process.start(path, arguments);
    // The wait is false both when the program never started and when 60 seconds pass. The exit
    // code means something only after a normal exit, hence the order of the tests.
    if (!process.waitForFinished(60000) || process.exitStatus() != QProcess::NormalExit
        || process.exitCode() != 0) {
        ADD_FAILURE() << program.toStdString() << " failed: " << process.readAllStandardError().toStdString();
        return std::nullopt;
    }
    return process.readAllStandardOutput();
}

std::string make(const QString& folder, const QString& name, double seconds)
{
    const QString path = QDir(folder).filePath(name);
    const QString duration = QString::number(seconds);
    // Without -y, ffmpeg would not simply overwrite a file already at path.
    QStringList arguments { QStringLiteral("-v"), QStringLiteral("error"), QStringLiteral("-y") };
    const bool audioOnly = name.endsWith(QLatin1String(".mp3")) || name.endsWith(QLatin1String(".m4a"));
    if (!audioOnly)
        arguments << QStringLiteral("-f") << QStringLiteral("lavfi") << QStringLiteral("-i")
                  << QStringLiteral("testsrc=size=160x120:rate=10:duration=") + duration;
    arguments << QStringLiteral("-f") << QStringLiteral("lavfi") << QStringLiteral("-i")
              << QStringLiteral("sine=frequency=440:duration=") + duration;
    // Other extensions leave the codecs to ffmpeg's defaults for the container.
    if (name.endsWith(QLatin1String(".webm")))
        arguments << QStringLiteral("-c:v") << QStringLiteral("libvpx") << QStringLiteral("-c:a")
                  << QStringLiteral("libopus");
    arguments << QStringLiteral("-shortest") << path;
    if (!run(QStringLiteral("ffmpeg"), arguments))
        return {};
    QFile file(path);
    if (!file.open(QIODevice::ReadOnly)) {
        ADD_FAILURE() << "ffmpeg made no file " << path.toStdString();
        return {};
    }
    return file.readAll().toStdString();
}

std::optional<Probe> probe(const QString& path)
{
    const auto output = run(QStringLiteral("ffprobe"),
        { QStringLiteral("-v"), QStringLiteral("error"), QStringLiteral("-show_entries"),
            QStringLiteral("stream=codec_type:format=duration"), QStringLiteral("-of"),
            QStringLiteral("default=noprint_wrappers=1"), path });
    if (!output)
        return std::nullopt;
    Probe result;
    // A clip with both streams gives lines such as codec_type=video, codec_type=audio and
    // duration=1.000000, which become 1, 1 and 1.0. mid(9) skips the nine characters of
    // "duration="; a value that is not a number gives 0, and the empty piece after the last
    // newline matches nothing.
    for (const QByteArray& line : output->split('\n')) {
        if (line == "codec_type=video")
            ++result.videoStreams;
        else if (line == "codec_type=audio")
            ++result.audioStreams;
        else if (line.startsWith("duration="))
            result.seconds = line.mid(9).toDouble();
    }
    return result;
}

} // namespace ffmpegmedia
