#pragma once

// What every HTTP request of the program shares: one libcurl multi handle,
// whose connection cache and name cache outlive the sessions opened over it,
// and a share handle for TLS sessions, so that page, HEAD and transfer of
// every item go over a connection already open to their server. Sessions come
// and go as the Download rules say; the pool lives as long as its owner.

#include "transfer/http/ServerConnections.h"

#include <chrono>
#include <cstddef>
#include <curl/curl.h>
#include <memory>
#include <string>
#include <unordered_map>
#include <utility>
#include <vector>

class SpeedLimit;

class HttpConnectionPool {
public:
    // Null when libcurl cannot make the handles.
    static std::shared_ptr<HttpConnectionPool> create();
    ~HttpConnectionPool();
    HttpConnectionPool(const HttpConnectionPool&) = delete;
    HttpConnectionPool& operator=(const HttpConnectionPool&) = delete;

    // Gives handle the pool's TLS session cache; it must be added here, not elsewhere.
    void share(CURL* handle) const;
    // Starts handle's transfer; under a table of server connections it may first wait in
    // line for its server (its address as set), and perform() starts it in its turn.
    bool add(CURL* handle);
    void remove(CURL* handle);

    // A transfer that has ended: its handle and libcurl's result.
    using Finished = std::pair<CURL*, CURLcode>;

    // Moves every transfer of the pool on as far as it can go without waiting,
    // and gives back those that have ended. The pool knows nothing of who made
    // a handle: its owner passes each one on.
    std::vector<Finished> perform();
    // Waits at most maxWait for network activity.
    void poll(std::chrono::milliseconds maxWait);
    // The handles that perform() started after they had waited in line, since the last call:
    // their requests' clocks start now.
    std::vector<CURL*> takeAdmitted() { return std::exchange(m_admitted, {}); }
    // Whether handle waits in line for its server: its silence is no stall.
    bool inLine(CURL* handle) const;
    // handle's answer redirects it to url. Its connection counts with the server it talks
    // to: the place moves to url's server when one is free there now (true: libcurl follows).
    // Else false, and the caller ends the transfer; perform() then keeps it in that server's
    // line and begins it again at url in its turn, instead of passing it back as ended.
    bool redirected(CURL* handle, const std::string& url);

    // The table that counts this pool's requests to each server with those of other pools,
    // so that together they keep to its limit; none when null. Given before the first request.
    void setServerConnections(std::shared_ptr<ServerConnections> servers);
    // How many connections a transfer may add to url's server now (a great many without a table).
    int room(const std::string& url) const;

    // The budget that every transfer of the pool draws its received bytes from; none when
    // null. Given before the transfers start; its rate may change at any time.
    void setSpeedLimit(std::shared_ptr<SpeedLimit> limit);
    // For a write callback: whether handle may take bytes now; when not, the callback
    // pauses it, and perform() lets it go on once the budget allows.
    bool admit(CURL* handle, std::size_t bytes);
    // The receive block for a handle made now.
    long bufferSize(long usual) const;

private:
    HttpConnectionPool(CURLM* multi, CURLSH* shared);

    // Starts the handles whose turn has come, in the order they joined the line.
    void admitWaiting(std::vector<Finished>& failed);

    CURLM* m_multi;
    CURLSH* m_shared;
    std::shared_ptr<SpeedLimit> m_speedLimit;
    std::shared_ptr<ServerConnections> m_servers;
    // Handles in line for their server, in the order they were added, and the places of those
    // that carry a request.
    std::vector<std::pair<CURL*, ServerConnections::Place>> m_waiting;
    std::unordered_map<CURL*, ServerConnections::Place> m_held;
    // Handles ended at a redirection, with where they go and their place in its server's line.
    struct Moving {
        std::string url;
        ServerConnections::Place place;
    };
    std::unordered_map<CURL*, Moving> m_moving;
    // The redirections of each handle begun again elsewhere, and those followed before: beyond
    // libcurl's limit of one transfer, a chain is left to libcurl, which ends it at that limit.
    std::unordered_map<CURL*, int> m_moves;
    std::vector<CURL*> m_admitted;
};
