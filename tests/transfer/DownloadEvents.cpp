/*
 * Turns the signals of a Download into one list of text lines, so that their order shows across
 * all kinds, and records each progress value before it runs onProgress, so a callback that cancels
 * leaves its own progress line ahead of the cancellation.
 */
#include "tests/transfer/DownloadEvents.h"

#include "transfer/Download.h"

DownloadEvents::DownloadEvents(Download& download)
{
    connect(&download, &Download::DownloadProgress, this, [this](qint64 value) {
        m_lines.push_back("progress " + std::to_string(value));
        if (onProgress)
            onProgress(value);
    });
    connect(&download, &Download::DownloadComplete, this, [this] { m_lines.emplace_back("complete"); });
    connect(&download, &Download::DownloadError, this,
        [this](const std::string& text) { m_lines.push_back("error " + text); });
    connect(&download, &Download::DownloadCancelled, this,
        [this](qint64 position) { m_lines.push_back("cancelled " + std::to_string(position)); });
}

std::vector<qint64> DownloadEvents::progress() const
{
    std::vector<qint64> values;
    // "progress " has nine characters, so "progress 52" gives 52; lines of other kinds are passed
    // over.
    for (const auto& line : m_lines)
        if (line.starts_with("progress "))
            values.push_back(std::stoll(line.substr(9)));
    return values;
}
