#pragma once

// Names a text mailbox: either a handle, a decimal number handed to another
// program (as a window handle is), or a well-known name such as
// "Tarvik Clipboard" that every program of the user can find.

#include <QString>
#include <QStringView>
#include <QtGlobal>
#include <optional>

namespace platform {

class MailboxAddress {
public:
    static MailboxAddress fromHandle(qint32 handle);
    static MailboxAddress fromName(const QString& name);

    bool isHandle() const { return m_isHandle; }
    qint32 handle() const { return m_handle; }
    const QString& name() const { return m_name; }

    // The socket's file name inside the mailbox folder. Names are percent-encoded,
    // so that no name can reach outside the folder or collide with a handle.
    QString fileName() const;

private:
    MailboxAddress(bool isHandle, qint32 handle, QString name);

    bool m_isHandle;
    qint32 m_handle;
    QString m_name;
};

// A handle written in decimal: an optional sign and digits only, within 32 bits.
// nullopt for anything else (blanks, other characters, a number too large).
std::optional<qint32> parseHandle(QStringView text);

} // namespace platform
