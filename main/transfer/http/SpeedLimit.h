#pragma once

// One budget of received bytes a second shared by every transfer that draws on it (all
// the connections of a file, the page fetched beside it): a token bucket. A transfer whose
// bytes find the bucket empty is paused, and resumed once the bucket has filled again. The
// bucket may fall into debt by the block that emptied it, since libcurl cannot take part of
// a block back; the debt is paid before anyone goes on, so the average holds.

#include <chrono>
#include <cstddef>
#include <cstdint>
#include <curl/curl.h>
#include <vector>

class SpeedLimit {
public:
    // 0: no limit, and every paused transfer goes on at the next resume().
    void setRate(std::int64_t bytesPerSecond);
    std::int64_t rate() const { return m_rate; }

    // Whether handle may take bytes now. When not, its write callback pauses it and the
    // handle waits for resume().
    bool admit(CURL* handle, std::size_t bytes);
    // Lets the paused handles go on when the bucket holds something again; the one paused
    // longest first, so that connections share the budget in turn.
    void resume();
    // handle leaves its multi handle; it is no longer resumed.
    void forget(CURL* handle);
    // The receive block of a handle made now: under a limit small enough that one block
    // is a small share of a second's budget, else usual.
    long bufferSize(long usual) const;

private:
    using Clock = std::chrono::steady_clock;
    void refill();
    double capacity() const;

    std::int64_t m_rate = 0;
    double m_tokens = 0;
    Clock::time_point m_refilled;
    std::vector<CURL*> m_paused;
};
