/*
 * Trims the reference, resolves it against the base and checks the outcome, not the input, because
 * an absolute reference brings its own scheme and host.
 */
#include "streams/StreamAddress.h"

#include "streams/StreamError.h"

#include <QUrl>

std::string streamaddress::resolve(const std::string& base, std::string_view reference)
{
    const QString text = QString::fromUtf8(reference.data(), qsizetype(reference.size())).trimmed();
    // "seg/1.ts" against a base path of "/a/list.m3u8" gives "/a/seg/1.ts".
    const QUrl resolved = QUrl(QString::fromStdString(base)).resolved(QUrl(text));
    const QString scheme = resolved.scheme().toLower();
    if (!resolved.isValid() || (scheme != QLatin1String("http") && scheme != QLatin1String("https"))
        || resolved.host().isEmpty())
        throw StreamError(streamtexts::BadAddress);
    return resolved.toString(QUrl::FullyEncoded).toStdString();
}
