/*
 * Configures and starts tinyproxy in the constructor, then recovers what it was asked from its
 * log. A failed start throws nothing: it shows in isRunning() and problem(). requests() relies on
 * the log path and the Connect level that the constructor writes into the configuration.
 */
#include "tests/support/TinyProxy.h"

#include "tests/support/TestFiles.h"

#include <QDir>
#include <sstream>

using namespace Qt::Literals::StringLiterals;

TinyProxy::TinyProxy(const TinyProxySetup& setup)
{
    const QString program = ServerProcess::find(u"tinyproxy"_s);
    if (program.isEmpty()) {
        m_problem = ServerProcess::missingText("tinyproxy", "tinyproxy-bin");
        return;
    }
    if (!m_place.isValid()) {
        m_problem = "no temporary folder for tinyproxy";
        return;
    }
    const QDir place(m_place.path());
    // Another process can take the free port before tinyproxy binds it, so each of up to five
    // attempts picks a port anew and rewrites the configuration.
    for (int attempt = 0; attempt < 5 && !isRunning(); ++attempt) {
        m_port = ServerProcess::freePort();
        std::ostringstream text;
        text << "Port " << m_port << "\nListen 127.0.0.1\nTimeout 30\nMaxClients 64\nAllow 127.0.0.1\n"
             << "LogLevel Connect\n"
             << "LogFile \"" << place.filePath(u"tinyproxy.log"_s).toStdString() << "\"\n"
             << "PidFile \"" << place.filePath(u"tinyproxy.pid"_s).toStdString() << "\"\n";
        if (!setup.user.empty())
            text << "BasicAuth " << setup.user << " " << setup.password << "\n";
        if (!writeFile(place.filePath(u"tinyproxy.conf"_s), QByteArray::fromStdString(text.str()))) {
            m_problem = "cannot write tinyproxy's configuration";
            return;
        }
        if (m_port != 0
            && m_process.start(program, { u"-d"_s, u"-c"_s, place.filePath(u"tinyproxy.conf"_s) }, m_port,
                place.filePath(u"tinyproxy.out"_s)))
            return;
        // The last failed attempt's reason replaces the earlier ones, with the log's text added if
        // it can be read.
        m_problem = m_process.problem() + readFile(place.filePath(u"tinyproxy.log"_s)).value_or("");
    }
}

std::string TinyProxy::address() const
{
    return "http://127.0.0.1:" + std::to_string(m_port);
}

// Reads the whole log again at each call; a log that cannot be read gives an empty list.
std::vector<std::string> TinyProxy::requests() const
{
    // "CONNECT   Jan 03 00:36:30.247 [3018]: Request (file descriptor 5): GET http://... HTTP/1.1"
    static const std::string marker = "): ";
    std::vector<std::string> lines;
    std::istringstream log(readFile(QDir(m_place.path()).filePath(u"tinyproxy.log"_s)).value_or(""));
    for (std::string line; std::getline(log, line);) {
        const auto request = line.find("]: Request (");
        if (request == std::string::npos)
            continue;
        // Searching from the request text skips any earlier marker; in the sample above, what
        // follows "descriptor 5): " is kept.
        const auto start = line.find(marker, request);
        if (start != std::string::npos)
            lines.push_back(line.substr(start + marker.size()));
    }
    return lines;
}
