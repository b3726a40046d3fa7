#pragma once

// How many requests each server is answering for this program at once, counted
// across every connection pool that shares one table: with several items
// downloading at once, each over connections of its own, a server is never
// asked by more of them together than the limit. What counts is a connection
// that carries a request, as a server that limits the connections of one
// address counts them; a kept connection that waits idle does not. A request
// redirected to another server counts with the server it goes on to, where it
// waits in line as any other (HttpConnectionPool::redirected).
//
// A request waits in line for its server until one of its connections is free.
// The line is first come, first served: of the requests waiting, only as many
// as there are free connections may take one, so that nobody overtakes those
// before it and items begin in the order they asked. A transfer adds a
// connection only where nobody waits (room()).

#include <cstdint>
#include <memory>
#include <string>

class ServerConnections {
    struct Lines;

public:
    // limit: connections to one server at most (at least 1).
    explicit ServerConnections(int limit);
    ~ServerConnections();
    ServerConnections(const ServerConnections&) = delete;
    ServerConnections& operator=(const ServerConnections&) = delete;

    int limit() const;

    // A request's place with its server: in line until admitted, then one of the server's
    // connections. Leaving the place (destroying it) gives the connection back, or leaves
    // the line. Safe to use from any thread; the table may go before its places.
    class Place {
    public:
        Place() = default;
        Place(Place&& other) noexcept;
        Place& operator=(Place&& other) noexcept;
        ~Place();

        // Takes a connection when this place's turn has come and one is free; true once it
        // holds one.
        bool admitted();
        bool holds() const { return m_holds; }
        const std::string& server() const { return m_server; }

    private:
        friend class ServerConnections;
        void leave();

        std::shared_ptr<Lines> m_lines;
        std::string m_server;
        std::uint64_t m_ticket = 0;
        bool m_holds = false;
    };

    // Joins the line of url's server.
    Place join(const std::string& url);
    // How many connections a transfer may add to url's server now: the free ones, less those
    // that requests in line wait for.
    int room(const std::string& url) const;
    // Connections of url's server that carry a request now.
    int busy(const std::string& url) const;

    // What makes two addresses one server: scheme, host (in lower case) and port, the
    // scheme's own where none is given. An address that cannot be read is a server of its own.
    static std::string serverOf(const std::string& url);

private:
    std::shared_ptr<Lines> m_lines;
};
