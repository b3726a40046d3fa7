#include "queue/ListStore.h"

#include "queue/DownloadList.h"
#include "queue/ItemStatus.h"
#include "queue/ItemTexts.h"
#include "queue/QueueLog.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QJsonArray>
#include <QByteArrayView>
#include <QJsonDocument>
#include <QJsonObject>
#include <QSaveFile>
#include <QStandardPaths>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

namespace {

constexpr char Format[] = "tarvik-download-list";
constexpr int Version = 1;
// Larger than any list of 32,767 items that this program writes.
constexpr qint64 MaxFileBytes = 256 << 20;

// The status that an item takes back from a file: one that was under way when the list was
// written is taken again by the next run.
std::string restoredStatus(const std::string& status)
{
    const ItemStatus read(status);
    if (read.isFinished() || read.kind() == ItemStatus::Kind::Cancelled || status == itemtexts::Waiting
        || status == itemtexts::NotSupported)
        return status;
    return itemtexts::Cancelled;
}

// What lstat says of path: whether it is a regular file of this user's; exists is false when
// there is nothing there at all.
bool isOwnRegularFile(const QString& path, bool& exists)
{
    struct stat info {};
    exists = ::lstat(QFile::encodeName(path).constData(), &info) == 0;
    return exists && S_ISREG(info.st_mode) && info.st_uid == ::geteuid();
}

// text as a JSON string. Text that is not UTF-8 (a server's bytes) is written with its
// undecodable bytes replaced, so that the file always reads back.
void appendJsonString(std::string& out, const std::string& text)
{
    static constexpr char Hex[] = "0123456789abcdef";
    const std::string valid = QByteArrayView(text.data(), static_cast<qsizetype>(text.size())).isValidUtf8()
        ? std::string()
        : QString::fromUtf8(text.data(), static_cast<qsizetype>(text.size())).toStdString();
    out += '"';
    for (const char c : valid.empty() ? text : valid) {
        const auto byte = static_cast<unsigned char>(c);
        if (c == '"' || c == '\\') {
            out += '\\';
            out += c;
        } else if (byte < 0x20) {
            out += "\\u00";
            out += Hex[byte >> 4];
            out += Hex[byte & 0xf];
        } else {
            out += c;
        }
    }
    out += '"';
}

// The whole list as the file holds it: one compact JSON object.
std::string serialized(const DownloadList& list)
{
    std::string out;
    out.reserve(64 + static_cast<std::size_t>(list.count()) * 192);
    out += R"({"format":")";
    out += Format;
    out += R"(","version":)";
    out += std::to_string(Version);
    out += R"(,"items":[)";
    bool first = true;
    for (const DownloadItem& item : list.items()) {
        out += first ? R"({"url":)" : R"(,{"url":)";
        first = false;
        appendJsonString(out, item.Video_URL);
        out += R"(,"fileName":)";
        appendJsonString(out, item.FileName);
        out += R"(,"status":)";
        appendJsonString(out, item.Status);
        out += R"(,"fileSize":)";
        appendJsonString(out, item.FileSize);
        out += '}';
    }
    out += "]}\n";
    return out;
}

void syncFolder(const QString& folder)
{
    const int fd = ::open(QFile::encodeName(folder).constData(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
    if (fd < 0)
        return;
    ::fsync(fd);
    ::close(fd);
}

} // namespace

ListStore::ListStore(DownloadList& list, QString folder, QObject* parent)
    : QObject(parent)
    , m_list(list)
    , m_folder(folder.isEmpty() ? defaultFolder() : std::move(folder))
{
    m_timer.setSingleShot(true);
    m_timer.setInterval(1000);
    connect(&m_timer, &QTimer::timeout, this, [this] { save(); });
}

QString ListStore::defaultFolder()
{
    return QStandardPaths::writableLocation(QStandardPaths::GenericDataLocation)
        + QStringLiteral("/Quillon Tarvik");
}

QString ListStore::filePath() const
{
    return m_folder + QLatin1Char('/') + QLatin1String(FileName);
}

QString ListStore::backupPath() const
{
    return filePath() + QStringLiteral(".bak");
}

std::string ListStore::restore()
{
    if (QFileInfo::exists(m_folder) && !folderIsOurs(false))
        return "The download list cannot be kept: " + m_folder.toStdString() + " is not a folder of this user's";
    std::string reason;
    bool exists = false;
    isOwnRegularFile(filePath(), exists);
    if (!exists) {
        // Nothing kept yet, or a crash between the two renames of a write: the backup holds the list.
        bool backupExists = false;
        isOwnRegularFile(backupPath(), backupExists);
        if (backupExists && !readInto(backupPath(), reason))
            setAside(backupPath());
        return {};
    }
    if (readInto(filePath(), reason))
        return {};
    qCWarning(lcQueue).noquote() << "The kept download list" << filePath() << "cannot be used:"
                                 << QString::fromStdString(reason);
    setAside(filePath());
    std::string backupReason;
    bool backupExists = false;
    isOwnRegularFile(backupPath(), backupExists);
    if (backupExists && readInto(backupPath(), backupReason))
        return "The download list could not be read (" + reason + "); its backup was used";
    if (backupExists)
        setAside(backupPath());
    return "The download list could not be read (" + reason + "); the list starts empty";
}

bool ListStore::readInto(const QString& path, std::string& reason)
{
    bool exists = false;
    if (!isOwnRegularFile(path, exists)) {
        reason = "it is a link, or not a file of this user's";
        return false;
    }
    QFile file(path);
    // O_NOFOLLOW: the file checked above is the one read, never a link put in its place.
    const int fd = ::open(QFile::encodeName(path).constData(), O_RDONLY | O_NOFOLLOW | O_CLOEXEC);
    if (fd < 0 || !file.open(fd, QIODevice::ReadOnly, QFileDevice::AutoCloseHandle)) {
        if (fd >= 0)
            ::close(fd);
        reason = "it cannot be opened";
        return false;
    }
    if (file.size() > MaxFileBytes) {
        reason = "it is too large";
        return false;
    }
    QJsonParseError error {};
    const QJsonDocument document = QJsonDocument::fromJson(file.readAll(), &error);
    if (error.error != QJsonParseError::NoError || !document.isObject()) {
        reason = "it is damaged";
        return false;
    }
    const QJsonObject root = document.object();
    if (root.value(QLatin1String("format")).toString() != QLatin1String(Format)) {
        reason = "it is no download list";
        return false;
    }
    if (root.value(QLatin1String("version")).toInt() != Version) {
        reason = "it was written by another version";
        return false;
    }
    const QJsonValue itemsValue = root.value(QLatin1String("items"));
    if (!itemsValue.isArray() || itemsValue.toArray().size() > DownloadList::MaxItems) {
        reason = "it is damaged";
        return false;
    }
    DownloadList read;
    for (const QJsonValue& value : itemsValue.toArray()) {
        const QJsonObject entry = value.toObject();
        const QJsonValue url = entry.value(QLatin1String("url"));
        const QJsonValue name = entry.value(QLatin1String("fileName"));
        const QJsonValue status = entry.value(QLatin1String("status"));
        const QJsonValue size = entry.value(QLatin1String("fileSize"));
        if (!url.isString() || url.toString().isEmpty() || !name.isString() || !status.isString()
            || !size.isString()) {
            reason = "it is damaged";
            return false;
        }
        read.AddItem(url.toString().toStdString(), name.toString().toStdString(),
            restoredStatus(status.toString().toStdString()), size.toString().toStdString());
    }
    for (const DownloadItem& item : read.items())
        m_list.AddItem(item.Video_URL, item.FileName, item.Status, item.FileSize);
    return true;
}

void ListStore::setAside(const QString& path)
{
    QString aside = path + QStringLiteral(".broken");
    bool taken = false;
    isOwnRegularFile(aside, taken);
    for (int number = 2; taken; ++number) {
        aside = path + QStringLiteral(".broken.%1").arg(number);
        isOwnRegularFile(aside, taken);
    }
    // rename() moves a link itself, never what it points to.
    if (::rename(QFile::encodeName(path).constData(), QFile::encodeName(aside).constData()) != 0)
        qCWarning(lcQueue).noquote() << "The unusable list file" << path << "could not be set aside";
}

void ListStore::listChanged()
{
    m_changed = true;
    if (!m_closed && !m_timer.isActive())
        m_timer.start();
}

bool ListStore::folderIsOurs(bool create)
{
    if (create && !QDir().mkpath(m_folder))
        return false;
    // The user may have linked the folder elsewhere; what counts is whose folder it is.
    struct stat info {};
    if (::stat(QFile::encodeName(m_folder).constData(), &info) != 0)
        return false;
    return S_ISDIR(info.st_mode) && info.st_uid == ::geteuid();
}

bool ListStore::save()
{
    m_timer.stop();
    if (!m_changed)
        return true;
    if (!folderIsOurs(true)) {
        if (!m_folderFailureLogged)
            qCWarning(lcQueue).noquote() << "The download list cannot be kept in" << m_folder
                                         << "(no folder of this user's)";
        m_folderFailureLogged = true;
        return false;
    }
    // A link or another user's file in the list's place is moved away, never written through.
    bool exists = false;
    if (!isOwnRegularFile(filePath(), exists) && exists)
        setAside(filePath());

    const std::string bytes = serialized(m_list);
    QSaveFile file(filePath());
    if (!file.open(QIODevice::WriteOnly)) {
        qCWarning(lcQueue).noquote() << "The download list cannot be written:" << file.errorString();
        return false;
    }
    file.setPermissions(QFileDevice::ReadOwner | QFileDevice::WriteOwner);
    file.write(bytes.data(), static_cast<qint64>(bytes.size()));
    // On disk before it takes the list's name, so that a power cut leaves the old or the new.
    if (!file.flush() || ::fsync(file.handle()) != 0) {
        file.cancelWriting();
        qCWarning(lcQueue).noquote() << "The download list cannot be written:" << file.errorString();
        return false;
    }
    // The copy that is there now becomes the backup: a second name for the same file, so that
    // the list's own name is never missing.
    if (exists && isOwnRegularFile(filePath(), exists)) {
        const QByteArray backup = QFile::encodeName(backupPath());
        const QByteArray linked = QFile::encodeName(backupPath() + QStringLiteral(".new"));
        ::unlink(linked.constData());
        if (::link(QFile::encodeName(filePath()).constData(), linked.constData()) == 0)
            ::rename(linked.constData(), backup.constData());
    }
    if (!file.commit()) {
        qCWarning(lcQueue).noquote() << "The download list cannot be written:" << file.errorString();
        return false;
    }
    syncFolder(m_folder);
    m_changed = false;
    ++m_writes;
    return true;
}

void ListStore::close()
{
    m_timer.stop();
    m_closed = true;
}
