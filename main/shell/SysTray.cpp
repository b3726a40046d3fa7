/*
 * Wraps a system tray icon and turns its activations into signals: a context request becomes
 * rightButton, a plain trigger leftButton, and other reasons are dropped.
 */
#include "shell/SysTray.h"

SysTray::SysTray(const QIcon& trayicon, QObject* parent)
    : QObject(parent)
    , m_icon(new QSystemTrayIcon(trayicon, this))
{
    // A new tray icon is hidden; it appears only after setIntray(true).
    m_icon->setObjectName(QStringLiteral("SysTray"));
    m_icon->setToolTip(QStringLiteral("Tarvik"));
    connect(m_icon, &QSystemTrayIcon::activated, this, &SysTray::onActivated);
}

bool SysTray::hostAvailable()
{
    return QSystemTrayIcon::isSystemTrayAvailable();
}

void SysTray::notify(const QString& title, const QString& text)
{
    m_icon->showMessage(title, text, m_icon->icon());
    emit notified(title, text);
}

void SysTray::onActivated(QSystemTrayIcon::ActivationReason reason)
{
    switch (reason) {
    case QSystemTrayIcon::Context:
        emit rightButton();
        break;
    case QSystemTrayIcon::Trigger:
        emit leftButton();
        break;
    default:
        break;
    }
}
