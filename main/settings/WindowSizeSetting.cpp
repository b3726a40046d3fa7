/*
 * Converts between a QSize and its "<width>x<height>" text, and keeps that text in the "Window
 * Size" value. load returns nullopt both for no stored size and for an unreadable one, but warns
 * only about the second.
 */
#include "settings/WindowSizeSetting.h"

#include "settings/SettingsLog.h"
#include "settings/SettingsTable.h"

#include <QLoggingCategory>
#include <QStringList>

namespace windowsizesetting {

std::optional<QSize> parse(const QString& text)
{
    // The split is case-sensitive: "630x535" gives two parts, "630X535" one and "630x535x2" three,
    // and only two are accepted.
    const QStringList parts = text.split(QLatin1Char('x'));
    if (parts.size() != 2)
        return std::nullopt;
    bool widthRead = false;
    bool heightRead = false;
    const int width = parts[0].trimmed().toInt(&widthRead);
    const int height = parts[1].trimmed().toInt(&heightRead);
    if (!widthRead || !heightRead || width <= 0 || height <= 0)
        return std::nullopt;
    return QSize(width, height);
}

// Undoes parse for sizes whose width and height are both above 0; others are written too, but
// parse refuses them.
QString format(const QSize& size)
{
    return QStringLiteral("%1x%2").arg(size.width()).arg(size.height());
}

std::optional<QSize> load(const CRegister& reg)
{
    const QString text = settingstable::stored(reg, settingstable::WindowSize);
    if (text.isEmpty())
        return std::nullopt;
    const std::optional<QSize> size = parse(text);
    if (!size)
        qCWarning(lcSettings) << "The Window Size setting is no size such as 630x535:" << text;
    return size;
}

bool save(CRegister& reg, const QSize& size)
{
    return settingstable::store(reg, settingstable::WindowSize, format(size));
}

} // namespace windowsizesetting
