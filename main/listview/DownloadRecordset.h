#pragma once

// The records that the download grid is bound to: one row per item, the five
// fields of an item as columns, copied from the list by a fill. Only the file
// name can be edited; an edit is cleaned, and refused when nothing usable is
// left, before it reaches the record.

#include <QAbstractTableModel>
#include <QString>
#include <QStringList>
#include <optional>
#include <vector>

struct DownloadItem;

class DownloadRecordset : public QAbstractTableModel {
    Q_OBJECT
public:
    // The fields in column order, as their keys.
    static const QStringList Fields;
    // The longest address a record keeps; the tooltip shows the whole one.
    static constexpr int UrlLength = 219;

    // A record whose fields are unset shows empty cells.
    struct Record {
        std::optional<int> ID;
        QString Video_URL;
        QString FileName;
        QString Status;
        QString FileSize;
        // The whole address, and why the item failed when it did.
        QString fullUrl;
        QString failureReason;
    };

    explicit DownloadRecordset(QObject* parent = nullptr);

    // Appends a record with its fields set from item, the address cut to UrlLength.
    void addRecord(const DownloadItem& item, const QString& failureReason = {});
    // Appends a record whose fields stay unset.
    void addEmptyRecord();
    const Record& record(int row) const { return m_records.at(static_cast<std::size_t>(row)); }

    // The status cell of a row, written without rebuilding: one cell changes.
    void setStatus(int row, const QString& status);
    // Shows name in the row's file name cell, as the list holds it; not announced.
    void setFileName(int row, const QString& name);
    void setFailureReason(int row, const QString& reason);
    // Why the row's item failed, while it shows ERROR; empty otherwise.
    QString failureShown(int row) const;
    // What the file name's tooltip says about renaming: the characters that a new name loses.
    static QString renamingNote();

    int rowCount(const QModelIndex& parent = {}) const override;
    int columnCount(const QModelIndex& parent = {}) const override;
    QVariant data(const QModelIndex& index, int role = Qt::DisplayRole) const override;
    QVariant headerData(int section, Qt::Orientation orientation, int role = Qt::DisplayRole) const override;
    bool setHeaderData(
        int section, Qt::Orientation orientation, const QVariant& value, int role = Qt::EditRole) override;
    Qt::ItemFlags flags(const QModelIndex& index) const override;
    // An edited file name: cleaned; refused (false, the old name kept) when
    // nothing usable is left. An accepted name is in the cell at once and is
    // announced with fileNameEdited.
    bool setData(const QModelIndex& index, const QVariant& value, int role = Qt::EditRole) override;

signals:
    void fileNameEdited(int id, const QString& name);

private:
    std::vector<Record> m_records;
    QStringList m_captions;
};
