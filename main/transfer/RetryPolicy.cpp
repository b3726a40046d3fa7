/*
 * Works out how long to wait before a failed request is tried again. A Retry-After value read by
 * parseRetryAfter() can be handed to delayBefore(), where it takes precedence over the policy's
 * own list of waits.
 */
#include "transfer/RetryPolicy.h"

#include <QLocale>
#include <QRandomGenerator>
#include <QString>
#include <algorithm>
#include <charconv>

RetryPolicy RetryPolicy::standard()
{
    using std::chrono::seconds;
    RetryPolicy policy;
    policy.delays = { seconds(1), seconds(2), seconds(4), seconds(8), seconds(16) };
    return policy;
}

std::chrono::milliseconds RetryPolicy::delayBefore(
    int retry, std::optional<std::chrono::milliseconds> retryAfter) const
{
    // Used without jitter and even when the list is empty; with the default limit, 300 s becomes
    // 120 s.
    if (retryAfter)
        return std::clamp(*retryAfter, std::chrono::milliseconds(0), retryAfterLimit);
    if (delays.empty())
        return std::chrono::milliseconds(0);
    // Retry numbers start at 1; with five waits, 0 takes the first and 7 the last.
    const auto base = delays[static_cast<std::size_t>(std::clamp(retry, 1, retries()) - 1)];
    // The random factor is below 1, so a 4 s wait with jitter 0.1 lasts from 4000 to just under
    // 4400 ms.
    const double stretch = 1.0 + jitter * QRandomGenerator::global()->generateDouble();
    return std::chrono::milliseconds(static_cast<std::int64_t>(static_cast<double>(base.count()) * stretch));
}

bool RetryPolicy::statusMayPass(long status)
{
    return status == 408 || status == 429 || (status >= 500 && status <= 599);
}

std::optional<std::chrono::milliseconds> RetryPolicy::parseRetryAfter(
    std::string_view value, const QDateTime& now)
{
    while (!value.empty() && (value.front() == ' ' || value.front() == '\t'))
        value.remove_prefix(1);
    while (!value.empty() && (value.back() == ' ' || value.back() == '\t'))
        value.remove_suffix(1);
    if (value.empty())
        return std::nullopt;
    if (value.find_first_not_of("0123456789") == std::string_view::npos) {
        std::int64_t seconds = 0;
        const auto [end, error] = std::from_chars(value.data(), value.data() + value.size(), seconds);
        // Too many digits to read is longer than any limit.
        if (error != std::errc() || seconds > 1000000)
            return std::chrono::seconds(1000000);
        return std::chrono::seconds(seconds);
    }
    // An HTTP date: "Sun, 06 Nov 1994 08:49:37 GMT", always in English and in UTC.
    const QString text = QString::fromLatin1(value.data(), static_cast<qsizetype>(value.size()));
    QDateTime when = QLocale::c().toDateTime(text, QStringLiteral("ddd, dd MMM yyyy HH:mm:ss 'GMT'"));
    if (!when.isValid())
        return std::nullopt;
    // The quoted GMT is matched as plain text and sets no zone, so the time is relabelled as UTC
    // here without moving the clock.
    when.setTimeSpec(Qt::UTC);
    // A date already past means no wait.
    return std::chrono::milliseconds(std::max<qint64>(0, now.msecsTo(when)));
}
