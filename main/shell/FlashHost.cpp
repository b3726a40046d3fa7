/*
 * Hosts a QML scene and talks to its root object by name. LoadMovie accepts a scene only if its
 * root has the command signal and the rectangle property, and then connects them. From then on
 * commands travel from the root's signal through onFsCommand to FSCommand, while variables go both
 * ways as properties of the root. The other methods look the root up at each call, so without one
 * they give empty results, or only log a warning.
 */
#include "shell/FlashHost.h"

#include <QFileInfo>
#include <QLoggingCategory>
#include <QMetaMethod>
#include <QMetaProperty>
#include <QQmlError>
#include <QQuickItem>
#include <QUrl>

// A face may leave variables undeclared (QML names cannot start with a capital): said at debug level only.
Q_LOGGING_CATEGORY(lcFace, "tarvik.face", QtInfoMsg)

namespace {
constexpr char RootPrefix[] = "_root.";
}

FlashHost::FlashHost(QWidget* parent)
    : QQuickWidget(parent)
{
    setObjectName(QStringLiteral("Flash"));
    setResizeMode(QQuickWidget::SizeRootObjectToView);
    // The face draws every pixel of the window; nothing shows through it.
    setClearColor(Qt::transparent);
}

bool FlashHost::LoadMovie(const QString& path, QString& error)
{
    if (!QFileInfo::exists(path)) {
        error = tr("The face %1 is missing.").arg(path);
        return false;
    }
    // A local file is loaded before setSource returns, so status and root can be checked at once.
    setSource(QUrl::fromLocalFile(path));
    if (status() == QQuickWidget::Error || !rootObject()) {
        QStringList reasons;
        for (const QQmlError& e : errors())
            reasons << e.toString();
        error = tr("The face %1 could not be loaded:\n%2").arg(path, reasons.join(QLatin1Char('\n')));
        return false;
    }
    QObject* root = rootObject();
    // Signal and slot are looked up by signature, because the root's type is known only at run
    // time. A signal with other parameter types gives -1 and the face is refused.
    const int signalIndex = root->metaObject()->indexOfSignal("fsCommand(QString,QString)");
    const int slotIndex = metaObject()->indexOfSlot("onFsCommand(QString,QString)");
    if (signalIndex < 0) {
        error = tr("The face %1 raises no commands: it has no signal fsCommand(string, string).").arg(path);
        return false;
    }
    const QMetaProperty place
        = root->metaObject()->property(root->metaObject()->indexOfProperty("gridPlace"));
    // A missing property yields an invalid QMetaProperty. The type must be exactly QRectF, so a
    // property declared as var is refused too.
    if (!place.isValid() || place.metaType() != QMetaType::fromType<QRectF>()) {
        error = tr(
            "The face %1 does not say where the download list goes: it has no property gridPlace (a rect).")
                    .arg(path);
        return false;
    }
    connect(root, root->metaObject()->method(signalIndex), this, metaObject()->method(slotIndex));
    if (place.hasNotifySignal())
        connect(root, place.notifySignal(), this, QMetaMethod::fromSignal(&FlashHost::gridPlaceChanged));
    return true;
}

QRect FlashHost::gridPlace() const
{
    const QObject* root = rootObject();
    return root ? root->property("gridPlace").toRectF().toRect() : QRect();
}

QString FlashHost::typedAddress() const
{
    QObject* root = rootObject();
    const auto* field = root ? root->findChild<QQuickItem*>(QStringLiteral("addressField")) : nullptr;
    // The field keeps its focus, and the face the window's, while the user copies in another
    // program: the window's focus widget is the one it had when it was left.
    if (!field || !field->hasFocus() || window()->focusWidget() != this)
        return {};
    return field->property("text").toString().trimmed();
}

void FlashHost::onFsCommand(const QString& command, const QString& args)
{
    emit FSCommand(command, args);
}

QByteArray FlashHost::propertyName(const std::string& name)
{
    std::string_view rest(name);
    // "_root.Status" becomes "Status", and a name without the prefix stays as it is. sizeof counts
    // the closing null character, hence the - 1.
    if (rest.starts_with(RootPrefix))
        rest.remove_prefix(sizeof(RootPrefix) - 1);
    return QByteArray(rest.data(), static_cast<qsizetype>(rest.size()));
}

void FlashHost::SetVariable(const std::string& name, const std::string& value)
{
    QObject* root = rootObject();
    if (!root) {
        qCWarning(lcFace) << "No face to show" << name.c_str();
        return;
    }
    const QByteArray property = propertyName(name);
    // For an undeclared name setProperty returns false but still stores the value as a dynamic
    // property, so GetVariable can read it back.
    if (!root->setProperty(property.constData(), QString::fromStdString(value)))
        qCDebug(lcFace) << "The face does not declare" << property;
}

std::string FlashHost::GetVariable(const std::string& name) const
{
    QObject* root = rootObject();
    if (!root)
        return {};
    return root->property(propertyName(name).constData()).toString().toStdString();
}
