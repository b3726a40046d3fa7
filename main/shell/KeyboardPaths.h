#pragma once

// The window's keys and keyboard paths between the face and the download grid,
// which Qt keeps apart (the face's Tab order never leaves the face): Tab from the
// address field goes into the grid and Tab in the grid on to the control after
// the field, Shift+Tab the same way back; Ctrl+L, from anywhere in the window,
// goes to the address field, F1 opens the help and Ctrl+Q quits, wherever the
// focus is.

#include <QObject>
#include <functional>

class FlashHost;
class QQuickItem;
class QWidget;

class KeyboardPaths : public QObject {
    Q_OBJECT
public:
    // What the window's own keys do.
    struct Keys {
        std::function<void()> help;
        std::function<void()> quit;
    };

    KeyboardPaths(QWidget& window, FlashHost& face, QWidget& grid, Keys keys);

    // Focuses the face's address field with its text selected; false when the face has none.
    bool focusAddressField();

protected:
    bool eventFilter(QObject* watched, QEvent* event) override;

private:
    // The face's address field while it shows; null otherwise.
    QQuickItem* addressField() const;
    // The face's first (forward) or last control in its Tab order; null when it has none.
    QQuickItem* faceEnd(bool first) const;
    void focusFaceItem(QQuickItem* item, bool forward);

    FlashHost& m_face;
    QWidget& m_grid;
};
