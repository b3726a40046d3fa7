#include "queue/ListStore.h"

#include "queue/CleanFileName.h"
#include "queue/DownloadList.h"
#include "queue/ItemState.h"
#include "queue/ItemTexts.h"
#include "queue/QueueLog.h"
#include "transfer/files/WriteAll.h"

#include <QByteArrayView>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QSaveFile>
#include <QStandardPaths>
#include <cerrno>
#include <cstring>
#include <fcntl.h>
#include <filesystem>
#include <sys/file.h>
#include <sys/stat.h>
#include <unistd.h>

namespace {

constexpr char Format[] = "tarvik-download-list";
constexpr int Version = 1;
// Larger than any list of 32,767 items that this program writes.
constexpr qint64 MaxFileBytes = 256 << 20;

// The state that an item takes back from its status text in a file: one that was under way
// when the list was written is taken again by the next run.
ItemState restoredState(const std::string& status)
{
    ItemState read = readStatusText(status);
    switch (read.phase) {
    case ItemPhase::Waiting:
    case ItemPhase::Complete:
    case ItemPhase::Failed:
    case ItemPhase::Cancelled:
    case ItemPhase::Unsupported:
        return read;
    default:
        return ItemState::cancelled();
    }
}

// What lstat says of path: whether it is a regular file of this user's; exists is false when
// there is nothing there at all.
bool isOwnRegularFile(const QString& path, bool& exists)
{
    struct stat info { };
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
        appendJsonString(out, item.statusText());
        out += R"(,"fileSize":)";
        appendJsonString(out, item.FileSize);
        // Only that it came from the browser: what the browser sent with it stays in memory.
        if (item.FromBrowser)
            out += R"(,"fromBrowser":true)";
        out += '}';
    }
    out += "]}\n";
    return out;
}

std::string errnoText(int number)
{
    return std::strerror(number);
}

// path, or path followed by ".2", ".3"... when something stands there: a name of its own.
QString freeName(const QString& path)
{
    QString name = path;
    bool taken = false;
    isOwnRegularFile(name, taken);
    for (int number = 2; taken; ++number) {
        name = path + QStringLiteral(".%1").arg(number);
        isOwnRegularFile(name, taken);
    }
    return name;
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

ListStore::~ListStore()
{
    if (m_lockFd >= 0)
        ::close(m_lockFd);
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

void ListStore::takeLock()
{
    if (m_lockFd >= 0 || !folderIsOurs(true))
        return;
    const QString path = m_folder + QLatin1Char('/') + QLatin1String(LockName);
    // Close-on-exec: a program started from here (the clipboard agent) must not hold the lock
    // after the window has gone.
    const int fd
        = ::open(QFile::encodeName(path).constData(), O_RDWR | O_CREAT | O_NOFOLLOW | O_CLOEXEC, 0600);
    if (fd < 0) {
        // Nothing to write the list into either; the first write says why.
        qCWarning(lcQueue).noquote() << "The download list's lock" << path
                                     << "cannot be opened:" << QString::fromStdString(errnoText(errno));
        return;
    }
    if (::flock(fd, LOCK_EX | LOCK_NB) != 0) {
        const int error = errno;
        ::close(fd);
        if (error == EWOULDBLOCK) {
            m_readOnly = true;
            m_timer.stop();
        } else {
            qCWarning(lcQueue).noquote()
                << "The download list's lock cannot be taken:" << QString::fromStdString(errnoText(error));
        }
        return;
    }
    m_lockFd = fd;
}

std::string ListStore::restore()
{
    if (QFileInfo::exists(m_folder) && !folderIsOurs(false))
        return "The download list cannot be kept: " + m_folder.toStdString()
            + " is not a folder of this user's";
    takeLock();
    std::string said = readFiles();
    if (m_leftOut > 0) {
        // Nothing is lost: the whole file stays beside the list.
        const QString whole = freeName(filePath() + QStringLiteral(".whole"));
        QFile::copy(m_fileWhole ? filePath() : backupPath(), whole);
        said = "The download list held " + std::to_string(DownloadList::MaxItems + m_leftOut)
            + " items, more than it can hold: the first " + std::to_string(DownloadList::MaxItems)
            + " are listed and " + std::to_string(m_leftOut) + " were left out (the whole list is kept as "
            + QFileInfo(whole).fileName().toStdString() + ")" + (said.empty() ? "" : "; " + said);
    }
    if (m_readOnly) {
        const std::string readOnlyWord = "The download list is open in another Tarvik window: this window "
                                         "shows it, and saves none of its changes";
        said = said.empty() ? readOnlyWord : said + "; " + readOnlyWord;
    }
    return said;
}

std::string ListStore::readFiles()
{
    std::string reason;
    bool exists = false;
    isOwnRegularFile(filePath(), exists);
    if (!exists) {
        // Nothing kept yet, or a crash between the two renames of a write: the backup holds the list.
        bool backupExists = false;
        isOwnRegularFile(backupPath(), backupExists);
        if (backupExists && !readInto(backupPath(), reason) && !m_readOnly)
            setAside(backupPath());
        return {};
    }
    if (readInto(filePath(), reason)) {
        m_fileWhole = true;
        return {};
    }
    qCWarning(lcQueue).noquote() << "The kept download list" << filePath()
                                 << "cannot be used:" << QString::fromStdString(reason);
    // The window that holds the lock is the one to set it aside.
    if (!m_readOnly)
        setAside(filePath());
    std::string backupReason;
    bool backupExists = false;
    isOwnRegularFile(backupPath(), backupExists);
    if (backupExists && readInto(backupPath(), backupReason))
        return "The download list could not be read (" + reason + "); its backup was used";
    if (backupExists && !m_readOnly)
        setAside(backupPath());
    return "The download list could not be read (" + reason + "); the list starts empty";
}

bool ListStore::readFile(const QString& path, DownloadList& list, std::string& reason, int& leftOut)
{
    leftOut = 0;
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
    if (!itemsValue.isArray()) {
        reason = "it is damaged";
        return false;
    }
    DownloadList read;
    int left = 0;
    for (const QJsonValue value : itemsValue.toArray()) {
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
        // A name from the file is one that anybody could have written there: it is cleaned as
        // a typed one is, so that it names a file in the download folder and nowhere else.
        const int before = read.count();
        if (!read.AddItem(url.toString().toStdString(), CleanFileName(name.toString().toStdString()),
                restoredState(status.toString().toStdString()), size.toString().toStdString()))
            ++left;
        else if (read.count() > before && entry.value(QLatin1String("fromBrowser")).toBool())
            read.setFromBrowser(before);
    }
    for (const DownloadItem& item : read.items()) {
        const int before = list.count();
        list.AddItem(item.Video_URL, item.FileName, item.state, item.FileSize);
        if (item.FromBrowser && list.count() > before)
            list.setFromBrowser(before);
    }
    leftOut = left;
    return true;
}

bool ListStore::readInto(const QString& path, std::string& reason)
{
    return readFile(path, m_list, reason, m_leftOut);
}

void ListStore::setAside(const QString& path)
{
    const QString aside = freeName(path + QStringLiteral(".broken"));
    // rename() moves a link itself, never what it points to.
    if (::rename(QFile::encodeName(path).constData(), QFile::encodeName(aside).constData()) != 0)
        qCWarning(lcQueue).noquote() << "The unusable list file" << path << "could not be set aside";
}

void ListStore::listChanged()
{
    m_changed = true;
    if (!m_closed && !m_readOnly && !m_timer.isActive())
        m_timer.start();
}

std::string ListStore::folderProblem(bool create) const
{
    const QByteArray path = QFile::encodeName(m_folder);
    // The user may have linked the folder elsewhere; what counts is whose folder it is.
    struct stat info { };
    if (::stat(path.constData(), &info) != 0) {
        if (errno != ENOENT || !create)
            return errnoText(errno);
        std::error_code error;
        std::filesystem::create_directories(path.toStdString(), error);
        if (error)
            return error.message();
        if (::stat(path.constData(), &info) != 0)
            return errnoText(errno);
    }
    if (!S_ISDIR(info.st_mode) || info.st_uid != ::geteuid())
        return m_folder.toStdString() + " is not a folder of this user's";
    return {};
}

bool ListStore::failed(const std::string& reason)
{
    const QString text
        = QStringLiteral("The download list could not be saved: ") + QString::fromStdString(reason);
    if (!m_failing) {
        qCWarning(lcQueue).noquote() << text << "(in" << m_folder << ")";
        emit saveFailed(text);
    }
    m_failing = true;
    return false;
}

bool ListStore::fileIsWhole()
{
    if (!m_fileWhole) {
        // A file that this store neither read nor wrote is looked at before it is kept.
        DownloadList check;
        std::string reason;
        int leftOut = 0;
        m_fileWhole = readFile(filePath(), check, reason, leftOut);
    }
    return m_fileWhole;
}

bool ListStore::save()
{
    m_timer.stop();
    // Another window keeps the list; it was told at the start.
    if (m_readOnly)
        return false;
    if (!m_changed)
        return true;
    if (const std::string problem = folderProblem(true); !problem.empty())
        return failed(problem);
    // A link or another user's file in the list's place is moved away, never written through.
    bool exists = false;
    if (!isOwnRegularFile(filePath(), exists) && exists) {
        setAside(filePath());
        m_fileWhole = false;
    }

    const std::string bytes = serialized(m_list);
    QSaveFile file(filePath());
    if (!file.open(QIODevice::WriteOnly))
        return failed(file.errorString().toStdString());
    file.setPermissions(QFileDevice::ReadOwner | QFileDevice::WriteOwner);
    // Written past Qt's buffer, whose short write on a full disk counts as no error. On disk
    // before it takes the list's name, so that a power cut leaves the old or the new.
    int error = fileio::writeAll(file.handle(), bytes);
    if (error == 0 && ::fsync(file.handle()) != 0)
        error = errno;
    if (error != 0) {
        file.cancelWriting();
        return failed(errnoText(error));
    }
    // The copy that is there now becomes the backup once the new one has taken its place:
    // a second name for the same file, so that the list's own name is never missing, and
    // only for a file that is whole.
    const QByteArray current = QFile::encodeName(filePath());
    const QByteArray staged = QFile::encodeName(backupPath() + QStringLiteral(".new"));
    ::unlink(staged.constData());
    const bool backup = isOwnRegularFile(filePath(), exists) && fileIsWhole()
        && ::link(current.constData(), staged.constData()) == 0;
    if (!file.commit()) {
        if (backup)
            ::unlink(staged.constData());
        return failed(file.errorString().toStdString());
    }
    if (backup)
        ::rename(staged.constData(), QFile::encodeName(backupPath()).constData());
    syncFolder(m_folder);
    m_fileWhole = true;
    m_failing = false;
    m_changed = false;
    ++m_writes;
    return true;
}

void ListStore::close()
{
    m_timer.stop();
    m_closed = true;
}
