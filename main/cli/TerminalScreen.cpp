#include "cli/TerminalScreen.h"

#include "cli/PrintableText.h"
#include "format/FormatSize.h"
#include "queue/DownloadList.h"
#include "queue/ItemState.h"
#include "queue/ItemTexts.h"
#include "queue/ProgressTexts.h"
#include "transfer/Download.h"

#include <QList>
#include <QString>
#include <algorithm>
#include <cmath>
#include <cwchar>
#include <string_view>
#include <sys/ioctl.h>
#include <utility>

namespace {

constexpr qint64 RedrawIntervalMs = 100;
constexpr int BarWidth = 24;
const std::string Transferring = "Downloading";

// The columns of the terminal that out shows, 0 when it is none or cannot tell.
int terminalColumns(std::FILE* out)
{
    winsize size = {};
    if (::ioctl(fileno(out), TIOCGWINSZ, &size) != 0)
        return 0;
    return size.ws_col;
}

// The start of text that takes at most columns columns. A character whose width
// the locale does not know counts as two, so that the cut errs on the short side.
std::string cutToColumns(const std::string& text, int columns)
{
    const QList<uint> characters = QString::fromStdString(text).toUcs4();
    int used = 0;
    qsizetype kept = 0;
    for (const uint character : characters) {
        const int width = character < 0x80 ? 1 : ::wcwidth(static_cast<wchar_t>(character));
        used += width < 0 ? 2 : width;
        if (used > columns)
            break;
        ++kept;
    }
    if (kept == characters.size())
        return text;
    return QString::fromUcs4(reinterpret_cast<const char32_t*>(characters.constData()), kept).toStdString();
}

} // namespace

TerminalScreen::TerminalScreen(DownloadList& list, const Download& download, std::FILE* out, bool live)
    : m_list(list)
    , m_download(download)
    , m_out(out)
    , m_live(live)
{
}

TerminalScreen::~TerminalScreen()
{
    // The list hears of this screen only during a run, which it outlives.
    if (m_running)
        m_list.removeObserver(this);
}

std::string TerminalScreen::phaseOf(const ItemState& state)
{
    switch (state.phase) {
    case ItemPhase::Transferring:
        // Until its first figure the item says "Start Downloading...".
        if (state.sizeUnknown || state.progress >= 0)
            return Transferring;
        break;
    case ItemPhase::Preparing:
        return "Preparing";
    case ItemPhase::Retrying:
        // One line a retry, not one a second; the live line counts down.
        return "Retrying (" + std::to_string(state.retry) + " of " + std::to_string(state.retries) + ")";
    default:
        break;
    }
    return statusTextOf(state);
}

void TerminalScreen::beginRun()
{
    m_reported.clear();
    for (const DownloadItem& item : m_list.items())
        m_reported.push_back(phaseOf(item.state));
    if (!m_running)
        m_list.addObserver(this);
    m_running = true;
}

void TerminalScreen::endRun()
{
    reportPending();
    clearBar();
    if (m_running)
        m_list.removeObserver(this);
    m_running = false;
}

void TerminalScreen::itemsInserted(int first, int last)
{
    reportPending();
    m_reported.insert(m_reported.begin() + std::min<std::ptrdiff_t>(first, std::ssize(m_reported)),
        static_cast<std::size_t>(last - first) + 1, std::string());
    for (int position = first; position <= last; ++position)
        report(position);
}

void TerminalScreen::itemsRemoved(int first, int last)
{
    const auto begin = std::min<std::ptrdiff_t>(first, std::ssize(m_reported));
    const auto end = std::min<std::ptrdiff_t>(last + 1, std::ssize(m_reported));
    m_reported.erase(m_reported.begin() + begin, m_reported.begin() + end);
}

void TerminalScreen::itemMoved(int from, int to)
{
    if (std::max(from, to) < std::ssize(m_reported))
        std::swap(m_reported[static_cast<std::size_t>(from)], m_reported[static_cast<std::size_t>(to)]);
}

void TerminalScreen::listReset()
{
    m_reported.resize(static_cast<std::size_t>(m_list.count()));
    for (int position = 0; position < m_list.count(); ++position)
        report(position);
}

void TerminalScreen::itemChanged(int position, Field field)
{
    if (field != Field::Status)
        return;
    reportPending();
    const DownloadItem& item = m_list.at(position);
    const bool live = phaseOf(item.state) == Transferring || item.state.phase == ItemPhase::Retrying;
    if (!live) {
        // Said once the item's other fields have followed (its name comes after "Start
        // Downloading..."), at the next change of a status or the end of the run.
        m_pending = { item.id, phaseOf(item.state) };
        return;
    }
    report(position);
    if (!m_live)
        return;
    if (m_severalAtOnce)
        drawRun();
    else if (m_reported[static_cast<std::size_t>(position)] == Transferring)
        drawBar(item);
    else
        drawText(item);
}

void TerminalScreen::showRunProgress(const RunProgress& progress)
{
    m_progress = progress;
    if (!m_live || !m_severalAtOnce)
        return;
    // Between items nothing comes: the line would stand still.
    if (progress.downloading == 0)
        clearBar();
    else
        m_sinceDraw.invalidate();
    drawRun();
}

void TerminalScreen::reportPending()
{
    const Pending pending = std::exchange(m_pending, {});
    if (const int position = m_list.rowOf(pending.id); pending.id != ItemId::None && position >= 0)
        report(position, pending.phase);
}

void TerminalScreen::report(int position)
{
    report(position, phaseOf(m_list.at(position).state));
}

void TerminalScreen::report(int position, const std::string& phase)
{
    const auto index = static_cast<std::size_t>(position);
    if (index >= m_reported.size())
        m_reported.resize(index + 1);
    if (phase == m_reported[index])
        return;
    m_reported[index] = phase;
    printLine(position, phase);
    if (phase == Transferring) {
        m_sinceStart.start();
        m_sinceDraw.invalidate();
    }
}

void TerminalScreen::printLine(int position, const std::string& phase)
{
    clearBar();
    const DownloadItem& item = m_list.at(position);
    const bool named = item.FileName != itemtexts::AutoDetect && item.FileName != itemtexts::Error;
    std::string line = "[" + std::to_string(item.ID) + "/" + std::to_string(m_list.count()) + "] " + phase;
    if (phase == Transferring)
        line += " " + item.FileName + " (" + item.FileSize + ")";
    else if (phase == itemtexts::Complete)
        line += " " + item.FileName;
    else if (named)
        line += " " + item.FileName + " " + item.Video_URL;
    else
        line += " " + item.Video_URL;
    std::fprintf(m_out, "%s\n", printableText(line, '?').c_str());
    std::fflush(m_out);
}

bool TerminalScreen::redrawDue()
{
    if (m_barShown && m_sinceDraw.isValid() && m_sinceDraw.elapsed() < RedrawIntervalMs)
        return false;
    m_sinceDraw.start();
    return true;
}

void TerminalScreen::drawRun()
{
    if (m_progress.downloading == 0 || !redrawDue())
        return;
    const std::string line = progresstexts::runProgress(m_progress);
    const int columns = terminalColumns(m_out) - 1;
    std::fprintf(m_out, "\r\033[K%s", (columns > 0 ? cutToColumns(line, columns) : line).c_str());
    std::fflush(m_out);
    m_barShown = true;
}

void TerminalScreen::drawBar(const DownloadItem& item)
{
    if (!redrawDue())
        return;

    // The run's figures of this item where it has them (a stream's pieces come beside the
    // transfer component); the component's own before.
    const bool ofItem = m_progress.item == item.ID;
    const double known = ofItem && m_progress.bytesTotal > 0 ? static_cast<double>(m_progress.bytesTotal)
                                                             : m_download.FileSize();
    const double total = known > 0 && item.FileSize != "0" ? known : -1;
    // The transfer's own count: the bytes go into a temporary file, not into LocalFile.
    double done = static_cast<double>(
        ofItem && m_progress.bytesDone >= 0 ? m_progress.bytesDone : m_download.bytesReceived());
    int percent = -1;
    if (item.state.showsBar()) {
        if (total > 0) {
            percent = item.state.percent();
            done = std::max(done, percent / 100.0 * total);
        } else {
            done = static_cast<double>(item.state.progress);
        }
    }
    const double seconds = std::max(0.001, static_cast<double>(m_sinceStart.elapsed()) / 1000.0);
    // Bytes a part held before this run did not come in this run.
    const double speed = ofItem && m_progress.bytesPerSecond >= 0
        ? static_cast<double>(m_progress.bytesPerSecond)
        : static_cast<double>(m_download.bytesThisRun()) / seconds;

    const std::string head = "[" + std::to_string(item.ID) + "/" + std::to_string(m_list.count()) + "] ";
    std::string name = printableText(item.FileName, '?');
    std::string graph;
    std::string figures;
    if (percent >= 0) {
        const int filled = percent * BarWidth / 100;
        graph = " [" + std::string(static_cast<std::size_t>(filled), '=')
            + std::string(static_cast<std::size_t>(BarWidth - filled), ' ') + "]";
        figures += " " + std::to_string(percent) + "%";
    }
    figures += " " + FormatSize(static_cast<float>(done));
    if (total > 0)
        figures += " of " + FormatSize(static_cast<float>(total));
    figures += " " + FormatSize(static_cast<float>(speed)) + "/s";
    if (total > 0 && speed > 0)
        figures += " " + progresstexts::duration(static_cast<qint64>(std::ceil((total - done) / speed)))
            + " left";

    std::string line = head + name + graph + figures;
    // A bar wider than the terminal would wrap, and each redraw would clear only
    // its last row. The name and the graph give way first, so that the figures
    // stay in sight. The last column stays free: writing into it makes some
    // terminals wrap.
    if (const int columns = terminalColumns(m_out) - 1; columns > 0) {
        constexpr int ShortestName = 8;
        if (static_cast<int>(head.size() + graph.size() + figures.size()) + ShortestName > columns)
            graph.clear();
        const int room = columns - static_cast<int>(head.size() + graph.size() + figures.size());
        if (room > 3 && cutToColumns(name, room) != name)
            name = cutToColumns(name, room - 3) + "...";
        line = cutToColumns(head + name + graph + figures, columns);
    }
    std::fprintf(m_out, "\r\033[K%s", line.c_str());
    std::fflush(m_out);
    m_barShown = true;
}

void TerminalScreen::drawText(const DownloadItem& item)
{
    const std::string line = "[" + std::to_string(item.ID) + "/" + std::to_string(m_list.count()) + "] "
        + item.statusText() + " " + item.FileName;
    const int columns = terminalColumns(m_out) - 1;
    const std::string shown = printableText(line, '?');
    std::fprintf(m_out, "\r\033[K%s", (columns > 0 ? cutToColumns(shown, columns) : shown).c_str());
    std::fflush(m_out);
    m_barShown = true;
}

void TerminalScreen::clearBar()
{
    if (!m_barShown)
        return;
    std::fprintf(m_out, "\r\033[K");
    m_barShown = false;
}

void TerminalScreen::showRunState(RunState)
{
    // The lines of the items say what the run does.
}

void TerminalScreen::showStartRefused()
{
    // The warning that follows says why.
}

void TerminalScreen::warn(const std::string& text, const std::string& title, Icon)
{
    // A status still held back came first.
    reportPending();
    clearBar();
    if (title.empty())
        std::fprintf(m_out, "tarvik-get: %s\n", text.c_str());
    else
        std::fprintf(m_out, "tarvik-get: %s: %s\n", title.c_str(), text.c_str());
    std::fflush(m_out);
}

void TerminalScreen::ask(const std::string&, Answered answered)
{
    // Only a signal asks, and the signal is the user's answer already; no run waits meanwhile.
    if (answered)
        answered(true);
}

void TerminalScreen::explainFailure(ItemId id, const std::string& reason)
{
    // The status the item failed in comes before its reason.
    reportPending();
    clearBar();
    std::string line = "tarvik-get: ";
    if (const int row = m_list.rowOf(id); row >= 0)
        line += "[" + std::to_string(row + 1) + "/" + std::to_string(m_list.count()) + "] ";
    // The reason may quote what a server sent.
    std::fprintf(m_out, "%s\n", printableText(line + reason, '?').c_str());
    std::fflush(m_out);
}
