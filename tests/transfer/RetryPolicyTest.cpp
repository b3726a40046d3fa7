#include "transfer/RetryPolicy.h"

#include <gtest/gtest.h>

namespace {

TEST(RetryPolicyTest, RetryAfterIsReadAsSecondsOrAnHttpDate)
{
    const QDateTime now = QDateTime::fromString(QStringLiteral("2022-02-01T10:00:00Z"), Qt::ISODate);
    EXPECT_EQ(RetryPolicy::parseRetryAfter("3", now), std::chrono::milliseconds(3000));
    EXPECT_EQ(RetryPolicy::parseRetryAfter(" 0 ", now), std::chrono::milliseconds(0));
    EXPECT_EQ(
        RetryPolicy::parseRetryAfter("Tue, 01 Feb 2022 10:00:30 GMT", now), std::chrono::milliseconds(30000));
    EXPECT_EQ(
        RetryPolicy::parseRetryAfter("Tue, 01 Feb 2022 09:00:00 GMT", now), std::chrono::milliseconds(0));
    EXPECT_EQ(RetryPolicy::parseRetryAfter("soon", now), std::nullopt);
    EXPECT_EQ(RetryPolicy::parseRetryAfter("-3", now), std::nullopt);
    // Honoured up to two minutes.
    const RetryPolicy policy = RetryPolicy::standard();
    EXPECT_EQ(policy.delayBefore(1, std::chrono::seconds(999999)), std::chrono::seconds(120));
    // 1, 2, 4, 8, 16 s with up to a tenth more.
    for (int retry = 1; retry <= 5; ++retry) {
        const auto wait = policy.delayBefore(retry, std::nullopt);
        EXPECT_GE(wait, std::chrono::milliseconds(1000 << (retry - 1)));
        EXPECT_LE(wait, std::chrono::milliseconds(1100 << (retry - 1)));
    }
}

} // namespace
