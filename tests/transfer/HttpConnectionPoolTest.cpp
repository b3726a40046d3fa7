// The pool on its own, with bare libcurl handles: it moves their transfers on
// and gives back the ones that ended, with libcurl's result, to whoever drives it.

#include "transfer/http/HttpConnectionPool.h"

#include "tests/support/LoopbackServer.h"
#include "tests/support/RawListener.h"

#include <chrono>
#include <gtest/gtest.h>
#include <map>
#include <string>

using namespace std::chrono_literals;

namespace {

// Claims all the bytes as taken; a smaller number would make libcurl end the transfer with a write
// error.
std::size_t discardBody(char*, std::size_t size, std::size_t count, void*)
{
    return size * count;
}

// Owns its libcurl handle. A handle added to a pool has to be removed from it before this object
// goes out of scope, as libcurl wants a handle out of its multi handle before cleanup.
struct EasyHandle {
    explicit EasyHandle(const std::string& url)
        : handle(curl_easy_init())
    {
        curl_easy_setopt(handle, CURLOPT_URL, url.c_str());
        curl_easy_setopt(handle, CURLOPT_PROXY, "");
        curl_easy_setopt(handle, CURLOPT_WRITEFUNCTION, &discardBody);
    }
    ~EasyHandle() { curl_easy_cleanup(handle); }
    CURL* handle;
};

// Drives the pool until count transfers have ended (or a generous time has passed).
std::map<CURL*, CURLcode> driveUntilEnded(HttpConnectionPool& pool, std::size_t count)
{
    // Fewer than count entries come back when the deadline passes first, so callers check the size
    // before they look up a result.
    std::map<CURL*, CURLcode> ended;
    const auto deadline = std::chrono::steady_clock::now() + 10s;
    while (ended.size() < count && std::chrono::steady_clock::now() < deadline) {
        for (const auto& [handle, result] : pool.perform())
            ended.emplace(handle, result);
        pool.poll(10ms);
    }
    return ended;
}

// A refused connection is an ended transfer like a served one: both come back from perform(), told
// apart by their result.
TEST(HttpConnectionPoolTest, GivesBackEveryEndedTransferWithItsResult)
{
    LoopbackServer server;
    server.route("GET", "/a", ScriptedResponse::ok("first"));
    const auto pool = HttpConnectionPool::create();
    ASSERT_TRUE(pool);
    EasyHandle served(server.url("/a"));
    EasyHandle refused("http://127.0.0.1:" + std::to_string(closedPort()) + "/b");
    ASSERT_TRUE(pool->add(served.handle));
    ASSERT_TRUE(pool->add(refused.handle));

    const auto ended = driveUntilEnded(*pool, 2);

    ASSERT_EQ(ended.size(), 2u);
    EXPECT_EQ(ended.at(served.handle), CURLE_OK);
    EXPECT_EQ(ended.at(refused.handle), CURLE_COULDNT_CONNECT);
    // Each end is given back once.
    EXPECT_TRUE(pool->perform().empty());
    pool->remove(served.handle);
    pool->remove(refused.handle);
}

TEST(HttpConnectionPoolTest, KeepsTheConnectionForTheNextHandle)
{
    LoopbackServer server;
    server.route("GET", "/a", ScriptedResponse::ok("one"));
    const auto pool = HttpConnectionPool::create();
    ASSERT_TRUE(pool);
    // The first handle is cleaned up before the second is made, so a connection that survives must
    // be kept by the pool. share() comes before add() to have the handle use it from the start.
    for (int i = 0; i < 2; ++i) {
        EasyHandle easy(server.url("/a"));
        pool->share(easy.handle);
        ASSERT_TRUE(pool->add(easy.handle));
        ASSERT_EQ(driveUntilEnded(*pool, 1).size(), 1u);
        pool->remove(easy.handle);
    }
    const auto requests = server.requests();
    ASSERT_EQ(requests.size(), 2u);
    // The server recorded the same connection for both requests, so the second opened none.
    EXPECT_EQ(requests[0].connection, requests[1].connection);
}

} // namespace
