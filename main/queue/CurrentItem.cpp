#include "queue/CurrentItem.h"

#include "queue/DownloadList.h"

#include <utility>

CurrentItem::CurrentItem(DownloadList& list)
    : m_list(list)
{
}

void CurrentItem::follow(int position)
{
    const DownloadItem& item = m_list.at(position);
    m_position = position;
    m_address = item.Video_URL;
    m_status = item.statusText();
    m_following = true;
    m_gone = false;
}

void CurrentItem::stop()
{
    m_following = false;
}

int CurrentItem::locate(bool* moved)
{
    if (moved)
        *moved = false;
    if (!m_following || m_gone)
        return -1;
    const auto isCurrent = [this](const DownloadItem& item) {
        return item.Video_URL == m_address && item.statusText() == m_status;
    };
    if (m_position >= 0 && m_position < m_list.count() && isCurrent(m_list.at(m_position)))
        return m_position;
    if (moved)
        *moved = true;
    for (int position = 0; position < m_list.count(); ++position) {
        if (isCurrent(m_list.at(position))) {
            m_position = position;
            return position;
        }
    }
    // Removed: the item that now holds its place is where the run goes on.
    m_gone = true;
    return -1;
}

const DownloadItem* CurrentItem::item()
{
    const int position = locate();
    return position < 0 ? nullptr : &m_list.at(position);
}

void CurrentItem::setStatus(std::string status)
{
    const int position = locate();
    if (position < 0)
        return;
    m_status = status;
    m_list.setStatus(position, std::move(status));
}

void CurrentItem::setFileName(std::string fileName)
{
    if (const int position = locate(); position >= 0)
        m_list.setFileName(position, std::move(fileName));
}

void CurrentItem::setFileSize(std::string fileSize)
{
    if (const int position = locate(); position >= 0)
        m_list.setFileSize(position, std::move(fileSize));
}

int CurrentItem::positionAfter() const
{
    // An item removed together with others before it leaves no trace of where it
    // stood, so the walk starts again from the top, passing over finished items.
    return m_gone ? 0 : m_position + 1;
}
