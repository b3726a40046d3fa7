/*
 * Runs a private Xvfb for as long as the object lives and fills its clipboard through xclip. The
 * constructor leaves either a display name or an error, and copy passes that name on as DISPLAY,
 * so it needs a successful start. copy first hands the text to an xclip that goes on owning it,
 * then reads it back with others until it matches.
 */
#include "tests/clip/XvfbDisplay.h"

#include <QDeadlineTimer>
#include <QProcessEnvironment>
#include <QStandardPaths>

XvfbDisplay::XvfbDisplay()
    : m_server(std::make_unique<QProcess>())
{
    const QString xvfb = QStandardPaths::findExecutable(QStringLiteral("Xvfb"));
    if (xvfb.isEmpty() || QStandardPaths::findExecutable(QStringLiteral("xclip")).isEmpty()) {
        m_error = QStringLiteral("Xvfb and xclip are needed (scripts/install-deps installs them)");
        return;
    }
    // Xvfb picks a free display and writes its number to standard output.
    m_server->setProcessChannelMode(QProcess::SeparateChannels);
    m_server->start(xvfb,
        { QStringLiteral("-displayfd"), QStringLiteral("1"), QStringLiteral("-nolisten"),
            QStringLiteral("tcp"), QStringLiteral("-screen"), QStringLiteral("0"),
            QStringLiteral("640x480x24") });
    const QDeadlineTimer deadline(15000);
    QByteArray out;
    // The number may arrive in pieces, and the newline marks its end: a first read of "9" may
    // still become "99". The loop also ends when the server exits or the time is up.
    while (!out.contains('\n') && !deadline.hasExpired() && m_server->state() != QProcess::NotRunning) {
        m_server->waitForReadyRead(100);
        out += m_server->readAllStandardOutput();
    }
    const QByteArray number = out.trimmed();
    if (number.isEmpty()) {
        m_error = QStringLiteral("Xvfb did not start: ")
            + QString::fromLocal8Bit(m_server->readAllStandardError());
        return;
    }
    // "99" with its newline becomes ":99".
    m_display = QStringLiteral(":") + QString::fromLatin1(number);
}

XvfbDisplay::~XvfbDisplay()
{
    // The xclip owners end with the server they are connected to.
    if (m_server->state() != QProcess::NotRunning) {
        // A request to end comes first; the server is killed only if it has not ended within five
        // seconds.
        m_server->terminate();
        if (!m_server->waitForFinished(5000)) {
            m_server->kill();
            m_server->waitForFinished(5000);
        }
    }
}

bool XvfbDisplay::copy(const QString& text)
{
    QProcessEnvironment environment = QProcessEnvironment::systemEnvironment();
    environment.insert(QStringLiteral("DISPLAY"), m_display);
    const QStringList selection { QStringLiteral("-selection"), QStringLiteral("clipboard") };

    QProcess owner;
    owner.setProcessEnvironment(environment);
    // xclip stays in the background to serve the clipboard; its output is not ours to wait for.
    owner.setStandardOutputFile(QProcess::nullDevice());
    owner.setStandardErrorFile(QProcess::nullDevice());
    owner.start(QStringLiteral("xclip"), selection + QStringList { QStringLiteral("-i") });
    owner.write(text.toUtf8());
    // xclip reads its input up to the end of file, so without this it would never finish.
    owner.closeWriteChannel();
    if (!owner.waitForFinished(10000))
        return false;

    const QDeadlineTimer deadline(10000);
    while (!deadline.hasExpired()) {
        QProcess reader;
        reader.setProcessEnvironment(environment);
        reader.start(QStringLiteral("xclip"), selection + QStringList { QStringLiteral("-o") });
        // The comparison is exact, final newlines included; a failed or different read is tried
        // again until the deadline.
        if (reader.waitForFinished(5000) && QString::fromUtf8(reader.readAllStandardOutput()) == text)
            return true;
    }
    return false;
}
