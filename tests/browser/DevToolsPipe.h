#pragma once

// Chromium's DevTools protocol over the pipe that --remote-debugging-pipe opens: the
// browser reads commands from its descriptor 3 and writes answers and events to its
// descriptor 4, each a JSON text ending in a NUL byte.

#include <QJsonObject>
#include <QProcess>
#include <QString>
#include <QStringList>
#include <chrono>
#include <optional>

class DevToolsPipe {
public:
    DevToolsPipe();
    ~DevToolsPipe();
    DevToolsPipe(const DevToolsPipe&) = delete;
    DevToolsPipe& operator=(const DevToolsPipe&) = delete;

    // Starts the browser with the pipe on its descriptors 3 and 4.
    bool start(QProcess& browser, const QString& program, const QStringList& arguments);

    // The answer's "result", or nullopt when an error or nothing came in time.
    std::optional<QJsonObject> call(const QString& method, const QJsonObject& params = {},
        const QString& sessionId = {}, std::chrono::milliseconds timeout = std::chrono::seconds(30));
    // What the last call's error said.
    const QString& error() const { return m_error; }

private:
    std::optional<QJsonObject> readMessage(std::chrono::milliseconds timeout);

    int m_toBrowser[2] = { -1, -1 };
    int m_fromBrowser[2] = { -1, -1 };
    QByteArray m_buffer;
    int m_nextId = 1;
    QString m_error;
};
