#include "listview/DownloadRecordset.h"

#include "queue/CleanFileName.h"
#include "queue/DownloadItem.h"
#include "queue/FileNameRule.h"
#include "queue/ItemStatus.h"
#include "queue/ItemTexts.h"
#include "queue/ListGrid.h"

// columnCount and the captions follow this list, while data() picks fields by ListGrid's column
// numbers: both must keep the same order.
const QStringList DownloadRecordset::Fields = { QStringLiteral("ID"), QStringLiteral("Video_URL"),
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

} // namespace

DownloadRecordset::DownloadRecordset(QObject* parent)
    : QAbstractTableModel(parent)
    , m_captions(Fields)
{
}

void DownloadRecordset::addRecord(const DownloadItem& item, const QString& failureReason)
{
    const QString url = fromBytes(item.Video_URL);
    beginInsertRows({}, rowCount(), rowCount());
    m_records.push_back({ item.ID, url.left(UrlLength), fromBytes(item.FileName),
        fromBytes(item.statusText()), fromBytes(item.FileSize), url, failureReason });
    endInsertRows();
}

void DownloadRecordset::addEmptyRecord()
{
    beginInsertRows({}, rowCount(), rowCount());
    // The ID stays unset, so data() gives an empty cell instead of a 0, and an edit of this row is
    // not signalled.
    m_records.emplace_back();
    endInsertRows();
}

void DownloadRecordset::setStatus(int row, const QString& status)
{
    if (row < 0 || row >= rowCount())
        return;
    Record& record = m_records[static_cast<std::size_t>(row)];
    if (record.Status == status)
        return;
    record.Status = status;
    const QModelIndex cell = index(row, ListGrid::StatusColumn);
    emit dataChanged(cell, cell,
        { Qt::DisplayRole, Qt::EditRole, Qt::ToolTipRole, Qt::AccessibleTextRole,
            Qt::AccessibleDescriptionRole });
}

void DownloadRecordset::setFileName(int row, const QString& name)
{
    if (row < 0 || row >= rowCount())
        return;
    // No fileNameEdited here: the view puts a refused name back from inside its handler for that
    // signal, and would otherwise call itself again.
    m_records[static_cast<std::size_t>(row)].FileName = name;
    const QModelIndex cell = index(row, ListGrid::FileNameColumn);
    emit dataChanged(cell, cell, { Qt::DisplayRole, Qt::EditRole });
}

void DownloadRecordset::setFailureReason(int row, const QString& reason)
{
    if (row < 0 || row >= rowCount())
        return;
    m_records[static_cast<std::size_t>(row)].failureReason = reason;
    // Every cell of the row tells it.
    emit dataChanged(
        index(row, 0), index(row, columnCount() - 1), { Qt::ToolTipRole, Qt::AccessibleDescriptionRole });
}

QString DownloadRecordset::failureShown(int row) const
{
    if (row < 0 || row >= rowCount())
        return {};
    const Record& record = m_records[static_cast<std::size_t>(row)];
    if (record.failureReason.isEmpty()
        || ItemStatus(record.Status.toStdString()).kind() != ItemStatus::Kind::Error)
        return {};
    return record.failureReason;
}

QString DownloadRecordset::renamingNote()
{
    return tr("F2 or a double click renames it; a new name loses these characters: %1")
        .arg(removedCharacters());
}

int DownloadRecordset::rowCount(const QModelIndex& parent) const
{
    return parent.isValid() ? 0 : static_cast<int>(m_records.size());
}

int DownloadRecordset::columnCount(const QModelIndex& parent) const
{
    return parent.isValid() ? 0 : static_cast<int>(Fields.size());
}

QVariant DownloadRecordset::data(const QModelIndex& index, int role) const
{
    if (!index.isValid() || index.row() >= rowCount())
        return {};
    const Record& record = m_records[static_cast<std::size_t>(index.row())];
    if (role == Qt::DisplayRole || role == Qt::EditRole) {
        switch (index.column()) {
        case ListGrid::IdColumn:
            return record.ID ? QVariant(*record.ID) : QVariant();
        case ListGrid::UrlColumn:
            return record.Video_URL;
        case ListGrid::FileNameColumn:
            return record.FileName;
        case ListGrid::StatusColumn:
            return record.Status;
        case ListGrid::FileSizeColumn:
            return record.FileSize;
        }
        return {};
    }
    if (role == Qt::ToolTipRole) {
        // A failed item's reason is found on whichever cell of its row the pointer rests.
        const QString reason = failureShown(index.row());
        QStringList lines;
        if (index.column() == ListGrid::UrlColumn && !record.fullUrl.isEmpty())
            lines << record.fullUrl;
        // Linux would take : and ? in a name; the list keeps names that every system takes,
        // and says so where a name is renamed.
        if (index.column() == ListGrid::FileNameColumn && record.ID)
            lines << record.FileName << renamingNote();
        // Where to look further: the explanation that tarvik-get gives of the address.
        if (!reason.isEmpty())
            lines << reason + QStringLiteral(" (tarvik-get --explain shows why)");
        // An address of no known service is tried once the switch is on.
        if (record.Status == QLatin1String(itemtexts::NotSupported))
            lines << QString::fromLatin1(itemtexts::NotSupportedHint);
        return lines.isEmpty() ? QVariant() : QVariant(lines.join(QLatin1Char('\n')));
    }
    if (role == Qt::AccessibleTextRole && index.column() == ListGrid::StatusColumn) {
        // A screen reader says "22 %" where the bar shows 22%; other statuses read as shown.
        const ItemStatus status(record.Status.toStdString());
        if (status.isNumber())
            return QStringLiteral("%1 %").arg(status.percent());
        return {};
    }
    if (role == Qt::AccessibleDescriptionRole) {
        // Why the item failed, on each cell of its row, where the tooltip is out of a reader's reach.
        const QString reason = failureShown(index.row());
        return reason.isEmpty() ? QVariant() : QVariant(reason);
    }
    return {};
}

QVariant DownloadRecordset::headerData(int section, Qt::Orientation orientation, int role) const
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

bool DownloadRecordset::setHeaderData(
    int section, Qt::Orientation orientation, const QVariant& value, int role)
{
    if (orientation != Qt::Horizontal || role != Qt::EditRole || section < 0 || section >= m_captions.size())
        return false;
    // Changes this model's own copy of the captions; the shared Fields stay as they are.
    m_captions[section] = value.toString();
    emit headerDataChanged(orientation, section, section);
    return true;
}

Qt::ItemFlags DownloadRecordset::flags(const QModelIndex& index) const
{
    if (!index.isValid())
        return Qt::NoItemFlags;
    Qt::ItemFlags flags = Qt::ItemIsEnabled | Qt::ItemIsSelectable;
    if (index.column() == ListGrid::FileNameColumn)
        flags |= Qt::ItemIsEditable;
    return flags;
}

bool DownloadRecordset::setData(const QModelIndex& index, const QVariant& value, int role)
{
    if (!index.isValid() || role != Qt::EditRole || index.column() != ListGrid::FileNameColumn
        || index.row() >= rowCount())
        return false;
    const std::string cleaned = CleanFileName(value.toString().toStdString());
    const QString name = fromBytes(cleaned);
    if (name.isEmpty() || name == QLatin1String(NoFileName) || !filenamerule::namesAFileInItsFolder(cleaned))
        return false;
    Record& record = m_records[static_cast<std::size_t>(index.row())];
    record.FileName = name;
    emit dataChanged(index, index, { Qt::DisplayRole, Qt::EditRole });
    if (record.ID)
        emit fileNameEdited(*record.ID, name);
    return true;
}
