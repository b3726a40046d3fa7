/*
 * Watches key presses on the face and the grid and moves focus across when Tab would leave either
 * one. The face gives up a Tab only at the end of its own focus chain, while the grid gives up
 * each one it receives. A window-wide shortcut leads to the address field by the same two steps:
 * first the widget takes focus, then the item inside it.
 */
#include "shell/KeyboardPaths.h"

#include "shell/FlashHost.h"

#include <QKeyEvent>
#include <QQuickItem>
#include <QQuickWindow>
#include <QShortcut>

KeyboardPaths::KeyboardPaths(QWidget& window, FlashHost& face, QWidget& grid)
    : QObject(&window)
    , m_face(face)
    , m_grid(grid)
{
    face.installEventFilter(this);
    grid.installEventFilter(this);
    auto* jump = new QShortcut(QKeySequence(Qt::CTRL | Qt::Key_L), &window);
    jump->setContext(Qt::WindowShortcut);
    connect(jump, &QShortcut::activated, this, &KeyboardPaths::focusAddressField);
}

bool KeyboardPaths::focusAddressField()
{
    QObject* root = m_face.rootObject();
    auto* field = root ? root->findChild<QQuickItem*>(QStringLiteral("addressField")) : nullptr;
    if (!field || !field->isVisible())
        return false;
    // The widget needs the window's focus before an item in its scene can receive keys.
    m_face.setFocus(Qt::ShortcutFocusReason);
    field->forceActiveFocus(Qt::ShortcutFocusReason);
    QMetaObject::invokeMethod(field, "selectAll");
    return true;
}

QQuickItem* KeyboardPaths::faceEnd(bool first) const
{
    QQuickWindow* scene = m_face.quickWindow();
    if (!scene || !scene->contentItem())
        return nullptr;
    // Going forward from the content item gives the first control, going backward wraps to the
    // last. Getting the content item itself back means that nothing takes focus.
    QQuickItem* end = scene->contentItem()->nextItemInFocusChain(first);
    return end == scene->contentItem() ? nullptr : end;
}

void KeyboardPaths::focusFace(bool first)
{
    QQuickItem* item = faceEnd(first);
    if (!item)
        return;
    m_face.setFocus(first ? Qt::TabFocusReason : Qt::BacktabFocusReason);
    item->forceActiveFocus(first ? Qt::TabFocusReason : Qt::BacktabFocusReason);
}

bool KeyboardPaths::eventFilter(QObject* watched, QEvent* event)
{
    if (event->type() != QEvent::KeyPress)
        return false;
    const auto* key = static_cast<QKeyEvent*>(event);
    const bool forward = key->key() == Qt::Key_Tab && !(key->modifiers() & Qt::ShiftModifier);
    // Shift+Tab may arrive as Backtab or as Tab with Shift held.
    const bool backward = key->key() == Qt::Key_Backtab || (key->key() == Qt::Key_Tab && (key->modifiers() & Qt::ShiftModifier));
    if (!forward && !backward)
        return false;
    // Only a Tab that would wrap round inside the face leaves it; a grid hidden behind the
    // face's other view is not visited.
    if (watched == &m_face) {
        if (!m_grid.isVisible() || !m_grid.isEnabled())
            return false;
        QQuickWindow* scene = m_face.quickWindow();
        QQuickItem* current = scene ? scene->activeFocusItem() : nullptr;
        // The direction is inverted: Tab leaves from the last control, faceEnd(false), and
        // Shift+Tab from the first.
        if (!current || current != faceEnd(!forward))
            return false;
        m_grid.setFocus(forward ? Qt::TabFocusReason : Qt::BacktabFocusReason);
        return true;
    }
    if (watched == &m_grid) {
        // Leaving an edited name is for its own editor to decide.
        focusFace(forward);
        return true;
    }
    return false;
}
