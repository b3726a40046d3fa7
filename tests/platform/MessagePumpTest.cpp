/*
 * Checks that a zero-delay timer's callback is delivered, both by repeated pump() calls within
 * five seconds and by a single passNow().
 */
#include "platform/MessagePump.h"

#include <QTimer>
#include <gtest/gtest.h>

using namespace std::chrono_literals;

namespace {

TEST(MessagePump, CheapPumpsStillLetPostedEventsThrough)
{
    MessagePump pump(2ms, 16);
    bool delivered = false;
    const QObject scope; // the timer fires within this test only
    QTimer::singleShot(0, &scope, [&] { delivered = true; });

    const auto deadline = std::chrono::steady_clock::now() + 5s;
    while (!delivered && std::chrono::steady_clock::now() < deadline)
        pump.pump();

    EXPECT_TRUE(delivered);
}

TEST(MessagePump, PassNowDeliversAtOnce)
{
    MessagePump pump(1h, 1000000);
    bool delivered = false;
    const QObject scope; // the timer fires within this test only
    QTimer::singleShot(0, &scope, [&] { delivered = true; });

    // Called once with no loop around it, so the callback must have run before passNow() returns.
    pump.passNow();

    EXPECT_TRUE(delivered);
}

} // namespace
