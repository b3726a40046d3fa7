/*
 * Runs one command of the terminal program and turns its outcome into an exit status. Results go
 * to m_table and complaints to m_messages, so that the output can be piped on its own. configure
 * comes first, then one of download, resolve or explain, which share the queue's resolver and
 * download component. A signal is recorded in m_signalNumber by onSignal, and each command tests
 * it after its output, so that an interrupted command still prints what it has.
 */
#include "cli/TarvikGet.h"

#include "cli/BatchFile.h"
#include "cli/Explainer.h"
#include "cli/PrintableText.h"
#include "queue/ItemTexts.h"
#include "queue/QueueConfig.h"
#include "settings/DownloadFolderSetting.h"
#include "transfer/Download.h"
#include "transfer/files/FileDigest.h"

#include <QFile>
#include <cerrno>
#include <cstring>
#include <exception>
#include <optional>

// The queue calls the factory for its screen; m_screen keeps ownership while the queue gets a
// reference. The signal is connected before the handlers are installed, so that none arrives
// without a receiver.
TarvikGet::TarvikGet(std::string parseFilePath, std::FILE* table, std::FILE* messages, bool live)
    : m_table(table)
    , m_messages(messages)
    , m_queue(std::move(parseFilePath),
          [this, messages, live](DownloadList& list, Download& download) -> QueueScreen& {
              m_screen = std::make_unique<TerminalScreen>(list, download, messages, live);
              return *m_screen;
          })
{
    connect(&m_signals, &TerminationSignals::received, this, &TarvikGet::onSignal);
    m_signals.install();
}

void TarvikGet::configure(const QueueConfig& config)
{
    m_userAgent = config.userAgent;
    m_folder = config.folder;
    m_queue.configure(config);
    m_screen->setSeveralAtOnce(config.simultaneous > 1);
}

void TarvikGet::onSignal(int signalNumber)
{
    // Only the first signal acts. ToggleDownloading is a switch, so a second call could undo the
    // first, and the exit status keeps the first number.
    if (m_signalNumber != 0)
        return;
    m_signalNumber = signalNumber;
    // A signal is the user's confirmed cancel; without a run it stops a page fetch.
    if (m_queue.runner().runState() == RunState::Running)
        m_queue.runner().ToggleDownloading();
    else
        m_queue.download().CancelDownload();
}

bool TarvikGet::add(const std::string& address)
{
    // Tested before the limit: a repeated address is already in the list, so it must not count as
    // left out when the list is full.
    if (m_given.contains(address))
        return true;
    if (m_queue.list().count() >= DownloadList::MaxItems)
        return false;
    m_given.insert(address);
    m_queue.commands().AddUrlToList(address);
    return true;
}

int TarvikGet::download(const CommandLine& line)
{
    m_sha256 = line.sha256;
    for (const std::string& address : line.addresses)
        m_leftOut += add(address) ? 0 : 1;
    for (const std::string& file : line.batchFiles) {
        // The descriptor lets a pending signal break off the reading of a batch file.
        const batchfile::Batch batch = batchfile::read(file, TerminationSignals::pendingDescriptor());
        if (batch.outcome == batchfile::Batch::Outcome::Interrupted) {
            // Delivered here so that onSignal can record the number before it is tested ahead of
            // the run; the remaining batch files are not read.
            m_signals.deliverPending();
            break;
        }
        if (batch.outcome == batchfile::Batch::Outcome::Unreadable) {
            std::fprintf(m_messages, "tarvik-get: cannot read the batch file %s\n", file.c_str());
            // Leaves before the run starts, so nothing is downloaded, not even the addresses
            // already added.
            return 2;
        }
        for (const std::string& address : batch.addresses)
            m_leftOut += add(address) ? 0 : 1;
    }
    if (m_leftOut > 0)
        std::fprintf(m_messages, "tarvik-get: %d address%s left out: the list holds at most %d\n", m_leftOut,
            m_leftOut == 1 ? "" : "es", DownloadList::MaxItems);

    // Said before the run, which would only fail item by item.
    if (m_folder && !m_folder->make())
        std::fprintf(
            m_messages, "tarvik-get: cannot create the folder %s\n", m_folder->path().toStdString().c_str());

    // The screen must be observing before the run starts, and endRun prints a status still held
    // back, so that it precedes the table.
    m_screen->beginRun();
    if (m_signalNumber == 0)
        m_queue.runner().ToggleDownloading();
    m_screen->endRun();
    const bool printed = printTable();

    // The signal outranks the other outcomes, by the shell's convention: signal 2 gives 130.
    // Otherwise 0 needs a written table, no address left out, a list that is not empty, and every
    // item Complete.
    if (m_signalNumber != 0)
        return 128 + m_signalNumber;
    if (!printed || m_leftOut > 0 || m_queue.list().IsListEmpty())
        return 1;
    for (const DownloadItem& item : m_queue.list().items()) {
        if (item.state.phase != ItemPhase::Complete)
            return 1;
    }
    return 0;
}

int TarvikGet::resolve(std::string address)
{
    std::string link;
    try {
        link = m_queue.resolver().GetDownloadLink(address);
    } catch (const std::exception& error) {
        std::fprintf(m_messages, "tarvik-get: %s\n", error.what());
        return 1;
    }
    // A null m_table skips the print, and tableWritten then reports the closed output.
    const bool printed = tableWritten(m_table && std::fprintf(m_table, "%s\n", link.c_str()) >= 0);
    if (m_signalNumber != 0)
        return 128 + m_signalNumber;
    // The texts "-1", "-2" and "0" are results without a link: they are printed like a link, but
    // the status is 1. The conditional covers the whole chain of tests before it.
    return !printed || link == "-1" || link == "-2" || link == "0" ? 1 : 0;
}

int TarvikGet::explain(const std::string& address, const std::string& pageFile)
{
    // Stays unset only when no file was named. An empty file still gives a page, of 0 bytes, so
    // nothing is fetched in its place.
    std::optional<std::string> page;
    if (!pageFile.empty()) {
        QFile file(QString::fromStdString(pageFile));
        if (!file.open(QIODevice::ReadOnly)) {
            std::fprintf(m_messages, "tarvik-get: cannot read the page %s: %s\n", pageFile.c_str(),
                file.errorString().toLocal8Bit().constData());
            return 2;
        }
        page = file.readAll().toStdString();
    }
    Explainer explainer(m_queue.resolver(), m_queue.download());
    explainer.setAnySite(m_queue.runner().anySite());
    explainer.setUserAgent(m_userAgent);
    std::string text;
    try {
        text = explainer.explain(address, page);
    } catch (const std::exception& error) {
        std::fprintf(m_messages, "tarvik-get: %s\n", error.what());
        return 1;
    }
    const bool printed = tableWritten(m_table && std::fputs(text.c_str(), m_table) >= 0);
    if (m_signalNumber != 0)
        return 128 + m_signalNumber;
    return printed && explainer.found() ? 0 : 1;
}

namespace {

// A file name comes from the server and may hold a tab or a line break, which
// would shift the columns of the table for whoever reads it, or an escape
// sequence for the terminal that shows it.
std::string field(const std::string& text)
{
    return printableText(text, ' ');
}

} // namespace

bool TarvikGet::printTable()
{
    // The first failed write ends the loop, which also spares the digests of the files that
    // remain.
    bool printed = m_table != nullptr;
    for (const DownloadItem& item : m_queue.list().items()) {
        if (!printed)
            break;
        std::string digest;
        if (m_sha256 && item.state.phase == ItemPhase::Complete) {
            const auto found = digestOfFile(
                m_queue.runner().localPath(item.FileName), QCryptographicHash::Sha256, nullptr);
            digest = "\t" + (found ? found->toHex().toStdString() : std::string("unreadable"));
        } else if (m_sha256) {
            // An item that is not Complete gets an empty last column, so with digests on, every
            // line has six columns.
            digest = "\t";
        }
        printed = std::fprintf(m_table, "%d\t%s\t%s\t%s\t%s%s\n", item.ID, field(item.statusText()).c_str(),
                      field(item.FileName).c_str(), field(item.FileSize).c_str(),
                      field(item.Video_URL).c_str(), digest.c_str())
            >= 0;
    }
    return tableWritten(printed);
}

bool TarvikGet::tableWritten(bool printed) const
{
    // Whoever reads the table must learn that it is incomplete; a write error may
    // show only when the buffer is flushed.
    if (!m_table) {
        std::fprintf(m_messages, "tarvik-get: cannot write the table: standard output is closed\n");
        return false;
    }
    // Cleared so that an old error is not blamed on the table. If the flush succeeds but an
    // earlier print had failed, errno stays 0 and the general "write error" is shown.
    errno = 0;
    if (std::fflush(m_table) != 0 || !printed || std::ferror(m_table)) {
        // Saved at once, because printing the message may change errno.
        const int error = errno;
        std::fprintf(m_messages, "tarvik-get: cannot write the table: %s\n",
            error != 0 ? std::strerror(error) : "write error");
        std::fflush(m_messages);
        return false;
    }
    return true;
}
