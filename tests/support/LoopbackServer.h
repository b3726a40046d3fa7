#pragma once

// A small HTTP server for tests: binds 127.0.0.1 on a free port and serves on
// a thread of its own, beside the test. Every answer is scripted to the byte.

#include <chrono>
#include <cstdint>
#include <memory>
#include <mutex>
#include <optional>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

// A rate that several answers share, as a link of that speed would: each byte
// any of them sends takes its turn.
class SharedRate {
public:
    explicit SharedRate(std::size_t bytesPerSecond)
        : m_bytesPerSecond(bytesPerSecond)
    {
    }
    std::size_t bytesPerSecond() const { return m_bytesPerSecond; }
    // When count more bytes may go out.
    std::chrono::steady_clock::time_point reserve(std::size_t count);

private:
    std::size_t m_bytesPerSecond;
    std::mutex m_mutex;
    std::chrono::steady_clock::time_point m_next {};
};

struct ScriptedResponse {
    // Status line and header lines exactly as sent, each ending in "\r\n",
    // followed by the empty line "\r\n". Nothing is added to it.
    std::string head;
    std::string body;
    // Send the body as chunked transfer coding in pieces of chunkSize (the head must say so).
    bool chunked = false;
    std::size_t chunkSize = 1024;
    // Wait this long before sending the head.
    std::chrono::milliseconds delay { 0 };
    // Close the connection after this many bytes of the body (bytes of the body itself, not of
    // the chunk framing; a cut inside a chunk leaves it short). The client sees an orderly close.
    std::optional<std::size_t> closeAfterBodyBytes;
    // With closeAfterBodyBytes: reset the connection there (RST) instead of closing it in order.
    bool resetAtClose = false;
    // Stop sending for this long after this many bytes of the body, then go on.
    std::optional<std::size_t> stallAfterBodyBytes;
    std::chrono::milliseconds stallFor { 0 };

    // Answer a GET whose "Range: bytes=A-B" (or "A-") lies within the body with
    // "206 Partial Content", those bytes and a Content-Range, keeping the head's other
    // lines; a Range that does not fit gets "416 Range Not Satisfiable". Without this the
    // Range header is ignored and the whole answer goes out.
    bool servesRanges = false;
    // With servesRanges: every range answer is reset after this many bytes of its body, as a
    // server whose ranges break does; the whole answer goes out as scripted.
    std::optional<std::size_t> rangeResetAfterBodyBytes;
    // With servesRanges: every range answer carries at most this many bytes of its body, its
    // Content-Length saying so and its Content-Range the bytes asked for, as a broken server's.
    std::optional<std::size_t> rangeBodyBytes;
    // When not empty: a GET with a Range header gets this head (and no body) instead,
    // as a server that allows one connection per file answers a second one.
    std::string rangeRefusal;
    // Every answer to a GET with a Range header (a range or its refusal) waits this long more
    // before its head, as a server slow to answer a further connection does.
    std::chrono::milliseconds rangeDelay { 0 };
    // When not empty ("name=value"): a request whose Cookie header does not hold this cookie
    // gets "403 Forbidden" instead, as a site answers a visitor it does not know.
    std::string requiredCookie;
    // Send the body at most this fast on each connection (0: as fast as it goes).
    std::size_t bytesPerSecond = 0;
    // Send the body of every answer of this route through one shared rate.
    std::shared_ptr<SharedRate> sharedRate;

    // "HTTP/1.1 200 OK" with Content-Type and Content-Length.
    static ScriptedResponse ok(std::string body, std::string_view contentType = "text/html");
    // A redirection to location, "HTTP/1.1 <code> Found" with Content-Length: 0.
    static ScriptedResponse redirect(std::string_view location, int code = 302);
    // Any status line, e.g. "HTTP/1.0 404 Not Found", then the given extra header lines
    // (each without CR LF), Content-Length and body.
    static ScriptedResponse status(
        std::string_view statusLine, std::string body = {}, const std::vector<std::string>& headerLines = {});
};

// A file served as a server of large files serves it: its head names its length, ETag and
// Last-Modified, and a GET with "Range: bytes=N-" (or "N-M") gets those bytes as 206 when the server offers
// ranges (and If-Range, if sent, still names this version), or 416 when N is past the end.
struct ServedFile {
    std::string body;
    std::string etag = "\"v1\"";
    std::string lastModified = "Tue, 01 Feb 2022 10:00:00 GMT";
    bool ranges = true;
    std::string contentType = "video/mp4";
    // Positions in the file at which the connection is closed, each once: an answer that
    // would send the byte at a cut is closed before it.
    std::vector<std::size_t> cutsAt;
    // Every answer is closed after this many bytes of its own body.
    std::optional<std::size_t> cutEachAnswerAfter;
    // A position no answer gets past: each is closed before the byte there, also one that
    // would begin with it (after its head, with no byte of its body).
    std::optional<std::size_t> brokenAt;
    // With a cut: reset the connection there (RST) instead of closing it in order.
    bool resetAtCut = false;
    // Send each answer's body at most this fast (0: as fast as it goes).
    std::size_t bytesPerSecond = 0;
    // As ScriptedResponse::requiredCookie.
    std::string requiredCookie;
};

struct RecordedRequest {
    std::string method;
    std::string target; // as sent: a path, or an absolute address when a proxy is spoken to
    std::string version;
    std::vector<std::pair<std::string, std::string>> headers;
    // Which connection it came on: 1 for the first the server accepted, and so on.
    int connection = 0;
    // How many requests the server had received (this one included) when its answer had
    // gone out or its client had left; 0 while it goes on. A request whose position among
    // them is below this one's came while this one was being answered.
    std::size_t receivedWhenAnswered = 0;
    // The value of the first header of that name, compared without regard to case; "" when absent.
    std::string header(std::string_view name) const;
    // Whether the Cookie header holds the cookie "name=value".
    bool hasCookie(std::string_view cookie) const;
};

class LoopbackServer {
public:
    LoopbackServer();
    ~LoopbackServer();
    LoopbackServer(const LoopbackServer&) = delete;
    LoopbackServer& operator=(const LoopbackServer&) = delete;

    std::uint16_t port() const;
    // "http://127.0.0.1:PORT" followed by target.
    std::string url(std::string_view target) const;

    // Answers requests for target (path and query, exact) with method ("GET", "HEAD", or "*"
    // for any). A HEAD request without a HEAD route gets the "*" or GET route's head and no body.
    // Unrouted requests get "HTTP/1.1 404 Not Found". A later route replaces an earlier one.
    void route(std::string_view method, std::string_view target, ScriptedResponse response);

    // Serves file at target (GET and HEAD); a later call replaces the file, as a new version.
    // A file served goes before a route of the same target.
    void serveFile(std::string_view target, ServedFile file);
    // The file at target is no longer served: a route of the target answers from now on.
    void stopServing(std::string_view target);
    // Answers the requests for target with the responses in order, then with the last one
    // again and again.
    void routeInTurn(
        std::string_view method, std::string_view target, std::vector<ScriptedResponse> responses);

    // Closes every connection that is sending a body now, each where it stands, as a
    // network that goes away would; answers that begin later go out whole.
    void cutEveryConnection();

    // Body bytes sent in all answers so far (of the body itself, without chunk framing).
    std::size_t bodyBytesSent() const;

    // Answers going out now: each ends when its last byte is sent or its client has gone
    // (after that bodyBytesSent() counts none of its bytes more).
    int answersUnderWay() const;

    // The most connections that carried a request at once (from its head to the end of its
    // answer), as a server that limits the connections of one address counts them.
    int peakBusyConnections() const;

    std::vector<RecordedRequest> requests() const;
    // How many of them had this method ("GET", "HEAD").
    std::size_t requestCount(std::string_view method) const;

private:
    struct Impl;
    std::unique_ptr<Impl> m_impl;
};
