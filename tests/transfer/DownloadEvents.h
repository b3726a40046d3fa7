#pragma once

// Records every event of a Download as a line of text, in the order raised,
// so that a test compares the whole story at once.

#include <QObject>
#include <functional>
#include <string>
#include <vector>

class Download;

class DownloadEvents : public QObject {
    Q_OBJECT
public:
    explicit DownloadEvents(Download& download);

    // "progress N", "complete", "error TEXT", "cancelled N".
    const std::vector<std::string>& lines() const { return m_lines; }
    std::vector<qint64> progress() const;

    // Runs inside every progress event, after it was recorded.
    std::function<void(qint64)> onProgress;

private:
    std::vector<std::string> m_lines;
};
