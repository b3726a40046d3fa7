#pragma once

// The window's keyboard paths between the face and the download grid, which Qt
// keeps apart (the face's Tab order never leaves the face): Tab from the face's
// last control and Shift+Tab from its first go into the grid, Tab and Shift+Tab
// in the grid go back to the face's first and last control; Ctrl+L, from
// anywhere in the window, goes to the address field.

#include <QObject>

class FlashHost;
class QQuickItem;
class QWidget;

class KeyboardPaths : public QObject {
    Q_OBJECT
public:
    KeyboardPaths(QWidget& window, FlashHost& face, QWidget& grid);

    // Focuses the face's address field with its text selected; false when the face has none.
    bool focusAddressField();

protected:
    bool eventFilter(QObject* watched, QEvent* event) override;

private:
    // The face's first (forward) or last control in its Tab order; null when it has none.
    QQuickItem* faceEnd(bool first) const;
    void focusFace(bool first);

    FlashHost& m_face;
    QWidget& m_grid;
};
