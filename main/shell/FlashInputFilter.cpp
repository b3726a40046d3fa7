/*
 * Swallows right-button presses and double-clicks, menu-key presses and context-menu events, and
 * answers the matching releases by calling the face's contextMenuAt. Returning true stops an
 * event; releases go on to the base filter, so the face receives them too.
 */
#include "shell/FlashInputFilter.h"

#include <QKeyEvent>
#include <QMouseEvent>
#include <QQuickItem>
#include <QQuickWidget>

namespace {

void askFaceForMenu(QObject* watched, qreal x, qreal y)
{
    // A watched object that is no QQuickWidget, or has no face loaded, gets no menu.
    auto* face = qobject_cast<QQuickWidget*>(watched);
    QQuickItem* root = face ? face->rootObject() : nullptr;
    if (root)
        QMetaObject::invokeMethod(root, "contextMenuAt", Q_ARG(QVariant, x), Q_ARG(QVariant, y));
}

} // namespace

bool FlashInputFilter::eventFilter(QObject* watched, QEvent* event)
{
    switch (event->type()) {
    case QEvent::MouseButtonPress:
    case QEvent::MouseButtonDblClick:
        if (static_cast<QMouseEvent*>(event)->button() == Qt::RightButton)
            return true;
        break;
    case QEvent::MouseButtonRelease: {
        const auto* mouse = static_cast<QMouseEvent*>(event);
        if (mouse->button() == Qt::RightButton)
            askFaceForMenu(watched, mouse->position().x(), mouse->position().y());
        break;
    }
    case QEvent::KeyPress:
        if (static_cast<QKeyEvent*>(event)->key() == Qt::Key_Menu)
            return true;
        break;
    case QEvent::KeyRelease: {
        const auto* key = static_cast<QKeyEvent*>(event);
        // A held key can send repeated releases; skipping those asks for the menu once, at the
        // real release.
        if (key->key() == Qt::Key_Menu && !key->isAutoRepeat())
            askFaceForMenu(watched, -1, -1);
        break;
    }
    case QEvent::ContextMenu:
        return true;
    default:
        break;
    }
    return QObject::eventFilter(watched, event);
}
