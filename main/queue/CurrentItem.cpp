#include "queue/CurrentItem.h"

#include "queue/DownloadList.h"

#include <utility>

CurrentItem::CurrentItem(DownloadList& list)
    : m_list(list)
{
}

void CurrentItem::follow(int position)
{
    m_id = m_list.idAt(position);
    m_position = position;
    m_gone = false;
}

void CurrentItem::stop()
{
    m_id = ItemId::None;
}

int CurrentItem::locate(bool* moved)
{
    if (moved)
        *moved = false;
    if (m_id == ItemId::None || m_gone)
        return -1;
    const int position = m_list.rowOf(m_id);
    if (moved)
        *moved = position != m_position;
    if (position < 0) {
        // Removed: the item that now holds its place is where the run goes on.
        m_gone = true;
        return -1;
    }
    m_position = position;
    return position;
}

const DownloadItem* CurrentItem::item()
{
    const int position = locate();
    return position < 0 ? nullptr : &m_list.at(position);
}

void CurrentItem::setStatus(const std::string& status)
{
    if (const int position = locate(); position >= 0)
        m_list.setStatus(position, status);
}

void CurrentItem::setFileName(std::string fileName)
{
    if (!m_gone)
        m_list.setFileName(m_id, std::move(fileName));
}

void CurrentItem::setFileSize(std::string fileSize)
{
    if (!m_gone)
        m_list.setFileSize(m_id, std::move(fileSize));
}

int CurrentItem::positionAfter() const
{
    // An item removed together with others before it leaves no trace of where it
    // stood, so the walk starts again from the top, passing over finished items.
    return m_gone ? 0 : m_position + 1;
}
