#pragma once

// The menu of the list's rows, opened by a right click on a row, the menu key or
// Shift+F10: what can be done to the rows chosen, each entry enabled only where
// it applies and showing the key that does the same from the list.

#include <QMenu>

class QAction;

class RowMenu : public QMenu {
    Q_OBJECT
public:
    // Which entries apply to the rows chosen.
    struct Applies {
        bool open = false;
        bool openFolder = false;
        bool copyAddress = false;
        bool copyVideoAddress = false;
        bool retry = false;
        bool rename = false;
        bool moveUp = false;
        bool moveDown = false;
        bool remove = false;
    };

    explicit RowMenu(QWidget* parent);

    // Enables the entries that apply, then opens the menu at globalPos.
    void openFor(const Applies& applies, const QPoint& globalPos);

    QAction* open() const { return m_open; }
    QAction* openFolder() const { return m_openFolder; }
    QAction* copyAddress() const { return m_copyAddress; }
    QAction* copyVideoAddress() const { return m_copyVideoAddress; }
    QAction* retry() const { return m_retry; }
    QAction* rename() const { return m_rename; }
    QAction* moveUp() const { return m_moveUp; }
    QAction* moveDown() const { return m_moveDown; }
    QAction* remove() const { return m_remove; }

private:
    QAction* addEntry(const QString& text, const char* objectName, const QKeySequence& keys);

    QAction* m_open;
    QAction* m_openFolder;
    QAction* m_copyAddress;
    QAction* m_copyVideoAddress;
    QAction* m_retry;
    QAction* m_rename;
    QAction* m_moveUp;
    QAction* m_moveDown;
    QAction* m_remove;
};
