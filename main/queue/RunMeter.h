#pragma once

// Measures a run for its screen: how fast the current file comes and how long
// its rest will take, when the progress is due again (twice a second at most),
// and what the run completed and failed.

#include "queue/RunProgress.h"

#include <QElapsedTimer>
#include <cstdint>

class RunMeter {
public:
    static constexpr int ShownEveryMs = 500;

    // The speed and time left of a transfer that received bytesReceived in elapsedMs and has
    // bytesDone of total (total -1 when unknown); the fields stay -1 while they cannot be told.
    static void measure(RunProgress& progress, std::int64_t bytesReceived, std::int64_t bytesDone,
        std::int64_t total, std::int64_t elapsedMs);

    void startRun() { m_summary = {}; }
    // An item begins: no transfer is timed until its transfer begins.
    void startItem() { m_transfer.invalidate(); }
    void startTransfer()
    {
        m_transfer.start();
        m_sinceShown.start();
    }
    // Whether a transfer's progress is due to be shown again.
    bool progressDue() const { return m_sinceShown.isValid() && m_sinceShown.elapsed() >= ShownEveryMs; }
    // The progress at item of items, measured when a transfer is timed; from now on not due.
    RunProgress progress(
        int item, int items, std::int64_t bytesReceived, std::int64_t bytesDone, std::int64_t total);

    void countEnded(bool complete) { ++(complete ? m_summary.complete : m_summary.failed); }
    RunSummary summary(bool cancelled) const
    {
        RunSummary summary = m_summary;
        summary.cancelled = cancelled;
        return summary;
    }

private:
    QElapsedTimer m_transfer;
    QElapsedTimer m_sinceShown;
    RunSummary m_summary;
};
