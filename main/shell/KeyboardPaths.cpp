/*
 * Joins the face's QML controls and the grid widget into one Tab order and adds window-wide
 * shortcuts. Qt moves focus separately among widgets and among the items of a scene, so an event
 * filter on both sides carries it across. The address field is the joint: the grid sits between it
 * and the control that follows it in the scene. Key presses that do not cross that joint go on to
 * their usual handling.
 */
#include "shell/KeyboardPaths.h"

#include "shell/FlashHost.h"

#include <QKeyEvent>
#include <QQuickItem>
#include <QQuickWindow>
#include <QShortcut>

namespace {

// The window owns the shortcut, and the connection ends with the context object.
void addShortcut(QWidget& window, const QKeySequence& keys, QObject* context, std::function<void()> action)
{
    auto* shortcut = new QShortcut(keys, &window);
    shortcut->setContext(Qt::WindowShortcut);
    QObject::connect(shortcut, &QShortcut::activated, context, std::move(action));
}

} // namespace

KeyboardPaths::KeyboardPaths(QWidget& window, FlashHost& face, QWidget& grid, Keys keys)
    : QObject(&window)
    , m_face(face)
    , m_grid(grid)
{
    face.installEventFilter(this);
    grid.installEventFilter(this);
    addShortcut(window, QKeySequence(Qt::CTRL | Qt::Key_L), this, [this] { focusAddressField(); });
    // Also where the face does not see the keys: in the list, in an edited name.
    if (keys.help)
        addShortcut(window, QKeySequence(Qt::Key_F1), this, std::move(keys.help));
    // Without a callback no shortcut is made, so the key stays free for others.
    if (keys.quit)
        addShortcut(window, QKeySequence(Qt::CTRL | Qt::Key_Q), this, std::move(keys.quit));
}

// A hidden field counts as none, so callers must handle null.
QQuickItem* KeyboardPaths::addressField() const
{
    QObject* root = m_face.rootObject();
    auto* field = root ? root->findChild<QQuickItem*>(QStringLiteral("addressField")) : nullptr;
    return field && field->isVisible() ? field : nullptr;
}

bool KeyboardPaths::focusAddressField()
{
    QQuickItem* field = addressField();
    if (!field)
        return false;
    // Both steps are needed: the widget must hold the window's focus before the item active in its
    // scene receives keys.
    m_face.setFocus(Qt::ShortcutFocusReason);
    field->forceActiveFocus(Qt::ShortcutFocusReason);
    QMetaObject::invokeMethod(field, "selectAll");
    return true;
}

// Searching onward from the content item gives the scene's first control, backward its last.
// Getting the content item itself back means that there is nothing to focus.
QQuickItem* KeyboardPaths::faceEnd(bool first) const
{
    QQuickWindow* scene = m_face.quickWindow();
    if (!scene || !scene->contentItem())
        return nullptr;
    QQuickItem* end = scene->contentItem()->nextItemInFocusChain(first);
    return end == scene->contentItem() ? nullptr : end;
}

void KeyboardPaths::focusFaceItem(QQuickItem* item, bool forward)
{
    if (!item)
        return;
    const Qt::FocusReason reason = forward ? Qt::TabFocusReason : Qt::BacktabFocusReason;
    m_face.setFocus(reason);
    item->forceActiveFocus(reason);
}

bool KeyboardPaths::eventFilter(QObject* watched, QEvent* event)
{
    if (event->type() != QEvent::KeyPress)
        return false;
    const auto* key = static_cast<QKeyEvent*>(event);
    // Shift+Tab can arrive as Key_Backtab or as Key_Tab with Shift held, so both forms are
    // recognised.
    const bool forward = key->key() == Qt::Key_Tab && !(key->modifiers() & Qt::ShiftModifier);
    const bool backward = key->key() == Qt::Key_Backtab
        || (key->key() == Qt::Key_Tab && (key->modifiers() & Qt::ShiftModifier));
    if (!forward && !backward)
        return false;
    QQuickItem* field = addressField();
    // The list comes right after the address field: Tab from the field, Shift+Tab from the
    // control after it. A grid hidden behind the face's other view is not visited.
    if (watched == &m_face) {
        // Returning false leaves the key to the scene, which then moves the focus among its own
        // items.
        if (!field || !m_grid.isVisible() || !m_grid.isEnabled())
            return false;
        QQuickWindow* scene = m_face.quickWindow();
        QQuickItem* current = scene ? scene->activeFocusItem() : nullptr;
        // Tab crosses to the grid only from the field itself, Shift+Tab only from the item after
        // it; elsewhere the scene keeps the key.
        if (!current || current != (forward ? field : field->nextItemInFocusChain(true)))
            return false;
        m_grid.setFocus(forward ? Qt::TabFocusReason : Qt::BacktabFocusReason);
        return true;
    }
    if (watched == &m_grid) {
        // Leaving an edited name is for its own editor to decide.
        if (field)
            focusFaceItem(forward ? field->nextItemInFocusChain(true) : field, forward);
        else
            focusFaceItem(faceEnd(forward), forward);
        // The key is consumed even when the face has no item to take the focus, which then stays
        // in the grid.
        return true;
    }
    return false;
}
