#include "platform/BrowserItem.h"

#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QSet>
#include <QUrl>

namespace platform::browseritem {

namespace {

bool hasControlCharacter(const QString& text)
{
    for (const QChar c : text) {
        if (c.category() == QChar::Other_Control || c.category() == QChar::Other_Format)
            return true;
    }
    return false;
}

// A cookie's name or value as it can stand in a Cookie header: printable ASCII, no ";" that
// would end it, and for the name none of the characters that end a name.
bool isCookieText(const QString& text, bool name)
{
    if (text.size() > MaxCookieChars || (name && text.isEmpty()))
        return false;
    for (const QChar c : text) {
        const char16_t u = c.unicode();
        if (u < 0x21 || u > 0x7e || u == u';' || u == u',' || u == u'"' || u == u'\\')
            return false;
        if (name && QStringView(u"()<>@:/[]?={}").contains(c))
            return false;
    }
    return true;
}

QString hostOf(const QString& address)
{
    return QUrl(address, QUrl::StrictMode).host().toLower();
}

struct Reader {
    const QJsonObject& object;
    QString* why;

    bool fail(const QString& reason)
    {
        if (why)
            *why = reason;
        return false;
    }

    // A text field; absent is empty unless required.
    bool text(const char* key, QString& out, qsizetype maxChars, bool required)
    {
        const QJsonValue value = object.value(QLatin1String(key));
        if (value.isUndefined() || value.isNull()) {
            if (required)
                return fail(QStringLiteral("the message has no \"%1\"").arg(QLatin1String(key)));
            return true;
        }
        if (!value.isString())
            return fail(QStringLiteral("\"%1\" is not a text").arg(QLatin1String(key)));
        out = value.toString();
        if (out.size() > maxChars)
            return fail(
                QStringLiteral("\"%1\" is longer than %2 characters").arg(QLatin1String(key)).arg(maxChars));
        if (hasControlCharacter(out))
            return fail(QStringLiteral("\"%1\" holds a control character").arg(QLatin1String(key)));
        return true;
    }

    bool address(const char* key, QString& out, bool required)
    {
        if (!text(key, out, MaxAddressChars, required))
            return false;
        if (!out.isEmpty() && !isWebAddress(out))
            return fail(QStringLiteral("\"%1\" is not an http or https address").arg(QLatin1String(key)));
        return true;
    }
};

} // namespace

bool isWebAddress(const QString& text)
{
    if (text.trimmed() != text || text.isEmpty() || hasControlCharacter(text))
        return false;
    const QUrl url(text, QUrl::StrictMode);
    const QString scheme = url.scheme().toLower();
    return url.isValid() && (scheme == u"http" || scheme == u"https") && !url.host().isEmpty();
}

std::optional<BrowserItem> read(const QByteArray& json, bool withReply, QString* why)
{
    QJsonParseError error {};
    const QJsonDocument document = QJsonDocument::fromJson(json, &error);
    if (error.error != QJsonParseError::NoError) {
        if (why)
            *why = QStringLiteral("the message is not JSON (%1)").arg(error.errorString());
        return std::nullopt;
    }
    if (!document.isObject()) {
        if (why)
            *why = QStringLiteral("the message is not a JSON object");
        return std::nullopt;
    }
    const QJsonObject object = document.object();
    static const QSet<QString> known { QStringLiteral("page"), QStringLiteral("media"),
        QStringLiteral("title"), QStringLiteral("referer"), QStringLiteral("userAgent"),
        QStringLiteral("cookies") };
    for (auto field = object.begin(); field != object.end(); ++field) {
        if (!known.contains(field.key()) && !(withReply && field.key() == u"reply")) {
            if (why)
                *why = QStringLiteral("the message has an unknown field \"%1\"").arg(field.key().left(64));
            return std::nullopt;
        }
    }

    Reader reader { object, why };
    BrowserItem item;
    if (!reader.address("page", item.page, true) || !reader.address("media", item.media, false)
        || !reader.address("referer", item.referer, false)
        || !reader.text("title", item.title, MaxTitleChars, false)
        || !reader.text("userAgent", item.userAgent, MaxAgentChars, false))
        return std::nullopt;

    const QJsonValue cookies = object.value(QLatin1String("cookies"));
    if (!cookies.isUndefined() && !cookies.isNull()) {
        if (!cookies.isArray() || cookies.toArray().size() > MaxCookies) {
            reader.fail(QStringLiteral("\"cookies\" is not a list of at most %1 cookies").arg(MaxCookies));
            return std::nullopt;
        }
        const QString pageHost = hostOf(item.page);
        const QString mediaHost = item.media.isEmpty() ? QString() : hostOf(item.media);
        for (const QJsonValue entry : cookies.toArray()) {
            const QJsonObject fields = entry.toObject();
            const QStringList keys = fields.keys();
            const bool shaped = entry.isObject() && fields.value(u"url").isString()
                && fields.value(u"name").isString() && fields.value(u"value").isString()
                && (!fields.contains(u"secure") || fields.value(u"secure").isBool())
                && std::all_of(keys.begin(), keys.end(), [](const QString& key) {
                       return key == u"url" || key == u"name" || key == u"value" || key == u"secure";
                   });
            if (!shaped) {
                reader.fail(QStringLiteral("a cookie is not {url, name, value, secure}"));
                return std::nullopt;
            }
            BrowserCookie cookie { fields.value(u"url").toString(), fields.value(u"name").toString(),
                fields.value(u"value").toString(), fields.value(u"secure").toBool() };
            if (!isWebAddress(cookie.url)) {
                reader.fail(QStringLiteral("a cookie's \"url\" is not an http or https address"));
                return std::nullopt;
            }
            // Only the hosts of this one request: a cookie of any other is not ours to carry.
            const QString host = hostOf(cookie.url);
            if (host != pageHost && host != mediaHost) {
                reader.fail(QStringLiteral("a cookie belongs to %1, neither the page's host nor the media's")
                                .arg(host.left(255)));
                return std::nullopt;
            }
            // A cookie that no Cookie header could carry is left behind, not the video.
            if (isCookieText(cookie.name, true) && isCookieText(cookie.value, false))
                item.cookies.append(cookie);
        }
    }

    if (withReply) {
        const QJsonValue reply = object.value(QLatin1String("reply"));
        const double handle = reply.toDouble(0);
        if (!reply.isDouble() || handle < 1 || handle > 2147483647.0
            || handle != static_cast<qint32>(handle)) {
            reader.fail(QStringLiteral("the message names no mailbox for the answer"));
            return std::nullopt;
        }
        item.replyHandle = static_cast<qint32>(handle);
    }
    return item;
}

QByteArray write(const BrowserItem& item)
{
    QJsonObject object;
    object.insert(QStringLiteral("page"), item.page);
    if (!item.media.isEmpty())
        object.insert(QStringLiteral("media"), item.media);
    if (!item.title.isEmpty())
        object.insert(QStringLiteral("title"), item.title);
    if (!item.referer.isEmpty())
        object.insert(QStringLiteral("referer"), item.referer);
    if (!item.userAgent.isEmpty())
        object.insert(QStringLiteral("userAgent"), item.userAgent);
    QJsonArray cookies;
    for (const BrowserCookie& cookie : item.cookies) {
        cookies.append(
            QJsonObject { { QStringLiteral("url"), cookie.url }, { QStringLiteral("name"), cookie.name },
                { QStringLiteral("value"), cookie.value }, { QStringLiteral("secure"), cookie.secure } });
    }
    if (!cookies.isEmpty())
        object.insert(QStringLiteral("cookies"), cookies);
    if (item.replyHandle != 0)
        object.insert(QStringLiteral("reply"), item.replyHandle);
    return QJsonDocument(object).toJson(QJsonDocument::Compact);
}

} // namespace platform::browseritem
