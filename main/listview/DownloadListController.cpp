#include "listview/DownloadListController.h"

#include "face/ThemeColours.h"
#include "listview/DownloadGrid.h"
#include "listview/DownloadGridPort.h"
#include "listview/DownloadListModel.h"
#include "listview/GridDelegate.h"
#include "listview/ListViewLog.h"
#include "listview/Prompt.h"
#include "listview/RowMenu.h"
#include "platform/MessagePump.h"
#include "queue/DownloadList.h"
#include "queue/ItemTexts.h"
#include "queue/ListCommands.h"
#include "queue/ListGrid.h"

#include <QAction>
#include <QClipboard>
#include <QFontMetrics>
#include <QGuiApplication>
#include <QHeaderView>
#include <QItemSelectionModel>
#include <QScopeGuard>
#include <QScrollBar>
#include <QStyle>
#include <algorithm>
#include <exception>
#include <initializer_list>
#include <new>
#include <utility>

namespace {

// Widths in twips at 15 twips per pixel; the view scales pixels on a dense screen.
constexpr int TwipsPerPixel = 15;

int pixels(int twips)
{
    return (twips + TwipsPerPixel / 2) / TwipsPerPixel;
}

// The format's widths, with the row number and size columns widened where the grid's
// font needs it for a row number up to 32,767 and a size such as "500 MB". The pixels
// come from the address column, so that the grid's total width stays.
QList<DownloadGrid::Column> fullLayout(const QWidget& grid)
{
    QList<DownloadGrid::Column> columns = {
        { QStringLiteral(" "), pixels(300) },
        { QStringLiteral("Video URL"), pixels(3800) },
        { QStringLiteral("Local File Name"), pixels(1800) },
        { QStringLiteral("Download Status"), pixels(1700) },
        { QStringLiteral("File Size"), pixels(750) },
    };
    const QFontMetrics metrics(grid.font());
    // The style keeps a margin on either side of a cell's text rectangle, and draws the
    // text inside the same margin again.
    const int margins = 4 * (grid.style()->pixelMetric(QStyle::PM_FocusFrameHMargin, nullptr, &grid) + 1) + 1;
    const auto fit = [&](int column, std::initializer_list<const char*> widest) {
        int needed = 0;
        for (const char* text : widest)
            needed = std::max(needed, metrics.horizontalAdvance(QLatin1String(text)) + margins);
        const int more = std::max(0, needed - columns[column].width);
        columns[column].width += more;
        columns[ListGrid::UrlColumn].width -= more;
    };
    fit(ListGrid::IdColumn, { "32767" });
    fit(ListGrid::FileSizeColumn, { "500 MB", "45.8 MB", "1023 KB" });
    return columns;
}

// The list's colours come from the face's Theme, where the face's own controls take theirs:
// gridBack around and between the rows, gridSelection for selected cells and the progress
// bar, gridOnSelection for the text on it and the bar's trough, gridFocus for the frame of
// the current cell.
QString name(QRgb colour)
{
    return QColor(colour).name();
}

QString headerStyle(const theme::Colours& colours)
{
    return QStringLiteral("QHeaderView { background: %1; border: none; }"
                          "QHeaderView::section:horizontal { background: %1; color: %2; border: none;"
                          " border-right: 1px solid %3; padding: 0 3px; font-size: 8pt; }"
                          // One even strip beside the rows: a line between its sections
                          // would be one device pixel or two at a scale such as 1.25.
                          "QHeaderView::section:vertical { background: %1; border: none; }")
        .arg(name(colours.gridHeader), name(colours.gridHeaderText), name(colours.gridBack));
}

// The grid's own sheet reaches the corner above the row selectors, which belongs to the
// view and not to a header, and the tooltips the grid opens, which then look like the
// face's: ink with white text.
QString gridStyle(const theme::Colours& colours)
{
    return QStringLiteral("QTableCornerButton::section { background: %1; border: none; }"
                          "QToolTip { background: %2; color: %3; border: 1px solid %2; padding: 4px 6px;"
                          " font-family: Inter; font-size: 9pt; }")
        .arg(name(colours.gridHeader), name(colours.tipBack), name(colours.tipText));
}

QString scrollBarStyle(const theme::Colours& colours)
{
    return QStringLiteral(
        "QScrollBar:vertical { background: %1; width: 7px; margin: 0; border: none; }"
        "QScrollBar::handle:vertical { background: %2; border-radius: 3px; min-height: 24px; }"
        "QScrollBar::handle:vertical:hover { background: %3; }"
        "QScrollBar::add-line:vertical, QScrollBar::sub-line:vertical { height: 0; }"
        "QScrollBar::add-page:vertical, QScrollBar::sub-page:vertical { background: none; }"
        "QScrollBar:horizontal { background: %1; height: 7px; margin: 0; border: none; }"
        "QScrollBar::handle:horizontal { background: %2; border-radius: 3px; min-width: 24px; }"
        "QScrollBar::add-line:horizontal, QScrollBar::sub-line:horizontal { width: 0; }"
        "QScrollBar::add-page:horizontal, QScrollBar::sub-page:horizontal { background: none; }")
        .arg(name(colours.gridBack), name(colours.gridHeader), name(colours.gridFocus));
}

} // namespace

DownloadListController::DownloadListController(
    DownloadList& list, Prompt& prompt, MessagePump& pump, QWidget* parent, FillStep fillStep)
    : QObject(nullptr)
    , m_list(list)
    , m_prompt(prompt)
    , m_pump(pump)
    , m_fillStep(std::move(fillStep))
    , m_grid(new DownloadGrid(parent))
    , m_adapter(std::make_unique<DownloadGridPort>(
          *m_grid, [this] { FillDownloadGrid(); }, [this] { m_gridFormatted = false; }))
    , m_delegate(new GridDelegate(m_grid))
    , m_rowMenu(new RowMenu(m_grid))
    , m_model(new DownloadListModel(list, this))
{
    connect(m_model, &DownloadListModel::fileNameEdited, this, &DownloadListController::onFileNameEdited);
    // The newest failure is looked for again when a status changes or an item goes.
    connect(m_model, &DownloadListModel::statusChanged, this, &DownloadListController::updateFailuresShown);
    connect(m_model, &QAbstractItemModel::rowsRemoved, this, &DownloadListController::forgetGoneFailures);
    connect(m_model, &QAbstractItemModel::modelReset, this, &DownloadListController::forgetGoneFailures);
    m_grid->verticalHeader()->setSectionResizeMode(QHeaderView::Fixed);
    m_grid->verticalHeader()->setDefaultSectionSize(22);
    m_grid->verticalHeader()->setFixedWidth(8);
    m_grid->horizontalHeader()->setHighlightSections(false);
    // The ID column is narrower than the style's smallest section.
    m_grid->horizontalHeader()->setMinimumSectionSize(12);
    m_grid->horizontalHeader()->setDefaultAlignment(Qt::AlignLeft | Qt::AlignVCenter);
    m_grid->horizontalHeader()->setFixedHeight(24);
    // The scroll bar would run beside the header too, its handle at the top merging with the
    // header's green: a piece of the header stands there instead, and the bar begins level
    // with the rows.
    m_headerEnd = new QWidget;
    m_headerEnd->setFixedHeight(24);
    m_headerEnd->setAutoFillBackground(true);
    m_grid->addScrollBarWidget(m_headerEnd, Qt::AlignTop);
    applyColours();
    m_grid->setShowGrid(false);
    m_grid->setFrameShape(QFrame::NoFrame);
    m_grid->setAccessibleName(QStringLiteral("Download list"));
    QFont font = m_grid->font();
    // The face's typeface where it is installed.
    font.setFamilies({ QStringLiteral("Inter"), font.family() });
    m_grid->setFont(font);
    // A popup takes no font from the widget it opens over.
    m_rowMenu->setFont(font);

    connect(m_grid, &DownloadGrid::layoutReady, this, &DownloadListController::LayoutReady);
    connect(
        m_grid->verticalScrollBar(), &QScrollBar::valueChanged, this, &DownloadListController::userLooked);
    connect(m_grid, &DownloadGrid::selectAllRequested, this, &DownloadListController::SelectAll);
    connect(m_grid, &DownloadGrid::removeSelectedRequested, this, &DownloadListController::RemoveSelected);
    connect(m_grid, &DownloadGrid::moveUpRequested, this, &DownloadListController::MoveSelectedUp);
    connect(m_grid, &DownloadGrid::moveDownRequested, this, &DownloadListController::MoveSelectedDown);
    connect(m_grid, &DownloadGrid::copyRequested, this, &DownloadListController::CopySelectedAddresses);
    connect(m_grid, &DownloadGrid::rowMenuRequested, this, &DownloadListController::openRowMenu);
    connect(
        m_rowMenu->copyAddress(), &QAction::triggered, this, &DownloadListController::CopySelectedAddresses);
    connect(m_rowMenu->rename(), &QAction::triggered, this, [this] {
        const QModelIndex current = m_grid ? m_grid->currentIndex() : QModelIndex();
        if (current.isValid())
            m_grid->edit(current.siblingAtColumn(ListGrid::FileNameColumn));
    });
    connect(m_rowMenu->moveUp(), &QAction::triggered, this, &DownloadListController::MoveSelectedUp);
    connect(m_rowMenu->moveDown(), &QAction::triggered, this, &DownloadListController::MoveSelectedDown);
    connect(m_rowMenu->remove(), &QAction::triggered, this, &DownloadListController::RemoveSelected);
    // A Complete item's row opens its file; the name is renamed with F2 then.
    const auto completeRow = [this](int row) {
        const DownloadItem* item = m_model->itemAt(row);
        return item && item->state.opensFile();
    };
    m_grid->setActivatedByDoubleClick(completeRow);
    connect(m_grid, &QAbstractItemView::activated, this, [this, completeRow](const QModelIndex& index) {
        if (completeRow(index.row()))
            emit openRequested(index.row());
    });
    // The entries on one item take the first selected.
    const auto onFirst = [this](void (DownloadListController::*request)(int)) {
        return [this, request] {
            if (const std::vector<int> positions = selectedPositions(); !positions.empty())
                emit(this->*request)(positions.front());
        };
    };
    connect(m_rowMenu->open(), &QAction::triggered, this, onFirst(&DownloadListController::openRequested));
    connect(m_rowMenu->openFolder(), &QAction::triggered, this,
        onFirst(&DownloadListController::showInFolderRequested));
    connect(m_rowMenu->copyVideoAddress(), &QAction::triggered, this,
        onFirst(&DownloadListController::copyVideoAddressRequested));
    const auto retrySelected = [this] {
        if (const std::vector<int> positions = selectedPositions(); !positions.empty())
            emit retryRequested(positions);
    };
    connect(m_rowMenu->retry(), &QAction::triggered, this, retrySelected);
    connect(m_grid, &DownloadGrid::retryRequested, this, retrySelected);
}

DownloadListController::~DownloadListController()
{
    // The grid is its parent's; it lets go of the model before it goes.
    if (m_grid)
        m_grid->setModel(nullptr);
}

DownloadGrid* DownloadListController::grid() const
{
    return m_grid;
}

DownloadGridPort& DownloadListController::adapter() const
{
    return *m_adapter;
}

DownloadListModel* DownloadListController::listModel() const
{
    return m_model;
}

bool DownloadListController::findCurrentRow(int id)
{
    followItem(m_list.idAt(id - 1));
    return m_currentItem != ItemId::None;
}

void DownloadListController::followItem(ItemId id)
{
    m_currentItem = id;
    if (id != ItemId::None)
        followCurrentRow();
}

void DownloadListController::userLooked()
{
    if (!m_following && !m_isFilling)
        m_sinceUserLooked.start();
}

void DownloadListController::followCurrentRow()
{
    const int row = m_model->rowOf(m_currentItem);
    if (!m_grid || m_grid->model() != m_model || row < 0)
        return;
    if (m_sinceUserLooked.isValid() && m_sinceUserLooked.elapsed() < m_followPause.count())
        return;
    // A name being typed stays where the user types it, and the rows that the open row menu
    // acts on stay beside it.
    if (m_grid->isEditing() || m_rowMenu->isVisible())
        return;
    m_following = true;
    m_grid->scrollTo(m_model->index(row, ListGrid::UrlColumn));
    m_following = false;
}

void DownloadListController::forgetCurrentRow()
{
    m_currentItem = ItemId::None;
}

void DownloadListController::explainFailure(const std::string& reason)
{
    if (m_model->rowOf(m_currentItem) < 0) {
        qCInfo(lcListView) << "No row to explain a failure on:" << QString::fromStdString(reason);
        return;
    }
    std::erase(m_failedInOrder, m_currentItem);
    m_failedInOrder.push_back(m_currentItem);
    m_model->setFailureReason(m_currentItem, QString::fromStdString(reason));
    updateFailuresShown();
}

void DownloadListController::forgetGoneFailures()
{
    std::erase_if(m_failedInOrder, [this](ItemId id) { return m_model->rowOf(id) < 0; });
    updateFailuresShown();
}

void DownloadListController::updateFailuresShown()
{
    const QItemSelectionModel* selection = m_grid ? m_grid->selectionModel() : nullptr;
    const bool selected = selection && selection->hasSelection();
    QString current;
    QString newest;
    if (m_grid && m_grid->model() == m_model) {
        if (selected && selection->currentIndex().isValid())
            current = m_model->failureShown(selection->currentIndex().row());
        // The newest failure is said only while nothing is selected.
        for (auto id = m_failedInOrder.crbegin();
             !selected && id != m_failedInOrder.crend() && newest.isEmpty(); ++id)
            newest = m_model->failureShown(m_model->rowOf(*id));
    }
    if (current != m_currentFailureShown) {
        m_currentFailureShown = current;
        emit currentFailureChanged(current);
    }
    if (newest != m_newestFailureShown) {
        m_newestFailureShown = newest;
        emit newestFailureChanged(newest);
    }
}

void DownloadListController::FillDownloadGrid()
{
    if (m_isFilling)
        return;
    m_isFilling = true;
    const auto filled = qScopeGuard([this] { m_isFilling = false; });
    try {
        m_pump.pump();
        if (m_fillStep)
            m_fillStep();
        // An empty list shows no rows, and keeps its layout until a command lays it out anew.
        if (!m_list.IsListEmpty())
            FormatDownloadGrid(false);
    } catch (const std::bad_alloc&) {
        fillFailed(7, QStringLiteral("Out of memory"));
    } catch (const std::exception& failure) {
        fillFailed(5, QString::fromUtf8(failure.what()));
    }
}

void DownloadListController::fillFailed(int number, const QString& description)
{
    qCWarning(lcListView) << "Filling the list failed:" << description;
    const QString text = QStringLiteral("An error occured while filling the Download list\r%1:%2")
                             .arg(number)
                             .arg(description);
    m_prompt.warn(text.toStdString(), "", Prompt::Icon::Critical);
}

void DownloadListController::FormatDownloadGrid(bool bInit)
{
    if (m_gridFormatted) {
        bind(m_model);
        return;
    }
    applyFullFormat();
    if (!bInit)
        m_gridFormatted = true;
}

void DownloadListController::setDarkFace(bool dark)
{
    if (dark == m_dark)
        return;
    m_dark = dark;
    applyColours();
}

void DownloadListController::applyColours()
{
    if (!m_grid)
        return;
    const theme::Colours& colours = m_dark ? theme::dark : theme::light;
    QPalette headerEnd = m_headerEnd->palette();
    headerEnd.setColor(QPalette::Window, QColor(colours.gridHeader));
    m_headerEnd->setPalette(headerEnd);
    m_delegate->setColours(colours);
    // The sheets of a grid not yet formatted come with its format.
    if (!m_formatApplied)
        return;
    // The sheets first, and polished at once: the polish of a new sheet puts back the palette
    // that the grid had before its first, which would undo the one below.
    m_grid->setStyleSheet(gridStyle(colours));
    m_grid->horizontalHeader()->setStyleSheet(headerStyle(colours));
    m_grid->verticalHeader()->setStyleSheet(headerStyle(colours));
    m_grid->verticalScrollBar()->setStyleSheet(scrollBarStyle(colours));
    m_grid->horizontalScrollBar()->setStyleSheet(scrollBarStyle(colours));
    m_grid->ensurePolished();
    m_grid->viewport()->ensurePolished();
    QPalette palette = m_grid->palette();
    palette.setColor(QPalette::Window, QColor(colours.gridBack));
    palette.setColor(QPalette::Base, QColor(colours.gridRow));
    palette.setColor(QPalette::AlternateBase, QColor(colours.gridRow));
    palette.setColor(QPalette::Text, QColor(colours.gridText));
    palette.setColor(QPalette::Highlight, QColor(colours.gridSelection));
    palette.setColor(QPalette::HighlightedText, QColor(colours.gridOnSelection));
    m_grid->setPalette(palette);
    // The sheet's polish gave the viewport a palette of its own, which the grid's no longer reaches.
    m_grid->viewport()->setPalette(palette);
    m_grid->viewport()->update();
}

void DownloadListController::applyFullFormat()
{
    m_formatApplied = true;
    applyColours();
    // The corner beside the header, too, is the grid's and not the window's.
    m_grid->setAutoFillBackground(true);
    m_grid->viewport()->setBackgroundRole(QPalette::Window);
    m_grid->viewport()->setAutoFillBackground(true);

    bind(m_model);
    // A wider window gives its width to the columns of texts that get cut short: the
    // addresses, the names and the statuses.
    m_grid->setGrowingColumns({ ListGrid::UrlColumn, ListGrid::FileNameColumn, ListGrid::StatusColumn });
    m_grid->setColumnLayout(fullLayout(*m_grid), DownloadGrid::DesignedWidth);
}

void DownloadListController::bind(DownloadListModel* model)
{
    if (m_grid && m_grid->model() != model)
        m_grid->bind(model);
}

void DownloadListController::LayoutReady()
{
    // Every binding hooks the status bars in again, and brings a selection model of its own.
    m_grid->setItemDelegate(m_delegate);
    if (QItemSelectionModel* selection = m_grid->selectionModel()) {
        connect(selection, &QItemSelectionModel::currentRowChanged, this,
            &DownloadListController::updateFailuresShown, Qt::UniqueConnection);
        connect(selection, &QItemSelectionModel::selectionChanged, this,
            &DownloadListController::updateFailuresShown, Qt::UniqueConnection);
        // A row the user chose is looked at, as a row scrolled to is.
        connect(selection, &QItemSelectionModel::currentChanged, this, &DownloadListController::userLooked,
            Qt::UniqueConnection);
    }
    updateFailuresShown();
}

void DownloadListController::onFileNameEdited(int id, const QString& name)
{
    const int position = id - 1;
    if (position >= 0 && position < m_list.count() && m_list.at(position).state.opensFile() && m_renameFile) {
        const QString old = QString::fromStdString(m_list.at(position).FileName);
        const QString refused = old == name ? QString() : m_renameFile(old, name);
        if (!refused.isEmpty()) {
            // The file keeps its name, and so does the item.
            m_prompt.warn(refused.toStdString(), "Tarvik", Prompt::Icon::Warning);
            return;
        }
    }
    // The cell shows what the list holds, and repaints when it changes.
    m_list.SetItem(id, "", name.toStdString(), "", "");
}

void DownloadListController::ClearCompleted()
{
    ListCommands::ClearCompleted(m_list, *m_adapter);
}

void DownloadListController::RemoveSelected()
{
    const auto released = qScopeGuard([this] { m_adapter->releaseSelection(); });
    m_adapter->holdSelection();
    // While the question waits, the window takes no second removal.
    if (m_askingRemoval)
        return;
    const auto ask = [this](const std::string& question, std::function<void(bool)> answered) {
        m_askingRemoval = true;
        m_prompt.ask(question, Prompt::Asker::Command,
            [this, alive = QPointer<DownloadListController>(this), answered = std::move(answered)](bool yes) {
                if (!alive)
                    return;
                m_askingRemoval = false;
                m_adapter->holdSelection();
                answered(yes);
                m_adapter->releaseSelection();
            });
    };
    ListCommands::RemoveSelected(m_list, *m_adapter, { m_holdsUnfinished, ask, m_removedItem });
}

void DownloadListController::SelectAll()
{
    m_adapter->holdSelection();
    ListCommands::SelectAll(*m_adapter);
    m_adapter->releaseSelection();
}

void DownloadListController::MoveSelectedUp()
{
    moveSelected(-1);
}

void DownloadListController::MoveSelectedDown()
{
    moveSelected(+1);
}

void DownloadListController::moveSelected(int step)
{
    const std::vector<ListGrid::Cell> selected = m_adapter->selectedCells();
    if (step < 0)
        ListCommands::MoveSelectedUp(m_list, *m_adapter);
    else
        ListCommands::MoveSelectedDown(m_list, *m_adapter);
    if (selected.empty() || !m_grid || !m_grid->model())
        return;
    // The moved one is selected alone where it went and kept in view, so that the next press
    // moves it on.
    const ListGrid::Cell moved = selected.front();
    const int row = std::clamp(moved.row + step, 0, m_grid->model()->rowCount() - 1);
    const QModelIndex cell = m_grid->model()->index(row, moved.column);
    m_grid->selectionModel()->setCurrentIndex(cell, QItemSelectionModel::ClearAndSelect);
    m_grid->scrollTo(cell);
}

QList<int> DownloadListController::selectedRows() const
{
    QList<int> rows;
    if (!m_grid || !m_grid->selectionModel())
        return rows;
    for (const QModelIndex& index : m_grid->selectionModel()->selectedIndexes())
        rows << index.row();
    std::sort(rows.begin(), rows.end());
    rows.erase(std::unique(rows.begin(), rows.end()), rows.end());
    return rows;
}

std::vector<int> DownloadListController::selectedPositions() const
{
    // A row is the list's position of its item.
    const QList<int> rows = selectedRows();
    return std::vector<int>(rows.begin(), rows.end());
}

void DownloadListController::CopySelectedAddresses()
{
    QStringList addresses;
    for (const int row : selectedRows()) {
        if (const DownloadItem* item = m_model->itemAt(row))
            addresses << QString::fromStdString(item->Video_URL);
    }
    if (!addresses.isEmpty())
        QGuiApplication::clipboard()->setText(addresses.join(QLatin1Char('\n')));
}

void DownloadListController::openRowMenu(const QPoint& globalPos)
{
    const QList<int> rows = selectedRows();
    if (rows.isEmpty() || !m_grid || !m_grid->model())
        return;
    const int last = m_grid->model()->rowCount() - 1;
    RowMenu::Applies applies;
    const auto stateOf = [this](int row) {
        const DownloadItem* item = m_model->itemAt(row);
        return item ? item->state : ItemState::other({});
    };
    const bool one = rows.size() == 1;
    applies.open = one && stateOf(rows.front()).opensFile();
    applies.openFolder = one;
    applies.copyAddress = true;
    applies.copyVideoAddress = one && m_videoAddressKnown && m_videoAddressKnown(rows.front());
    applies.retry
        = std::any_of(rows.begin(), rows.end(), [&](int row) { return stateOf(row).isRetryable(); });
    // One name at a time is edited, that of the current row.
    applies.rename = rows.size() == 1 && m_grid->currentIndex().row() == rows.front();
    // The moves take the first selected item.
    applies.moveUp = rows.front() > 0;
    applies.moveDown = rows.front() < last;
    applies.remove = true;
    m_rowMenu->openFor(applies, globalPos);
}

void DownloadListController::scrollOneLine(int direction)
{
    m_adapter->scrollOneLine(direction);
}
