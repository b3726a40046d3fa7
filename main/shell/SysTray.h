#pragma once

// The program's icon in the notification area, with the tooltip "Tarvik". It
// reports the two mouse buttons that the window acts on; the menu is popped up
// by the window, after it has brought itself forward and set the check mark.

#include <QObject>
#include <QSystemTrayIcon>

class SysTray : public QObject {
    Q_OBJECT
public:
    explicit SysTray(const QIcon& trayicon, QObject* parent = nullptr);

    bool intray() const { return m_icon->isVisible(); }
    void setIntray(bool shown) { m_icon->setVisible(shown); }
    QString traytip() const { return m_icon->toolTip(); }
    void setTraytip(const QString& tip) { m_icon->setToolTip(tip); }
    // False where the desktop has no notification area to show the icon in.
    static bool hostAvailable();
    void notify(const QString& title, const QString& text);

signals:
    void rightButton();
    void leftButton();
    // A notification was asked for, whether or not the desktop could show it.
    void notified(const QString& title, const QString& text);

private:
    void onActivated(QSystemTrayIcon::ActivationReason reason);

    // A child named "SysTray", so that a test can click it the way the desktop does.
    QSystemTrayIcon* m_icon;
};
