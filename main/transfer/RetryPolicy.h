#pragma once

// When a request that failed is asked again, and after how long. What may pass
// (a refused or reset connection, a timeout, the stall or low-speed limit, 5xx,
// 408, 429) is retried after growing waits with a little jitter, or after what
// the server's Retry-After asks, up to a limit; everything else is final.

#include <QDateTime>
#include <chrono>
#include <optional>
#include <string_view>
#include <vector>

struct RetryPolicy {
    // One wait per retry, in order; none: every failure is final.
    std::vector<std::chrono::milliseconds> delays;
    // Each wait is stretched by a random share of up to this much, so that many
    // clients cut off at once do not all come back at the same moment.
    double jitter = 0.1;
    // Retry-After is honoured up to this long.
    std::chrono::milliseconds retryAfterLimit { std::chrono::seconds(120) };

    // No retries.
    static RetryPolicy none() { return {}; }
    // Five more tries after 1, 2, 4, 8 and 16 s.
    static RetryPolicy standard();

    int retries() const { return static_cast<int>(delays.size()); }
    // The wait before retry (1 for the first), or what the server asked for.
    std::chrono::milliseconds delayBefore(
        int retry, std::optional<std::chrono::milliseconds> retryAfter) const;

    // A status that says to come back later: 408, 429 and 5xx.
    static bool statusMayPass(long status);
    // Retry-After as seconds or as an HTTP date, from now; nullopt when it is neither.
    static std::optional<std::chrono::milliseconds> parseRetryAfter(
        std::string_view value, const QDateTime& now = QDateTime::currentDateTimeUtc());
};
