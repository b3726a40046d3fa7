#pragma once

// A bare TCP listener on 127.0.0.1 for what the scripted server cannot show:
// the first bytes a client sends, or a connection that is never accepted.

#include <chrono>
#include <cstdint>
#include <string>

class RawListener {
public:
    explicit RawListener(int backlog = 8);
    ~RawListener();
    RawListener(const RawListener&) = delete;
    RawListener& operator=(const RawListener&) = delete;

    std::uint16_t port() const { return m_port; }
    // Takes up the whole accept queue (with a backlog of 0), so that the next
    // connection attempt gets no answer at all.
    void fillAcceptQueue();
    // Whether a client has connected and waits to be accepted.
    bool hasPendingConnection() const;
    // Accepts one connection and returns what arrives on it within timeout.
    std::string acceptAndRead(std::chrono::milliseconds timeout);

private:
    int m_fd = -1;
    int m_filler = -1;
    std::uint16_t m_port = 0;
};

// A port on 127.0.0.1 on which nothing listens.
std::uint16_t closedPort();
