/*
 * Builds pages and videos out of plain GET routes on the loopback server, and finds requests again
 * in its record. A page holds the absolute address of its video, so both come from the same port.
 */
#include "tests/support/VideoPages.h"

#include "tests/support/LoopbackServer.h"

#include <algorithm>

std::string videoBytes(std::size_t count)
{
    std::string body(count, '\0');
    // Repeats the letters a to w. As 23 shares no factor with powers of two, a piece of 1024 bytes
    // moved by its own length is 12 letters out of step and shows.
    for (std::size_t i = 0; i < count; ++i)
        body[i] = static_cast<char>('a' + i % 23);
    return body;
}

std::string servePutFilePage(LoopbackServer& server, const std::string& name, const std::string& videoTarget)
{
    const std::string target = "/www.putfile.com/" + name;
    server.route("GET", target,
        ScriptedResponse::ok("<html><a href=\"" + server.url(videoTarget) + "\">x</a></html>"));
    return server.url(target);
}

void serveVideo(LoopbackServer& server, const std::string& target, std::string body)
{
    server.route("GET", target, ScriptedResponse::ok(std::move(body), "video/x-flv"));
}

std::string serveVideoPage(LoopbackServer& server, const std::string& name, std::string body)
{
    serveVideo(server, "/v/" + name, std::move(body));
    return servePutFilePage(server, name, "/v/" + name);
}

long firstGetIndex(const LoopbackServer& server, const std::string& target)
{
    const auto requests = server.requests();
    // Indexes count all recorded requests, so those of two targets can be compared directly.
    const auto hit = std::find_if(requests.begin(), requests.end(),
        [&](const RecordedRequest& r) { return r.method == "GET" && r.target == target; });
    return hit == requests.end() ? -1 : static_cast<long>(hit - requests.begin());
}
