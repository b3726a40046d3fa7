#include "platform/MailboxAddress.h"

#include <QByteArray>
#include <limits>

namespace platform {

MailboxAddress::MailboxAddress(bool isHandle, qint32 handle, QString name)
    : m_isHandle(isHandle)
    , m_handle(handle)
    , m_name(std::move(name))
{
}

MailboxAddress MailboxAddress::fromHandle(qint32 handle)
{
    return MailboxAddress(true, handle, {});
}

MailboxAddress MailboxAddress::fromName(const QString& name)
{
    return MailboxAddress(false, 0, name);
}

QString MailboxAddress::fileName() const
{
    if (m_isHandle)
        return QStringLiteral("handle-") + QString::number(m_handle);
    // Every byte but letters, digits, "-", ".", "_" and "~" is escaped: no "/", no
    // "..", no empty name, and no two names share a file.
    return QStringLiteral("name-") + QString::fromLatin1(m_name.toUtf8().toPercentEncoding());
}

std::optional<qint32> parseHandle(QStringView text)
{
    qsizetype i = 0;
    bool negative = false;
    if (i < text.size() && (text[i] == u'-' || text[i] == u'+')) {
        negative = text[i] == u'-';
        ++i;
    }
    if (i == text.size())
        return std::nullopt;
    // Collected as a negative number, whose range reaches one further.
    qint64 value = 0;
    for (; i < text.size(); ++i) {
        const QChar c = text[i];
        if (c < u'0' || c > u'9')
            return std::nullopt;
        value = value * 10 - (c.unicode() - u'0');
        if (value < std::numeric_limits<qint32>::min())
            return std::nullopt;
    }
    if (!negative) {
        value = -value;
        if (value > std::numeric_limits<qint32>::max())
            return std::nullopt;
    }
    return static_cast<qint32>(value);
}

} // namespace platform
