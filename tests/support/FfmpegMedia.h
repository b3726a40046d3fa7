#pragma once

// Real media for tests, made by ffmpeg at test time, and what ffprobe reads in
// a file. A machine without ffmpeg fails the test that asks, with the package
// to install; it never passes unseen.

#include <QByteArray>
#include <QString>
#include <QStringList>
#include <optional>
#include <string>

namespace ffmpegmedia {

// A file of about seconds of test picture (and a tone) in the container that the
// extension of name chooses (".mp4", ".webm", ".mkv", ".mp3"), made in folder; its bytes.
// Empty, with a test failure, when ffmpeg is missing or fails.
std::string make(const QString& folder, const QString& name, double seconds = 1.0);

struct Probe {
    // The number of video and audio streams ffprobe finds, and the duration it reads.
    int videoStreams = 0;
    int audioStreams = 0;
    double seconds = 0;
};
// What ffprobe reads in the file at path; nullopt, with a test failure, when it reads nothing.
std::optional<Probe> probe(const QString& path);

// Runs program (ffmpeg, ffprobe) with arguments, in folder when one is given; its standard
// output, or nullopt with a test failure when it is missing or fails.
std::optional<QByteArray> run(
    const QString& program, const QStringList& arguments, const QString& folder = {});

} // namespace ffmpegmedia
