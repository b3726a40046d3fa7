#pragma once

// Keeps from the face the two inputs that would open a context menu: a press
// of the right mouse button and the context-menu key. Everything else,
// right-button releases included, passes unchanged; on those releases the face
// is asked for its own menu (the address field's edit menu), through its root's
// contextMenuAt(x, y), x negative for the key.

#include <QObject>

class FlashInputFilter : public QObject {
    Q_OBJECT
public:
    using QObject::QObject;

protected:
    bool eventFilter(QObject* watched, QEvent* event) override;
};
