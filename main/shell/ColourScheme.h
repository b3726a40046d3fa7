#pragma once

// Which face the window wears: the Theme setting's choice, and for "system" the desktop's
// colour scheme, as the settings portal (org.freedesktop.portal.Settings, the
// org.freedesktop.appearance color-scheme key) tells it and follows it through its
// SettingChanged signal. Where no portal answers, or it states no preference, the
// application palette's window colour decides: a dark window, a dark face. Nothing waits
// for the portal: until it answers, the palette decides.

#include "settings/ThemeSetting.h"

#include <QDBusConnection>
#include <QDBusMessage>
#include <QObject>
#include <QString>
#include <optional>

class ColourScheme : public QObject {
    Q_OBJECT
public:
    // bus: the session bus, or one of a test's.
    ColourScheme(QDBusConnection bus, themesetting::Choice choice, QObject* parent = nullptr);

    bool dark() const { return m_dark; }
    // The Theme setting changed: the face follows at once.
    void setChoice(themesetting::Choice choice);

signals:
    void darkChanged(bool dark);

private Q_SLOTS:
    // Named slot: QDBusConnection::connect takes a receiver's slot by name only.
    // SettingChanged(namespace, key, value).
    void onSettingChanged(const QDBusMessage& change);

private:
    // The portal's answer: 1 prefers dark, 2 light, 0 (or none) states no preference.
    void takePortalValue(const QVariant& value);
    void decide();
    // Asks the portal, and hears of its changes from now on; once.
    void listenToPortal();

    QDBusConnection m_bus;
    themesetting::Choice m_choice;
    std::optional<uint> m_portalScheme;
    bool m_listening = false;
    bool m_dark = false;
};
