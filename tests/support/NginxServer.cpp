/*
 * Runs a real nginx for a test and reads back the requests it answered. The constructor does the
 * whole start: it checks the temporary folder and the program, makes a certificate when TLS is
 * wanted, then picks a port, writes a configuration for that port and launches. A step that fails
 * leaves its reason in m_problem and no server running, so a test asks isRunning() before it uses
 * url(). The log format set in writeConfiguration(), the splitting in fields() and the positions
 * read in requests() depend on one another and must change together.
 */
#include "tests/support/NginxServer.h"

#include "tests/support/TestFiles.h"

#include <QDir>
#include <QFile>
#include <sstream>

using namespace Qt::Literals::StringLiterals;

namespace {

std::string quoted(const QString& path)
{
    return '"' + path.toStdString() + '"';
}

// nginx writes a quote, a backslash and bytes outside printable ASCII in a logged value as \xHH.
std::string unescaped(const std::string& logged)
{
    std::string text;
    for (std::size_t i = 0; i < logged.size(); ++i) {
        // Both hex digits must be there, so a cut-off "\x4" at the end is copied as it stands. In
        // a\x22b the backslash is at 1, the digits "22" at 3 and 4 become a quote, and i moves to
        // 4, so that the loop goes on at b.
        if (logged[i] == '\\' && i + 3 < logged.size() && logged[i + 1] == 'x') {
            text += char(std::stoi(logged.substr(i + 2, 2), nullptr, 16));
            i += 3;
        } else {
            text += logged[i];
        }
    }
    return text;
}

// The log's fields are separated by tabs, which nginx escapes inside values; "-" is empty.
std::vector<std::string> fields(const std::string& line)
{
    std::vector<std::string> parts;
    std::size_t start = 0;
    // A line with n tabs gives n + 1 parts, empty ones included, which keeps every value at its
    // fixed position. "GET", tab, "-", tab gives "GET", "" and "".
    for (;;) {
        const std::size_t tab = line.find('\t', start);
        std::string part = line.substr(start, tab == std::string::npos ? std::string::npos : tab - start);
        parts.push_back(part == "-" ? std::string() : unescaped(part));
        if (tab == std::string::npos)
            return parts;
        start = tab + 1;
    }
}

} // namespace

NginxServer::NginxServer(NginxSetup setup)
    : m_setup(std::move(setup))
{
    if (!m_place.isValid()) {
        m_problem = "no temporary folder for nginx";
        return;
    }
    if (ServerProcess::find(u"nginx"_s).isEmpty()) {
        m_problem = ServerProcess::missingText("nginx", "nginx");
        return;
    }
    if (m_setup.tls && !makeCertificate())
        return;
    // Another process can take the port between freePort() and nginx's own bind, so a failed
    // launch is tried again with a new port and a configuration rewritten for it. A cause that
    // stays, such as a refused directive, fails all five attempts, and m_problem then tells of the
    // last one.
    for (int attempt = 0; attempt < 5 && !isRunning(); ++attempt) {
        m_port = ServerProcess::freePort();
        if (m_port == 0) {
            m_problem = "no free port on 127.0.0.1";
            return;
        }
        if (!writeConfiguration())
            return;
        launch();
    }
}

NginxServer::~NginxServer()
{
    // nginx has to end while its folder still exists: m_place deletes the folder when the members
    // are destroyed after this.
    stop();
}

bool NginxServer::isRunning() const
{
    return m_process.isRunning();
}

std::string NginxServer::url(std::string_view target) const
{
    return (m_setup.tls ? "https://127.0.0.1:" : "http://127.0.0.1:") + std::to_string(m_port)
        + std::string(target);
}

QString NginxServer::certificateFile() const
{
    return m_place.filePath(u"certificate.pem"_s);
}

QString NginxServer::certificateFolder() const
{
    return m_place.filePath(u"authorities"_s);
}

bool NginxServer::makeCertificate()
{
    const QString openssl = ServerProcess::find(u"openssl"_s);
    if (openssl.isEmpty()) {
        m_problem = ServerProcess::missingText("openssl", "openssl");
        return false;
    }
    // Runs one openssl command and waits up to 30 s. The channels are merged because openssl
    // explains its failures on standard error, and that text goes into m_problem. The first
    // argument names the command in the message, so the list must not be empty.
    const auto run = [&](const QStringList& arguments) {
        QProcess maker;
        maker.setProcessChannelMode(QProcess::MergedChannels);
        maker.start(openssl, arguments);
        if (!maker.waitForFinished(30000) || maker.exitStatus() != QProcess::NormalExit
            || maker.exitCode() != 0) {
            m_problem = "openssl " + arguments.front().toStdString()
                + " failed for the test certificate: " + maker.readAll().toStdString();
            return false;
        }
        return true;
    };
    // -x509 gives a self-signed certificate instead of a request, and -nodes leaves the key
    // unencrypted, so that nginx can load it without a passphrase. Clients check the host against
    // subjectAltName, which is why both the address and localhost are in it.
    if (!run({ u"req"_s, u"-x509"_s, u"-newkey"_s, u"ec"_s, u"-pkeyopt"_s, u"ec_paramgen_curve:prime256v1"_s,
            u"-nodes"_s, u"-days"_s, u"2"_s, u"-subj"_s, u"/CN=127.0.0.1"_s, u"-addext"_s,
            u"subjectAltName=IP:127.0.0.1,DNS:localhost"_s, u"-keyout"_s, m_place.filePath(u"key.pem"_s),
            u"-out"_s, certificateFile() }))
        return false;
    // OpenSSL finds an authority in a folder by a file name made from the subject's hash. The
    // rehash command makes those names for the certificates it finds, so the copy must be in place
    // before it runs.
    const QString folder = certificateFolder();
    if (!QDir().mkpath(folder) || !QFile::copy(certificateFile(), QDir(folder).filePath(u"test.pem"_s))) {
        m_problem = "cannot make the folder of the test certificate";
        return false;
    }
    return run({ u"rehash"_s, folder });
}

bool NginxServer::writeConfiguration()
{
    const QDir place(m_place.path());
    // Every path is set inside the temporary folder, because nginx's built-in defaults may lie
    // where the current user cannot write. The log format's "\\t" reaches nginx as \t, which nginx
    // turns into a tab; its eight fields stand in the order in which requests() reads them.
    std::ostringstream text;
    // One process as the current user: no workers switching to another user who
    // could not read the test's folders.
    text << "daemon off;\nmaster_process off;\n"
         << "pid " << quoted(place.filePath(u"nginx.pid"_s)) << ";\n"
         << "error_log " << quoted(place.filePath(u"error.log"_s)) << " info;\n"
         << "events { worker_connections 512; }\n"
         << "http {\n"
         << "  log_format tests '$connection\\t$request_method\\t$request_uri\\t$server_protocol\\t$status\\t"
            "$body_bytes_sent\\t$http_range\\t$http_if_range';\n"
         << "  access_log " << quoted(place.filePath(u"access.log"_s)) << " tests;\n";
    // nginx creates these folders when it starts, even for modules the test does not use, so each
    // one needs a place it can write to.
    for (const char* temp : { "client_body", "proxy", "fastcgi", "uwsgi", "scgi" })
        text << "  " << temp << "_temp_path " << quoted(place.filePath(QString::fromLatin1(temp))) << ";\n";
    text << "  types { video/mp4 mp4; video/x-flv flv; video/webm webm; text/html html; text/plain txt; }\n"
         << "  default_type application/octet-stream;\n"
         << "  server {\n"
         << "    listen 127.0.0.1:" << m_port << (m_setup.tls ? " ssl" : "")
         << (m_setup.tls && m_setup.http2 ? " http2" : "") << ";\n"
         << "    server_name localhost;\n"
         << "    root " << quoted(m_setup.folder) << ";\n";
    if (m_setup.tls) {
        // The key's name must stay the one that makeCertificate() passes to -keyout.
        text << "    ssl_certificate " << quoted(certificateFile()) << ";\n"
             << "    ssl_certificate_key " << quoted(place.filePath(u"key.pem"_s)) << ";\n";
    }
    if (m_setup.limitRate > 0)
        text << "    limit_rate " << m_setup.limitRate << ";\n";
    // The extra lines end the server block, so they must be complete directives with their own
    // semicolons or braces; the text after them closes the server and http blocks.
    text << m_setup.extraServerLines << "\n  }\n}\n";
    if (!writeFile(place.filePath(u"nginx.conf"_s), QByteArray::fromStdString(text.str()))) {
        m_problem = "cannot write nginx's configuration";
        return false;
    }
    return true;
}

bool NginxServer::launch()
{
    const QDir place(m_place.path());
    // -e sends errors to the test's folder even before nginx has read the error_log line of the
    // configuration.
    if (m_process.start(ServerProcess::find(u"nginx"_s),
            { u"-p"_s, place.path(), u"-e"_s, place.filePath(u"error.log"_s), u"-c"_s,
                place.filePath(u"nginx.conf"_s) },
            m_port, place.filePath(u"nginx.out"_s)))
        return true;
    // The error log holds the reason for a refused configuration or a port in use. It is appended
    // to, so after several attempts it also shows the earlier ones.
    m_problem = m_process.problem() + readFile(place.filePath(u"error.log"_s)).value_or("");
    return false;
}

std::vector<NginxRequest> NginxServer::requests() const
{
    std::vector<NginxRequest> entries;
    // The log is read anew at each call, and one that cannot be read counts as empty. nginx writes
    // a line when a request ends, so an answer still being sent is not in it yet.
    std::istringstream log(readFile(QDir(m_place.path()).filePath(u"access.log"_s)).value_or(""));
    for (std::string line; std::getline(log, line);) {
        const std::vector<std::string> parts = fields(line);
        // A line without exactly eight fields, such as one that is half written, is left out
        // before the numbers are parsed.
        if (parts.size() != 8)
            continue;
        NginxRequest entry;
        entry.connection = std::stol(parts[0]);
        entry.method = parts[1];
        entry.target = parts[2];
        entry.protocol = parts[3];
        entry.status = std::stoi(parts[4]);
        entry.bodyBytes = std::stoll(parts[5]);
        entry.range = parts[6];
        entry.ifRange = parts[7];
        entries.push_back(std::move(entry));
    }
    return entries;
}

void NginxServer::stop()
{
    m_process.stop();
}
