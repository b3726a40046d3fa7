#include "shell/DroppedLinks.h"

#include "platform/BrowserItem.h"

#include <QMimeData>
#include <QRegularExpression>

namespace {

const QString MozUrl = QStringLiteral("text/x-moz-url");
const QString UriList = QStringLiteral("text/uri-list");

void take(QStringList& addresses, const QString& candidate)
{
    const QString address = candidate.trimmed();
    if (platform::browseritem::isWebAddress(address) && !addresses.contains(address))
        addresses.append(address);
}

// Firefox's own kind: UTF-16 in the machine's order, each link's address on one line and
// its title on the next.
QStringList mozUrls(const QByteArray& bytes)
{
    QString text = QString::fromUtf16(reinterpret_cast<const char16_t*>(bytes.constData()), bytes.size() / 2);
    if (text.startsWith(QChar(0xFEFF)))
        text.remove(0, 1);
    const QStringList lines = text.split(QLatin1Char('\n'));
    QStringList addresses;
    for (qsizetype i = 0; i < lines.size(); i += 2)
        take(addresses, lines[i]);
    return addresses;
}

// One address a line; a line beginning with "#" is a comment.
QStringList uriList(const QByteArray& bytes)
{
    QStringList addresses;
    for (const QString& line :
        QString::fromUtf8(bytes).split(QRegularExpression(QStringLiteral("[\r\n]+")))) {
        if (!line.startsWith(QLatin1Char('#')))
            take(addresses, line);
    }
    return addresses;
}

// Selected text: every word that is a web address.
QStringList plainText(const QString& text)
{
    QStringList addresses;
    for (const QString& word : text.split(QRegularExpression(QStringLiteral("\\s+")), Qt::SkipEmptyParts))
        take(addresses, word);
    return addresses;
}

} // namespace

namespace droppedlinks {

bool mayCarryLinks(const QMimeData& data)
{
    return data.hasFormat(MozUrl) || data.hasFormat(UriList) || data.hasText();
}

QStringList addressesIn(const QMimeData& data)
{
    QStringList addresses;
    if (data.hasFormat(MozUrl))
        addresses = mozUrls(data.data(MozUrl));
    if (addresses.isEmpty() && data.hasFormat(UriList))
        addresses = uriList(data.data(UriList));
    if (addresses.isEmpty() && data.hasText())
        addresses = plainText(data.text());
    return addresses;
}

} // namespace droppedlinks
