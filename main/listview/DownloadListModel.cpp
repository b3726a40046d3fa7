#include "listview/DownloadListModel.h"

#include "queue/CleanFileName.h"
#include "queue/DownloadList.h"
#include "queue/FileNameRule.h"
#include "queue/ItemTexts.h"
#include "queue/ListGrid.h"

const QStringList DownloadListModel::Fields = { QStringLiteral("ID"), QStringLiteral("Video_URL"),
    QStringLiteral("FileName"), QStringLiteral("Status"), QStringLiteral("FileSize") };

namespace {

// The placeholder that CleanFileName gives when nothing is left.
const char NoFileName[] = "Enter File Name";

QString fromBytes(const std::string& text)
{
    return QString::fromStdString(text);
}

// The characters a new name loses, one after another with a space between them.
QString removedCharacters()
{
    QStringList characters;
    for (const char c : CleanFileNameRemoves)
        characters << QString(QLatin1Char(c));
    return characters.join(QLatin1Char(' '));
}

// A tooltip's line in lines of at most TipLineLength characters, broken after a separator of
// an address or a name where one comes late enough: a tip of one long address would run off
// the screen, which Qt wraps at spaces alone.
constexpr qsizetype TipLineLength = 100;

QString brokenForTip(QString text)
{
    QStringList lines;
    while (text.size() > TipLineLength) {
        qsizetype cut = TipLineLength;
        for (qsizetype at = TipLineLength - 1; at >= TipLineLength * 3 / 5; --at) {
            if (QStringView(u"/?&=-_. ").contains(text.at(at))) {
                cut = at + 1;
                break;
            }
        }
        lines << text.left(cut);
        text.remove(0, cut);
    }
    lines << text;
    return lines.join(QLatin1Char('\n'));
}

// The column that shows a field of the list; -1 for one that no column shows.
int columnOf(DownloadListObserver::Field field)
{
    switch (field) {
    case DownloadListObserver::Field::Address:
        return ListGrid::UrlColumn;
    case DownloadListObserver::Field::FileName:
        return ListGrid::FileNameColumn;
    case DownloadListObserver::Field::Status:
        return ListGrid::StatusColumn;
    case DownloadListObserver::Field::FileSize:
        return ListGrid::FileSizeColumn;
    case DownloadListObserver::Field::FromBrowser:
        break;
    }
    return -1;
}

} // namespace

DownloadListModel::DownloadListModel(DownloadList& list, QObject* parent)
    : QAbstractTableModel(parent)
    , m_list(&list)
    , m_captions(Fields)
{
    m_list->addObserver(this);
}

DownloadListModel::~DownloadListModel() = default;

const DownloadItem* DownloadListModel::itemAt(int row) const
{
    return m_list && row >= 0 && row < m_list->count() ? &m_list->at(row) : nullptr;
}

ItemId DownloadListModel::idAt(int row) const
{
    return m_list ? m_list->idAt(row) : ItemId::None;
}

int DownloadListModel::rowOf(ItemId id) const
{
    return m_list ? m_list->rowOf(id) : -1;
}

void DownloadListModel::setFailureReason(ItemId id, const QString& reason)
{
    const int row = rowOf(id);
    if (row < 0)
        return;
    m_failureReasons.insert_or_assign(id, reason);
    // Every cell of the row tells it.
    emit dataChanged(
        index(row, 0), index(row, columnCount() - 1), { Qt::ToolTipRole, Qt::AccessibleDescriptionRole });
}

QString DownloadListModel::failureShown(int row) const
{
    const DownloadItem* item = itemAt(row);
    if (!item || item->state.phase != ItemPhase::Failed)
        return {};
    if (!item->state.detail.empty())
        return fromBytes(item->state.detail);
    const auto reason = m_failureReasons.find(item->id);
    return reason == m_failureReasons.end() ? QString() : reason->second;
}

QString DownloadListModel::renamingNote()
{
    return tr("F2 or a double click renames it; a new name loses these characters: %1")
        .arg(removedCharacters());
}

QVariant DownloadListModel::progressOf(const ItemState& state)
{
    return state.showsBar() ? QVariant(state.percent()) : QVariant();
}

int DownloadListModel::rowCount(const QModelIndex& parent) const
{
    return parent.isValid() || !m_list ? 0 : m_list->count();
}

int DownloadListModel::columnCount(const QModelIndex& parent) const
{
    return parent.isValid() ? 0 : static_cast<int>(Fields.size());
}

QVariant DownloadListModel::data(const QModelIndex& index, int role) const
{
    const DownloadItem* item = index.isValid() ? itemAt(index.row()) : nullptr;
    if (!item)
        return {};
    if (role == Qt::DisplayRole || role == Qt::EditRole) {
        switch (index.column()) {
        case ListGrid::IdColumn:
            return int(item->ID);
        case ListGrid::UrlColumn:
            return fromBytes(item->Video_URL).left(UrlLength);
        case ListGrid::FileNameColumn:
            return fromBytes(item->FileName);
        case ListGrid::StatusColumn:
            return fromBytes(item->statusText());
        case ListGrid::FileSizeColumn:
            return fromBytes(item->FileSize);
        }
        return {};
    }
    if (role == ItemIdRole)
        return QVariant::fromValue(static_cast<quint64>(item->id));
    if (role == PhaseRole)
        return static_cast<int>(item->state.phase);
    if (role == ProgressRole)
        return index.column() == ListGrid::StatusColumn ? progressOf(item->state) : QVariant();
    if (role == Qt::ToolTipRole) {
        // A failed item's reason is found on whichever cell of its row the pointer rests.
        const QString reason = failureShown(index.row());
        QStringList lines;
        if (index.column() == ListGrid::UrlColumn)
            lines << brokenForTip(fromBytes(item->Video_URL));
        // Linux would take : and ? in a name; the list keeps names that every system takes,
        // and says so where a name is renamed.
        if (index.column() == ListGrid::FileNameColumn)
            lines << brokenForTip(fromBytes(item->FileName)) << renamingNote();
        // Where to look further: the explanation that tarvik-get gives of the address.
        if (!reason.isEmpty())
            lines << reason + QStringLiteral(" (tarvik-get --explain shows why)");
        // An address of no known service is tried once the switch is on.
        if (item->state.phase == ItemPhase::Unsupported)
            lines << QString::fromLatin1(itemtexts::NotSupportedHint);
        return lines.isEmpty() ? QVariant() : QVariant(lines.join(QLatin1Char('\n')));
    }
    if (role == Qt::AccessibleTextRole && index.column() == ListGrid::StatusColumn) {
        // A screen reader says "22 %" where the bar shows 22%; other statuses read as shown.
        if (item->state.showsBar())
            return QStringLiteral("%1 %").arg(item->state.percent());
        return {};
    }
    if (role == Qt::AccessibleDescriptionRole) {
        // Why the item failed, on each cell of its row, where the tooltip is out of a reader's reach.
        const QString reason = failureShown(index.row());
        return reason.isEmpty() ? QVariant() : QVariant(reason);
    }
    return {};
}

QVariant DownloadListModel::headerData(int section, Qt::Orientation orientation, int role) const
{
    // The rows' headers are plain handles for selecting a row: the ID column numbers them.
    if (orientation != Qt::Horizontal || section < 0 || section >= m_captions.size())
        return {};
    if (role == Qt::DisplayRole)
        return m_captions.at(section);
    // A blank caption, such as the ID column's, is read out by its field's name.
    if (role == Qt::AccessibleTextRole)
        return m_captions.at(section).trimmed().isEmpty() ? Fields.at(section) : m_captions.at(section);
    return {};
}

bool DownloadListModel::setHeaderData(
    int section, Qt::Orientation orientation, const QVariant& value, int role)
{
    if (orientation != Qt::Horizontal || role != Qt::EditRole || section < 0 || section >= m_captions.size())
        return false;
    m_captions[section] = value.toString();
    emit headerDataChanged(orientation, section, section);
    return true;
}

Qt::ItemFlags DownloadListModel::flags(const QModelIndex& index) const
{
    if (!index.isValid())
        return Qt::NoItemFlags;
    Qt::ItemFlags flags = Qt::ItemIsEnabled | Qt::ItemIsSelectable;
    if (index.column() == ListGrid::FileNameColumn)
        flags |= Qt::ItemIsEditable;
    return flags;
}

bool DownloadListModel::setData(const QModelIndex& index, const QVariant& value, int role)
{
    const DownloadItem* item = index.isValid() ? itemAt(index.row()) : nullptr;
    if (!item || role != Qt::EditRole || index.column() != ListGrid::FileNameColumn)
        return false;
    const std::string cleaned = CleanFileName(value.toString().toStdString());
    const QString name = fromBytes(cleaned);
    if (name.isEmpty() || name == QLatin1String(NoFileName) || !filenamerule::namesAFileInItsFolder(cleaned))
        return false;
    emit fileNameEdited(item->ID, name);
    return true;
}

void DownloadListModel::itemsAboutToBeInserted(int first, int last)
{
    beginInsertRows({}, first, last);
}

void DownloadListModel::itemsInserted(int, int)
{
    endInsertRows();
}

void DownloadListModel::itemsAboutToBeRemoved(int first, int last)
{
    for (int row = first; row <= last; ++row)
        m_failureReasons.erase(idAt(row));
    beginRemoveRows({}, first, last);
}

void DownloadListModel::itemsRemoved(int first, int)
{
    endRemoveRows();
    idsChangedFrom(first);
}

void DownloadListModel::itemAboutToMove(int from, int to)
{
    // Qt names the row before which the moved one lands.
    beginMoveRows({}, from, from, {}, to > from ? to + 1 : to);
}

void DownloadListModel::itemMoved(int from, int to)
{
    endMoveRows();
    idsChangedFrom(std::min(from, to));
}

void DownloadListModel::itemChanged(int position, Field field)
{
    const int column = columnOf(field);
    if (column < 0)
        return;
    const QModelIndex cell = index(position, column);
    if (field == Field::Status) {
        emit dataChanged(cell, cell,
            { Qt::DisplayRole, Qt::EditRole, Qt::ToolTipRole, Qt::AccessibleTextRole,
                Qt::AccessibleDescriptionRole, PhaseRole, ProgressRole });
        // A failure's reason is told on every cell of the row while it shows ERROR.
        if (m_failureReasons.contains(idAt(position)))
            emit dataChanged(index(position, 0), index(position, columnCount() - 1),
                { Qt::ToolTipRole, Qt::AccessibleDescriptionRole });
        emit statusChanged(position);
        return;
    }
    emit dataChanged(cell, cell, { Qt::DisplayRole, Qt::EditRole, Qt::ToolTipRole });
}

void DownloadListModel::listAboutToBeReset()
{
    beginResetModel();
}

void DownloadListModel::listReset()
{
    std::erase_if(m_failureReasons, [this](const auto& entry) { return rowOf(entry.first) < 0; });
    endResetModel();
}

void DownloadListModel::listGone()
{
    beginResetModel();
    m_list = nullptr;
    m_failureReasons.clear();
    endResetModel();
}

void DownloadListModel::idsChangedFrom(int row)
{
    if (row < rowCount())
        emit dataChanged(index(row, ListGrid::IdColumn), index(rowCount() - 1, ListGrid::IdColumn),
            { Qt::DisplayRole, Qt::EditRole });
}
