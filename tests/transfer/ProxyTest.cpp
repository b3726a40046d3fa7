// Requests through a real proxy (tinyproxy): chosen by address, or taken from
// the environment as curl takes it, and never where the user did not choose one.

#include "tests/support/LoopbackServer.h"
#include "tests/support/NginxServer.h"
#include "tests/support/ScopedEnvironment.h"
#include "tests/support/TestFiles.h"
#include "tests/support/TinyProxy.h"
#include "transfer/Download.h"
#include "transfer/http/ProxyChoice.h"

#include <QTemporaryDir>
#include <gmock/gmock.h>
#include <gtest/gtest.h>
#include <map>
#include <optional>

using ::testing::ElementsAre;
using ::testing::HasSubstr;
using ::testing::IsEmpty;
using ::testing::Not;

namespace {

// The variables of the machine running the test must not decide where its requests go
// or what they trust.
constexpr const char* networkVariables[] = { "http_proxy", "HTTP_PROXY", "https_proxy", "HTTPS_PROXY",
    "all_proxy", "ALL_PROXY", "no_proxy", "NO_PROXY", "CURL_CA_BUNDLE", "SSL_CERT_FILE", "SSL_CERT_DIR" };

class ProxyTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        ASSERT_TRUE(dir.isValid());
        for (const char* name : networkVariables)
            environment.unset(name);
        ServedFile file;
        file.body = std::string(50'000, 'p');
        server.serveFile("/v.mp4", file);
    }

    // Asks about the file, then fetches it, with proxy.
    bool fetch(Download& download, const std::string& url, const ProxyChoice& proxy)
    {
        download.setProxy(proxy);
        download.setConnectionLimit(1);
        download.setUrl(url);
        download.RequestInformation();
        download.setLocalFile(dir.filePath(QStringLiteral("v.mp4")).toStdString());
        return download.StartDownload();
    }

    static ProxyChoice choice(const std::string& text)
    {
        const auto parsed = ProxyChoice::parse(text);
        EXPECT_TRUE(parsed) << text;
        return parsed.value_or(ProxyChoice());
    }

    QTemporaryDir dir;
    ScopedEnvironment environment;
    LoopbackServer server;
};

} // namespace

TEST(ProxyChoiceTest, ReadsTheSettingsText)
{
    using Kind = ProxyChoice::Kind;
    struct Case {
        const char* text;
        std::optional<Kind> kind;
        std::string address;
        std::string shown;
        std::string withoutPassword;
    } cases[] = {
        { "", Kind::Direct, "", "direct", "" },
        { "  \t", Kind::Direct, "", "direct", "" },
        { "system", Kind::System, "", "system", "system" },
        { " System ", Kind::System, "", "system", "system" },
        { "http://proxy.example:3128", Kind::Address, "http://proxy.example:3128",
            "http://proxy.example:3128", "http://proxy.example:3128" },
        { "proxy.example:3128", Kind::Address, "http://proxy.example:3128", "http://proxy.example:3128",
            "http://proxy.example:3128" },
        { "https://alice:s3cret@proxy.example:443", Kind::Address, "https://alice:s3cret@proxy.example:443",
            "https://alice:***@proxy.example:443", "https://alice@proxy.example:443" },
        { "socks5h://bob:p%40ss@10.0.0.1:1080", Kind::Address, "socks5h://bob:p%40ss@10.0.0.1:1080",
            "socks5h://bob:***@10.0.0.1:1080", "socks5h://bob@10.0.0.1:1080" },
        { "socks5://carol@10.0.0.1", Kind::Address, "socks5://carol@10.0.0.1", "socks5://carol@10.0.0.1",
            "socks5://carol@10.0.0.1" },
        { "ftp://proxy.example", std::nullopt, "", "", "" },
        { "file:///etc/passwd", std::nullopt, "", "", "" },
        { "http://", std::nullopt, "", "", "" },
        { "http://proxy example:3128", std::nullopt, "", "", "" },
        { "http://proxy.example:3128\n", Kind::Address, "http://proxy.example:3128",
            "http://proxy.example:3128", "http://proxy.example:3128" },
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.text);
        const auto parsed = ProxyChoice::parse(c.text);
        ASSERT_EQ(parsed.has_value(), c.kind.has_value());
        if (!parsed)
            continue;
        EXPECT_EQ(parsed->kind(), *c.kind);
        EXPECT_EQ(parsed->address(), c.address);
        EXPECT_EQ(parsed->shown(), c.shown);
        EXPECT_EQ(parsed->withoutPassword(), c.withoutPassword);
        EXPECT_EQ(parsed->hasPassword(), c.shown.find("***") != std::string::npos);
    }
}

TEST_F(ProxyTest, RequestsGoThroughTheProxyOnlyWhereTheUserChoseOne)
{
    TinyProxy proxy;
    ASSERT_TRUE(proxy.isRunning()) << proxy.problem();
    const std::string url = server.url("/v.mp4");
    struct Case {
        const char* name;
        std::string setting;
        std::map<const char*, std::string> variables;
        bool throughProxy;
    } cases[] = {
        { "the default: direct, whatever the environment says", "", { { "http_proxy", proxy.address() } },
            false },
        { "system, with http_proxy", "system", { { "http_proxy", proxy.address() } }, true },
        { "system, with all_proxy", "system", { { "all_proxy", proxy.address() } }, true },
        { "system, the server in no_proxy", "system",
            { { "http_proxy", proxy.address() }, { "no_proxy", "127.0.0.1" } }, false },
        { "system, nothing set", "system", {}, false },
        { "an address", proxy.address(), {}, true },
        { "an address, the scheme left out", proxy.address().substr(7), {}, true },
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        ScopedEnvironment variables;
        for (const auto& [name, value] : c.variables)
            variables.set(name, value);
        const std::size_t before = proxy.requests().size();
        Download download;

        EXPECT_TRUE(fetch(download, url, choice(c.setting))) << download.failureDetail();

        EXPECT_TRUE(readFile(dir.filePath(QStringLiteral("v.mp4"))) == std::string(50'000, 'p'));
        const auto requests = proxy.requests();
        const std::vector<std::string> asked(
            requests.begin() + static_cast<std::ptrdiff_t>(before), requests.end());
        if (c.throughProxy)
            EXPECT_THAT(asked, ElementsAre("HEAD " + url + " HTTP/1.1", "GET " + url + " HTTP/1.1"));
        else
            EXPECT_THAT(asked, IsEmpty());
    }
}

TEST_F(ProxyTest, TlsGoesThroughTheProxysTunnelWithItsCredentials)
{
    QTemporaryDir served;
    ASSERT_TRUE(served.isValid());
    ASSERT_TRUE(writeFile(served.filePath(QStringLiteral("clip.mp4")), QByteArray(70'000, 'c')));
    NginxSetup setup;
    setup.folder = served.path();
    NginxServer nginx(setup);
    ASSERT_TRUE(nginx.isRunning()) << nginx.problem();
    environment.set("SSL_CERT_FILE", nginx.certificateFile());
    TinyProxy proxy({ "alice", "s3cret" });
    ASSERT_TRUE(proxy.isRunning()) << proxy.problem();
    const std::string withCredentials = "http://alice:s3cret@127.0.0.1:" + std::to_string(proxy.port());

    Download download;
    EXPECT_TRUE(fetch(download, nginx.url("/clip.mp4"), choice(withCredentials))) << download.failureDetail();
    EXPECT_TRUE(readFile(dir.filePath(QStringLiteral("v.mp4"))) == std::string(70'000, 'c'));
    const std::string tunnel = "CONNECT 127.0.0.1:" + std::to_string(nginx.port()) + " HTTP/1.1";
    EXPECT_THAT(proxy.requests(), ElementsAre(tunnel));

    // A wrong password: the tunnel is refused, and the reason does not show the password.
    Download refused;
    EXPECT_FALSE(fetch(refused, nginx.url("/clip.mp4"),
        choice("http://alice:wrong-secret@127.0.0.1:" + std::to_string(proxy.port()))));
    EXPECT_THAT(refused.failureDetail(), Not(HasSubstr("wrong-secret")));
}

TEST_F(ProxyTest, AFailureOnADirectConnectionSaysThatTheEnvironmentNamesAProxy)
{
    // Nothing listens on port 1 of this machine.
    const std::string unreachable = "http://127.0.0.1:1/v.mp4";
    struct Case {
        const char* name;
        std::string setting;
        std::map<const char*, std::string> variables;
        std::optional<std::string> hint;
    } cases[] = {
        { "direct, https_proxy set", "", { { "https_proxy", "http://127.0.0.1:9" } },
            "the environment sets https_proxy, but Tarvik connects directly unless its Proxy setting is "
            "\"system\" or a proxy's address" },
        { "direct, http_proxy and ALL_PROXY set", "",
            { { "http_proxy", "http://127.0.0.1:9" }, { "ALL_PROXY", "http://127.0.0.1:9" } },
            "the environment sets http_proxy, ALL_PROXY, but" },
        { "direct, nothing set", "", {}, std::nullopt },
        { "an address: the proxy was used", "http://127.0.0.1:9", { { "http_proxy", "http://127.0.0.1:9" } },
            std::nullopt },
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        ScopedEnvironment variables;
        for (const auto& [name, value] : c.variables)
            variables.set(name, value);
        Download download;

        EXPECT_FALSE(fetch(download, unreachable, choice(c.setting)));

        if (c.hint)
            EXPECT_THAT(download.failureDetail(), HasSubstr(*c.hint));
        else
            EXPECT_THAT(download.failureDetail(), Not(HasSubstr("the environment sets")));
    }
}
