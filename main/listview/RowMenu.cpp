#include "listview/RowMenu.h"

#include <QAction>

RowMenu::RowMenu(QWidget* parent)
    : QMenu(parent)
{
    setObjectName(QStringLiteral("RowMenu"));
    // Enter is the list's key for Open, but only shown here: in the menu it chooses the entry
    // highlighted. Named as the key is labelled, where Qt calls the main one "Return".
    m_open = addEntry(tr("Open") + u'\t' + QKeySequence(Qt::Key_Enter).toString(QKeySequence::NativeText),
        "openAction", {});
    m_openFolder = addEntry(tr("Open folder"), "openFolderAction", {});
    addSeparator();
    m_copyAddress = addEntry(tr("Copy address"), "copyAddressAction", QKeySequence::Copy);
    m_copyVideoAddress = addEntry(tr("Copy video address"), "copyVideoAddressAction", {});
    addSeparator();
    m_retry = addEntry(tr("Retry"), "retryAction", QKeySequence(Qt::CTRL | Qt::Key_R));
    m_rename = addEntry(tr("Rename"), "renameAction", QKeySequence(Qt::Key_F2));
    addSeparator();
    m_moveUp = addEntry(tr("Move up"), "moveUpAction", QKeySequence(Qt::CTRL | Qt::Key_Up));
    m_moveDown = addEntry(tr("Move down"), "moveDownAction", QKeySequence(Qt::CTRL | Qt::Key_Down));
    addSeparator();
    m_remove = addEntry(tr("Remove"), "removeAction", QKeySequence(Qt::Key_Delete));
}

QAction* RowMenu::addEntry(const QString& text, const char* objectName, const QKeySequence& keys)
{
    QAction* action = addAction(text);
    action->setObjectName(QString::fromLatin1(objectName));
    // The list's own keys, shown beside each entry; they work while the menu is open too.
    action->setShortcut(keys);
    action->setShortcutVisibleInContextMenu(true);
    return action;
}

void RowMenu::openFor(const Applies& applies, const QPoint& globalPos)
{
    m_open->setEnabled(applies.open);
    m_openFolder->setEnabled(applies.openFolder);
    m_copyAddress->setEnabled(applies.copyAddress);
    m_copyVideoAddress->setEnabled(applies.copyVideoAddress);
    m_retry->setEnabled(applies.retry);
    m_rename->setEnabled(applies.rename);
    m_moveUp->setEnabled(applies.moveUp);
    m_moveDown->setEnabled(applies.moveDown);
    m_remove->setEnabled(applies.remove);
    popup(globalPos);
}
