#include "shell/ColourScheme.h"

#include <QDBusMessage>
#include <QDBusPendingCallWatcher>
#include <QDBusPendingReply>
#include <QGuiApplication>
#include <QPalette>
#include <utility>

namespace {

const char PortalService[] = "org.freedesktop.portal.Desktop";
const char PortalPath[] = "/org/freedesktop/portal/desktop";
const char PortalSettings[] = "org.freedesktop.portal.Settings";
const char Appearance[] = "org.freedesktop.appearance";
const char SchemeKey[] = "color-scheme";

constexpr uint PrefersDark = 1;
constexpr uint PrefersLight = 2;

// The portal's Read wraps the value in one variant more than its signal does.
QVariant unwrapped(QVariant value)
{
    while (value.metaType() == QMetaType::fromType<QDBusVariant>())
        value = value.value<QDBusVariant>().variant();
    return value;
}

bool paletteIsDark()
{
    return QGuiApplication::palette().color(QPalette::Window).lightnessF() < 0.5;
}

} // namespace

ColourScheme::ColourScheme(QDBusConnection bus, themesetting::Choice choice, QObject* parent)
    : QObject(parent)
    , m_bus(std::move(bus))
    , m_choice(choice)
{
    decide();
    if (m_choice == themesetting::Choice::System)
        listenToPortal();
}

void ColourScheme::setChoice(themesetting::Choice choice)
{
    m_choice = choice;
    if (m_choice == themesetting::Choice::System)
        listenToPortal();
    decide();
}

void ColourScheme::listenToPortal()
{
    if (std::exchange(m_listening, true) || !m_bus.isConnected())
        return;
    m_bus.connect(QString::fromLatin1(PortalService), QString::fromLatin1(PortalPath),
        QString::fromLatin1(PortalSettings), QStringLiteral("SettingChanged"), this,
        SLOT(onSettingChanged(QDBusMessage)));
    QDBusMessage read = QDBusMessage::createMethodCall(QString::fromLatin1(PortalService),
        QString::fromLatin1(PortalPath), QString::fromLatin1(PortalSettings), QStringLiteral("Read"));
    read << QString::fromLatin1(Appearance) << QString::fromLatin1(SchemeKey);
    auto* watcher = new QDBusPendingCallWatcher(m_bus.asyncCall(read), this);
    connect(watcher, &QDBusPendingCallWatcher::finished, this, [this](QDBusPendingCallWatcher* call) {
        call->deleteLater();
        const QDBusMessage answer = call->reply();
        // No portal, or one without the key: the palette goes on deciding.
        if (answer.type() == QDBusMessage::ReplyMessage && !answer.arguments().isEmpty())
            takePortalValue(answer.arguments().constFirst());
    });
}

void ColourScheme::onSettingChanged(const QDBusMessage& change)
{
    const QVariantList args = change.arguments();
    if (args.size() == 3 && args.at(0).toString() == QLatin1String(Appearance)
        && args.at(1).toString() == QLatin1String(SchemeKey))
        takePortalValue(args.at(2));
}

void ColourScheme::takePortalValue(const QVariant& value)
{
    bool isNumber = false;
    const uint scheme = unwrapped(value).toUInt(&isNumber);
    m_portalScheme = isNumber ? std::optional<uint>(scheme) : std::nullopt;
    decide();
}

void ColourScheme::decide()
{
    bool dark = false;
    switch (m_choice) {
    case themesetting::Choice::Dark:
        dark = true;
        break;
    case themesetting::Choice::Light:
        dark = false;
        break;
    case themesetting::Choice::System:
        if (m_portalScheme == PrefersDark)
            dark = true;
        else if (m_portalScheme == PrefersLight)
            dark = false;
        else
            dark = paletteIsDark();
        break;
    }
    if (dark == m_dark)
        return;
    m_dark = dark;
    emit darkChanged(dark);
}
