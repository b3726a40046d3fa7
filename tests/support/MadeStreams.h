#pragma once

// Streams made by ffmpeg at test time from a few seconds of test picture and
// tone, served file by file from the loopback server.

#include "tests/support/LoopbackServer.h"

#include <QString>
#include <QStringList>
#include <optional>
#include <string>

namespace madestreams {

// Seconds of the source.
inline constexpr double sourceSeconds = 6.0;

// Runs ffmpeg on the source with outputArgs (the muxer and its options, paths relative to
// folder, inside which it runs); false, with a test failure, when it fails or is missing.
bool make(const QString& folder, const QStringList& outputArgs, double seconds = sourceSeconds,
    const QStringList& sourceArgs = {});
// The strong ETag the files are served with: a digest of their bytes.
std::string etagOf(const std::string& body);
// Serves every file of folder at prefix + "/" + its name, ranges answered, each answer at
// most bytesPerSecond fast (0: as fast as it goes).
void serve(
    LoopbackServer& server, const QString& folder, const std::string& prefix, std::size_t bytesPerSecond = 0);
// The body bytes of every file of folder together (the stream's own bytes).
qint64 bytesOf(const QString& folder, const QStringList& suffixes);

} // namespace madestreams
