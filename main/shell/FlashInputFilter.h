#pragma once

// Keeps from the face the two inputs that would open a context menu: a press
// of the right mouse button and the context-menu key. Everything else,
// right-button releases included, passes unchanged.

#include <QObject>

class FlashInputFilter : public QObject {
    Q_OBJECT
public:
    using QObject::QObject;

protected:
    bool eventFilter(QObject* watched, QEvent* event) override;
};
