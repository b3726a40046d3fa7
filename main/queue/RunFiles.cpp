/*
 * Tracks which item, known by its address, owns each local path, and finds names that clash with
 * no other item's files. Paths under way and finished paths sit in two maps; release clears only
 * the first, so finished paths stay for this object's life. Finding a free name reserves nothing:
 * until take is called, another item can be given the same one.
 */
#include "queue/RunFiles.h"

#include "queue/DownloadList.h"
#include "queue/FileNameRule.h"
#include "streams/StreamDownload.h"

#include <QFileInfo>
#include <algorithm>
#include <utility>

RunFiles::RunFiles(const DownloadList& list, LocalPath localPath)
    : m_list(list)
    , m_localPath(std::move(localPath))
{
}

std::vector<std::string> RunFiles::filesWrittenUnder(const std::string& name, bool stream) const
{
    if (stream)
        return StreamDownload::filesFor(m_localPath(name));
    return { m_localPath(name) };
}

std::string RunFiles::nameFreeOfOtherItems(
    const std::string& name, const std::string& address, bool stream) const
{
    const auto taken = [&](const std::string& candidate) {
        return std::ranges::any_of(filesWrittenUnder(candidate, stream),
            [&](const std::string& file) { return fileOfAnotherItem(file, address); });
    };
    std::string candidate = name;
    // The number goes onto the original name each time, not onto the last candidate, so suffixes
    // never pile up.
    for (int number = 2; taken(candidate); ++number)
        candidate = filenamerule::numberedName(name, number);
    return candidate;
}

void RunFiles::take(const std::string& name, const std::string& address, bool stream)
{
    // A path already under way passes to the new address, and a later release of the former
    // address leaves it alone.
    for (std::string& file : filesWrittenUnder(name, stream))
        m_underWay.insert_or_assign(std::move(file), address);
}

void RunFiles::release(const std::string& address)
{
    std::erase_if(m_underWay, [&address](const auto& taken) { return taken.second == address; });
}

void RunFiles::finished(const std::string& path, const std::string& address)
{
    m_finished.insert_or_assign(path, address);
}

bool RunFiles::fileOfAnotherItem(const std::string& path, const std::string& address) const
{
    // The maps come before the look at the disk, because a file under way may not exist there yet.
    for (const auto* files : { &m_finished, &m_underWay }) {
        const auto found = files->find(path);
        if (found != files->end() && found->second != address)
            return true;
    }
    // A listed item's file is only in the way where a file is there at all; one look at the
    // folder spares a walk over a long list for every new name.
    if (!QFileInfo::exists(QString::fromStdString(path)))
        return false;
    for (int position = 0; position < m_list.count(); ++position) {
        const DownloadItem& listed = m_list.at(position);
        if (listed.state.opensFile() && listed.Video_URL != address && m_localPath(listed.FileName) == path)
            return true;
    }
    // An existing file that no other item accounts for leaves the name free.
    return false;
}
