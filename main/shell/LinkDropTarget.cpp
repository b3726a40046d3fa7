/*
 * Watches the drag and drop events of the face and the list through one event filter, and turns a
 * drop into linksDropped or nothingToAdd. While a drag moves over a place that takes it, its
 * addresses are read into m_dragLinks; the drop reads its own data first and falls back on those.
 * DragLeave, a new DragEnter and a taken drop clear them, so that one drag's links are not given
 * to the next.
 */
#include "shell/LinkDropTarget.h"

#include "shell/DroppedLinks.h"
#include "shell/FlashHost.h"

#include <QDragMoveEvent>
#include <QDropEvent>
#include <QMimeData>
#include <QQuickItem>
#include <QWidget>

LinkDropTarget::LinkDropTarget(FlashHost& face, QWidget& list, QObject* parent)
    : QObject(parent)
    , m_face(face)
    , m_list(list)
{
    face.setAcceptDrops(true);
    list.setAcceptDrops(true);
    face.installEventFilter(this);
    list.installEventFilter(this);
}

bool LinkDropTarget::onAddressField(const QPointF& facePoint) const
{
    QObject* root = m_face.rootObject();
    const auto* field = root ? root->findChild<QQuickItem*>(QStringLiteral("addressField")) : nullptr;
    if (!field || !field->isVisible())
        return false;
    // QQuickItem::contains expects the item's own coordinates, so the point is mapped from the
    // scene's first.
    return field->contains(field->mapFromScene(facePoint));
}

bool LinkDropTarget::eventFilter(QObject* watched, QEvent* event)
{
    if (watched != &m_face && watched != &m_list)
        return false;
    switch (event->type()) {
    case QEvent::DragLeave:
        m_dragLinks.reset();
        return false;
    case QEvent::DragEnter:
    case QEvent::DragMove: {
        auto* drag = static_cast<QDragMoveEvent*>(event);
        if (event->type() == QEvent::DragEnter)
            m_dragLinks.reset();
        const bool ours = drag->mimeData() && droppedlinks::mayCarryLinks(*drag->mimeData())
            && (watched == &m_list || onAddressField(drag->position()));
        if (ours) {
            // Read once per drag, as DragMove comes many times; an empty result counts as read
            // too, since the optional then holds a value.
            if (!m_dragLinks)
                m_dragLinks = droppedlinks::addressesIn(*drag->mimeData());
            drag->setDropAction(Qt::CopyAction);
            drag->accept();
            return true;
        }
        // Elsewhere on the face the face has the drag, and the list refuses it.
        if (watched == &m_list) {
            drag->ignore();
            return true;
        }
        return false;
    }
    case QEvent::Drop: {
        auto* drop = static_cast<QDropEvent*>(event);
        // A drop on the list is taken even when it has no links, so that take() can report
        // nothingToAdd; off the address field the face handles its own drops.
        if (!drop->mimeData() || (watched == &m_face && !onAddressField(drop->position())))
            return false;
        take(*drop);
        return true;
    }
    default:
        return false;
    }
}

void LinkDropTarget::take(QDropEvent& drop)
{
    drop.setDropAction(Qt::CopyAction);
    drop.accept();
    QStringList addresses = droppedlinks::addressesIn(*drop.mimeData());
    if (addresses.isEmpty() && m_dragLinks)
        addresses = *m_dragLinks;
    m_dragLinks.reset();
    if (addresses.isEmpty())
        emit nothingToAdd();
    else
        emit linksDropped(addresses);
}
