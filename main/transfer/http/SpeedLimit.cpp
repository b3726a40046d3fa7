#include "transfer/http/SpeedLimit.h"

#include <algorithm>

namespace {

// libcurl reads no less than this into a block anyway.
constexpr long smallestBlock = 16 * 1024;

} // namespace

void SpeedLimit::setRate(std::int64_t bytesPerSecond)
{
    m_rate = std::max<std::int64_t>(0, bytesPerSecond);
    m_refilled = Clock::now();
    m_tokens = std::min(m_tokens, capacity());
}

double SpeedLimit::capacity() const
{
    // A fiftieth of a second's budget: a burst after a pause stays a small part of the rate.
    return std::max(double(m_rate) / 50, double(smallestBlock));
}

void SpeedLimit::refill()
{
    const Clock::time_point now = Clock::now();
    const double seconds = std::chrono::duration<double>(now - m_refilled).count();
    m_refilled = now;
    m_tokens = std::min(capacity(), m_tokens + seconds * double(m_rate));
}

bool SpeedLimit::admit(CURL* handle, std::size_t bytes)
{
    if (m_rate == 0)
        return true;
    refill();
    if (m_tokens > 0) {
        m_tokens -= double(bytes);
        return true;
    }
    if (std::find(m_paused.begin(), m_paused.end(), handle) == m_paused.end())
        m_paused.push_back(handle);
    return false;
}

void SpeedLimit::resume()
{
    if (m_paused.empty())
        return;
    if (m_rate > 0) {
        refill();
        if (m_tokens <= 0)
            return;
    }
    // Taken out first: going on may hand a block to a write callback at once, which may
    // pause its handle again through admit().
    std::vector<CURL*> paused;
    paused.swap(m_paused);
    for (CURL* handle : paused)
        curl_easy_pause(handle, CURLPAUSE_CONT);
}

void SpeedLimit::forget(CURL* handle)
{
    m_paused.erase(std::remove(m_paused.begin(), m_paused.end(), handle), m_paused.end());
}

long SpeedLimit::bufferSize(long usual) const
{
    if (m_rate == 0)
        return usual;
    return std::clamp(long(m_rate / 32), smallestBlock, std::max(usual, smallestBlock));
}
