#pragma once

// The download list as the grid shows it: one row per item, in list order,
// the five fields of an item as columns, read from the list itself whenever
// the grid asks. The list's changes arrive as the model's own signals, so a
// progress tick repaints its cell and nothing is copied or rebuilt. Only the
// file name can be edited; an edit is cleaned, and refused when nothing usable
// is left, before the list hears of it.

#include "queue/DownloadItem.h"
#include "queue/DownloadListObserver.h"

#include <QAbstractTableModel>
#include <QString>
#include <QStringList>
#include <unordered_map>

class DownloadList;

class DownloadListModel : public QAbstractTableModel, private DownloadListObserver {
    Q_OBJECT
public:
    enum Role {
        // The item's ItemId, as a quint64.
        ItemIdRole = Qt::UserRole + 1,
        // Its ItemPhase, as an int.
        PhaseRole,
        // The percentage that the status cell draws as a bar; none unless it draws one.
        ProgressRole,
    };

    // The fields in column order, as their keys.
    static const QStringList Fields;
    // The longest address a cell shows; the tooltip shows the whole one.
    static constexpr int UrlLength = 219;

    // A list that goes before the model leaves it without rows.
    explicit DownloadListModel(DownloadList& list, QObject* parent = nullptr);
    ~DownloadListModel() override;

    // The item of a row; null outside the list.
    const DownloadItem* itemAt(int row) const;
    ItemId idAt(int row) const;
    // The row of an item; -1 when it has left the list.
    int rowOf(ItemId id) const;

    // Why an item failed, told by the runner before the item shows ERROR; forgotten with the item.
    void setFailureReason(ItemId id, const QString& reason);
    // Why the row's item failed, while it shows ERROR; empty otherwise.
    QString failureShown(int row) const;
    // What the file name's tooltip says about renaming: the characters that a new name loses.
    static QString renamingNote();
    // The bar that a status draws: its percentage, or none.
    static QVariant progressOf(const ItemState& state);

    int rowCount(const QModelIndex& parent = {}) const override;
    int columnCount(const QModelIndex& parent = {}) const override;
    QVariant data(const QModelIndex& index, int role = Qt::DisplayRole) const override;
    QVariant headerData(int section, Qt::Orientation orientation, int role = Qt::DisplayRole) const override;
    bool setHeaderData(
        int section, Qt::Orientation orientation, const QVariant& value, int role = Qt::EditRole) override;
    Qt::ItemFlags flags(const QModelIndex& index) const override;
    // An edited file name: cleaned; refused (false) when nothing usable is left. An accepted
    // name is announced with fileNameEdited, whose handler writes it to the list.
    bool setData(const QModelIndex& index, const QVariant& value, int role = Qt::EditRole) override;

signals:
    void fileNameEdited(int id, const QString& name);
    // A row's status changed: the item at row now has this state.
    void statusChanged(int row);

private:
    void itemsAboutToBeInserted(int first, int last) override;
    void itemsInserted(int first, int last) override;
    void itemsAboutToBeRemoved(int first, int last) override;
    void itemsRemoved(int first, int last) override;
    void itemAboutToMove(int from, int to) override;
    void itemMoved(int from, int to) override;
    void itemChanged(int position, Field field) override;
    void listAboutToBeReset() override;
    void listReset() override;
    void listGone() override;
    // The ID cells from row on show new numbers.
    void idsChangedFrom(int row);

    // Null once the list has gone.
    DownloadList* m_list;
    QStringList m_captions;
    std::unordered_map<ItemId, QString> m_failureReasons;
};
