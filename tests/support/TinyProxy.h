#pragma once

// A real HTTP proxy for tests: Debian's tinyproxy, started as the current user in
// a folder of its own, in the foreground, on a free port of 127.0.0.1. It
// forwards plain requests and tunnels TLS with CONNECT; with a user it asks
// for basic credentials (407 without them).

#include "tests/support/ServerProcess.h"

#include <QTemporaryDir>
#include <cstdint>
#include <string>
#include <vector>

struct TinyProxySetup {
    // Both or neither.
    std::string user;
    std::string password;
};

class TinyProxy {
public:
    explicit TinyProxy(const TinyProxySetup& setup = {});
    TinyProxy(const TinyProxy&) = delete;
    TinyProxy& operator=(const TinyProxy&) = delete;

    bool isRunning() const { return m_process.isRunning(); }
    // Why it is not running: tinyproxy is not installed, or it ended.
    const std::string& problem() const { return m_problem; }
    std::uint16_t port() const { return m_port; }
    // "http://127.0.0.1:PORT", without credentials.
    std::string address() const;

    // The request lines the proxy was asked, in order: "GET http://host:port/path HTTP/1.1",
    // "CONNECT host:port HTTP/1.1".
    std::vector<std::string> requests() const;

private:
    QTemporaryDir m_place;
    ServerProcess m_process;
    std::uint16_t m_port = 0;
    std::string m_problem;
};
