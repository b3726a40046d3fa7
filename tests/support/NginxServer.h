#pragma once

// A real nginx for tests: started as the current user in a folder of its own
// (configuration, logs, temporary files, pid), in the foreground, on a free
// port of 127.0.0.1, serving one folder. By default it speaks TLS with a
// certificate made for it at start (trusted by pointing SSL_CERT_FILE or
// CURL_CA_BUNDLE at certificateFile()) and offers HTTP/2. Stopped when it goes.

#include "tests/support/ServerProcess.h"

#include <QString>
#include <QTemporaryDir>
#include <cstddef>
#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

struct NginxSetup {
    // The folder served as the site's root.
    QString folder;
    bool tls = true;
    // Offered over TLS by ALPN; without TLS the server speaks HTTP/1.1 only.
    bool http2 = true;
    // Bytes a second for each answer's body (nginx's limit_rate); 0: as fast as it goes.
    std::size_t limitRate = 0;
    // More directives for the server block, as written in nginx's configuration.
    std::string extraServerLines;
};

// One line of the server's access log: a request it has finished answering.
struct NginxRequest {
    // The connection's serial number: requests on one connection share it.
    long connection = 0;
    std::string method;
    std::string target;
    // "HTTP/1.0", "HTTP/1.1", "HTTP/2.0".
    std::string protocol;
    int status = 0;
    long long bodyBytes = 0;
    // The request's Range and If-Range headers; "" when absent.
    std::string range;
    std::string ifRange;
};

class NginxServer {
public:
    explicit NginxServer(NginxSetup setup);
    ~NginxServer();
    NginxServer(const NginxServer&) = delete;
    NginxServer& operator=(const NginxServer&) = delete;

    bool isRunning() const;
    // Why the server is not running, for the test's failure message: nginx or openssl is not
    // installed, the configuration was refused, or it ended.
    const std::string& problem() const { return m_problem; }

    std::uint16_t port() const { return m_port; }
    // "https://127.0.0.1:PORT" (or http://) followed by target.
    std::string url(std::string_view target) const;
    // The PEM certificate that vouches for the server (it is its own authority).
    QString certificateFile() const;
    // A folder of hashed certificates (for SSL_CERT_DIR) that holds the same certificate.
    QString certificateFolder() const;

    // The requests answered so far, in the order nginx finished them.
    std::vector<NginxRequest> requests() const;

    // Ends the server (and every connection it holds); safe to call twice.
    void stop();

private:
    bool makeCertificate();
    bool writeConfiguration();
    bool launch();

    NginxSetup m_setup;
    QTemporaryDir m_place;
    ServerProcess m_process;
    std::uint16_t m_port = 0;
    std::string m_problem;
};
