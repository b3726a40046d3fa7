#pragma once

// Links dropped on the window: on the download list, or on the face's address
// field. A drag that may carry links is accepted over them (as a copy), and
// the drop hands its web addresses on, in order; a drop that carries none is
// said to be so.

#include <QObject>
#include <QStringList>
#include <functional>
#include <optional>

class FlashHost;
class QDropEvent;
class QWidget;

class LinkDropTarget : public QObject {
    Q_OBJECT
public:
    // list: the widget that takes drops for the download list (the grid's viewport).
    LinkDropTarget(FlashHost& face, QWidget& list, QObject* parent = nullptr);

signals:
    void linksDropped(const QStringList& addresses);
    // A drop that carried no web address.
    void nothingToAdd();

protected:
    bool eventFilter(QObject* watched, QEvent* event) override;

private:
    // Whether a drop at this point of the face lands on the address field.
    bool onAddressField(const QPointF& facePoint) const;
    void take(QDropEvent& drop);

    FlashHost& m_face;
    QWidget& m_list;
    // The links of the drag on its way, read once it is over a place that takes it: an X
    // server may hand over nothing more at the drop itself.
    std::optional<QStringList> m_dragLinks;
};
