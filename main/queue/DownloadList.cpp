#include "queue/DownloadList.h"

#include "queue/ItemTexts.h"

#include <algorithm>
#include <utility>

DownloadList::DownloadList(const DownloadList& other)
    : m_items(other.m_items)
    , m_addressCount(other.m_addressCount)
    , m_sharedAddresses(other.m_sharedAddresses)
    , m_lastId(other.m_lastId)
    , m_rows(other.m_rows)
{
}

DownloadList::~DownloadList()
{
    for (DownloadListObserver* observer : std::exchange(m_observers, {})) {
        observer->m_observed = nullptr;
        observer->listGone();
    }
}

DownloadListObserver::~DownloadListObserver()
{
    if (m_observed)
        m_observed->removeObserver(this);
}

DownloadList& DownloadList::operator=(const DownloadList& other)
{
    if (this == &other)
        return *this;
    tell([](DownloadListObserver& o) { o.listAboutToBeReset(); });
    m_items = other.m_items;
    m_addressCount = other.m_addressCount;
    m_sharedAddresses = other.m_sharedAddresses;
    m_lastId = std::max(m_lastId, other.m_lastId);
    indexRows();
    tell([](DownloadListObserver& o) { o.listReset(); });
    changed();
    return *this;
}

bool DownloadList::AddItem(const std::string& url, const std::string& fileName, const std::string& status,
    const std::string& fileSize)
{
    return AddItem(url, fileName, status.empty() ? ItemState::waiting() : readStatusText(status), fileSize);
}

bool DownloadList::AddItem(
    const std::string& url, const std::string& fileName, const ItemState& state, const std::string& fileSize)
{
    if (contains(url))
        return true;
    if (count() >= MaxItems)
        return false;

    DownloadItem item;
    item.Video_URL = url;
    item.FileName = fileName;
    item.state = state;
    item.FileSize = fileSize.empty() ? std::string(itemtexts::UnknownSize) : fileSize;
    item.id = static_cast<ItemId>(++m_lastId);
    const int position = count();
    tell([position](DownloadListObserver& o) { o.itemsAboutToBeInserted(position, position); });
    append(std::move(item));
    tell([position](DownloadListObserver& o) { o.itemsInserted(position, position); });
    changed();
    return true;
}

bool DownloadList::append(DownloadItem item)
{
    if (contains(item.Video_URL))
        return false;
    item.ID = static_cast<std::int16_t>(count() + 1);
    indexAddress(item.Video_URL);
    m_rows.insert_or_assign(item.id, count());
    m_items.push_back(std::move(item));
    return true;
}

bool DownloadList::SetItem(int id, const std::string& url, const std::string& fileName,
    const std::string& status, const std::string& fileSize)
{
    if (id < 1 || id > count())
        return true;
    const int position = id - 1;
    // An empty text means "leave as it is", so this call cannot blank a field. Each field written
    // notifies the listener separately.
    if (!url.empty())
        setAddress(position, url);
    if (!fileName.empty())
        setFileName(position, fileName);
    if (!status.empty())
        setStatus(position, status);
    if (!fileSize.empty())
        setFileSize(position, fileSize);
    return true;
}

bool DownloadList::RemoveItem(int id)
{
    if (IsListEmpty())
        return false;
    if (m_sharedAddresses == 0) {
        // No two items share an address, so a rebuild would keep every other item:
        // taking the one out and renumbering the rest gives the same list without copying it.
        if (id >= 1 && id <= count()) {
            const int position = id - 1;
            tell([position](DownloadListObserver& o) { o.itemsAboutToBeRemoved(position, position); });
            const auto removed = m_items.begin() + position;
            unindexAddress(removed->Video_URL);
            m_rows.erase(removed->id);
            for (auto following = m_items.erase(removed); following != m_items.end(); ++following)
                --following->ID;
            if (m_items.empty())
                releaseStorage();
            tell([position](DownloadListObserver& o) { o.itemsRemoved(position, position); });
        }
        changed();
        return true;
    }
    // Rebuilding renumbers the rest and lets only the first of equal addresses survive; each
    // item that stays keeps its id and state.
    tell([](DownloadListObserver& o) { o.listAboutToBeReset(); });
    std::vector<DownloadItem> previous;
    previous.swap(m_items);
    releaseStorage();
    for (DownloadItem& item : previous) {
        if (item.ID != id)
            append(std::move(item));
    }
    tell([](DownloadListObserver& o) { o.listReset(); });
    changed();
    return true;
}

void DownloadList::removeItems(
    const std::vector<ItemId>& ids, const std::function<void(const DownloadItem&)>& removed)
{
    std::vector<int> positions;
    for (const ItemId id : ids) {
        if (const int position = rowOf(id); position >= 0)
            positions.push_back(position);
    }
    std::sort(positions.begin(), positions.end(), std::greater<>());
    positions.erase(std::unique(positions.begin(), positions.end()), positions.end());
    if (m_sharedAddresses != 0) {
        // A removal may take others along: each item is looked for again when its turn comes.
        std::vector<ItemId> going;
        going.reserve(positions.size());
        for (const int position : positions)
            going.push_back(idAt(position));
        for (const ItemId id : going) {
            const int position = rowOf(id);
            if (position < 0)
                continue;
            if (removed)
                removed(m_items[static_cast<std::size_t>(position)]);
            RemoveItem(position + 1);
        }
        return;
    }
    for (std::size_t run = 0; run < positions.size();) {
        // positions[run] is the last of a run of neighbours that ends at positions[end - 1].
        std::size_t end = run + 1;
        while (end < positions.size() && positions[end] == positions[end - 1] - 1)
            ++end;
        const int last = positions[run];
        const int first = positions[end - 1];
        if (removed) {
            for (int position = last; position >= first; --position)
                removed(m_items[static_cast<std::size_t>(position)]);
        }
        tell([first, last](DownloadListObserver& o) { o.itemsAboutToBeRemoved(first, last); });
        const auto begin = m_items.begin() + first;
        const auto stop = m_items.begin() + last + 1;
        for (auto item = begin; item != stop; ++item) {
            unindexAddress(item->Video_URL);
            m_rows.erase(item->id);
        }
        for (auto following = m_items.erase(begin, stop); following != m_items.end(); ++following)
            following->ID = static_cast<std::int16_t>(following - m_items.begin() + 1);
        if (m_items.empty())
            releaseStorage();
        tell([first, last](DownloadListObserver& o) { o.itemsRemoved(first, last); });
        run = end;
    }
    if (!positions.empty())
        changed();
}

void DownloadList::MoveItemUp(int id)
{
    if (id >= 2 && id <= count())
        MoveItemDown(id - 1);
}

void DownloadList::MoveItemDown(int id)
{
    if (id < 1 || id >= count())
        return;
    const int from = id - 1;
    tell([from](DownloadListObserver& o) { o.itemAboutToMove(from, from + 1); });
    std::swap(m_items[static_cast<std::size_t>(from)], m_items[static_cast<std::size_t>(from) + 1]);
    ++m_items[static_cast<std::size_t>(from) + 1].ID;
    --m_items[static_cast<std::size_t>(from)].ID;
    m_rows[m_items[static_cast<std::size_t>(from)].id] = from;
    m_rows[m_items[static_cast<std::size_t>(from) + 1].id] = from + 1;
    tell([from](DownloadListObserver& o) { o.itemMoved(from, from + 1); });
    changed();
}

bool DownloadList::IsListEmpty() const
{
    return m_items.empty();
}

bool DownloadList::contains(const std::string& url) const
{
    return m_addressCount.contains(url);
}

int DownloadList::rowOf(ItemId id) const
{
    const auto seen = m_rows.find(id);
    if (seen == m_rows.end())
        return -1;
    const auto isAt = [&](int position) {
        return position >= 0 && position < count() && m_items[static_cast<std::size_t>(position)].id == id;
    };
    if (isAt(seen->second))
        return seen->second;
    indexRows();
    const auto found = m_rows.find(id);
    return found != m_rows.end() && isAt(found->second) ? found->second : -1;
}

void DownloadList::indexRows() const
{
    m_rows.clear();
    m_rows.reserve(m_items.size());
    for (std::size_t p = 0; p < m_items.size(); ++p)
        m_rows.emplace(m_items[p].id, static_cast<int>(p));
}

const DownloadItem* DownloadList::findItem(ItemId id) const
{
    const int position = rowOf(id);
    return position < 0 ? nullptr : &m_items[static_cast<std::size_t>(position)];
}

ItemId DownloadList::idAt(int position) const
{
    return position < 0 || position >= count() ? ItemId::None
                                               : m_items[static_cast<std::size_t>(position)].id;
}

void DownloadList::setState(ItemId id, ItemState state)
{
    setState(rowOf(id), std::move(state));
}

void DownloadList::setState(int position, ItemState state)
{
    DownloadItem* item = itemAt(position);
    if (!item || item->state == state)
        return;
    item->state = std::move(state);
    fieldChanged(position, Field::Status);
}

void DownloadList::setStatus(int position, const std::string& status)
{
    setState(position, readStatusText(status));
}

void DownloadList::setFileName(ItemId id, std::string fileName)
{
    setFileName(rowOf(id), std::move(fileName));
}

void DownloadList::setFileName(int position, std::string fileName)
{
    DownloadItem* item = itemAt(position);
    if (!item || item->FileName == fileName)
        return;
    item->FileName = std::move(fileName);
    fieldChanged(position, Field::FileName);
}

void DownloadList::setFileSize(ItemId id, std::string fileSize)
{
    setFileSize(rowOf(id), std::move(fileSize));
}

void DownloadList::setFileSize(int position, std::string fileSize)
{
    DownloadItem* item = itemAt(position);
    if (!item || item->FileSize == fileSize)
        return;
    item->FileSize = std::move(fileSize);
    fieldChanged(position, Field::FileSize);
}

void DownloadList::setFromBrowser(int position)
{
    if (DownloadItem* item = itemAt(position); item && !item->FromBrowser) {
        item->FromBrowser = true;
        fieldChanged(position, Field::FromBrowser);
    }
}

void DownloadList::setAddress(ItemId id, std::string url)
{
    setAddress(rowOf(id), std::move(url));
}

void DownloadList::setAddress(int position, std::string url)
{
    DownloadItem* item = itemAt(position);
    if (!item || item->Video_URL == url)
        return;
    unindexAddress(item->Video_URL);
    item->Video_URL = std::move(url);
    indexAddress(item->Video_URL);
    fieldChanged(position, Field::Address);
}

void DownloadList::addObserver(DownloadListObserver* observer)
{
    if (!observer || observer->m_observed == this)
        return;
    if (observer->m_observed)
        observer->m_observed->removeObserver(observer);
    observer->m_observed = this;
    m_observers.push_back(observer);
}

void DownloadList::removeObserver(DownloadListObserver* observer)
{
    if (std::erase(m_observers, observer) > 0)
        observer->m_observed = nullptr;
}

void DownloadList::fieldChanged(int position, Field field)
{
    tell([position, field](DownloadListObserver& o) { o.itemChanged(position, field); });
    changed();
}

DownloadItem* DownloadList::itemAt(int position)
{
    if (position < 0 || position >= count())
        return nullptr;
    return &m_items[static_cast<std::size_t>(position)];
}

void DownloadList::indexAddress(const std::string& url)
{
    // Counts the holders beyond the first: three items with one address add 2 to
    // m_sharedAddresses.
    if (++m_addressCount[url] > 1)
        ++m_sharedAddresses;
}

void DownloadList::unindexAddress(const std::string& url)
{
    const auto entry = m_addressCount.find(url);
    if (entry == m_addressCount.end())
        return;
    if (--entry->second == 0)
        m_addressCount.erase(entry);
    else
        --m_sharedAddresses;
}

void DownloadList::releaseStorage()
{
    m_items = std::vector<DownloadItem>();
    m_addressCount = std::unordered_map<std::string, int>();
    m_sharedAddresses = 0;
    m_rows = std::unordered_map<ItemId, int>();
}
