#include "queue/FileNameRule.h"

#include "queue/CleanFileName.h"
#include "transfer/http/WebAddress.h"
#include "transfer/text/AsciiCase.h"

#include <QByteArray>
#include <QList>
#include <QString>
#include <QStringDecoder>

namespace filenamerule {

namespace {

bool endsWithVideoExtension(std::string_view link)
{
    if (link.size() < 4)
        return false;
    const std::string ext = lowered(link.substr(link.size() - 4));
    return ext == ".flv" || ext == ".wmv";
}

std::string_view afterLastSlash(std::string_view text)
{
    const auto slash = text.rfind('/');
    return slash == std::string_view::npos ? text : text.substr(slash + 1);
}

// Names are counted and cut in characters. A server may send its name in a
// single-byte code page; such a name is read as Latin-1, so that every byte
// stays one character and the result is valid UTF-8.
std::u32string toCharacters(std::string_view bytes)
{
    QStringDecoder utf8(QStringDecoder::Utf8);
    QString text = utf8(QByteArrayView(bytes.data(), static_cast<qsizetype>(bytes.size())));
    if (utf8.hasError())
        text = QString::fromLatin1(bytes.data(), static_cast<qsizetype>(bytes.size()));
    const QList<uint> codes = text.toUcs4();
    return std::u32string(codes.begin(), codes.end());
}

std::string toUtf8(const std::u32string& characters)
{
    return QString::fromUcs4(characters.data(), static_cast<qsizetype>(characters.size())).toStdString();
}

// The first keep - 4 characters and the last 4, so that the extension survives.
void cutKeepingExtension(std::u32string& name, std::size_t keep)
{
    if (name.size() > keep)
        name = name.substr(0, keep - 4) + name.substr(name.size() - 4);
}

// The file system takes names of at most this many bytes: 100 characters of a
// script with three or four bytes a character would not fit.
constexpr std::size_t MaxNameBytes = 255;

std::string fitForFileSystem(std::string name)
{
    if (name.size() <= MaxNameBytes)
        return name;
    std::u32string characters = toCharacters(name);
    while (characters.size() > 4 && toUtf8(characters).size() > MaxNameBytes)
        characters.erase(characters.size() - 5, 1);
    return toUtf8(characters);
}

// A newline, an escape or a tab in a file name is a trap for every tool and
// terminal that lists the folder later.
std::string withoutControlCharacters(std::string_view text)
{
    std::string result;
    result.reserve(text.size());
    for (const char c : text) {
        if (static_cast<unsigned char>(c) >= 0x20 && c != 0x7f)
            result += c;
    }
    return result;
}

bool isBlank(char c)
{
    return c == ' ' || c == '\t';
}

// A name that came from a server, or from an address found in its page, as a file
// name may take it: without control characters, blanks around it or dots before it.
// A leading dot would hide the file, or replace a dot file such as .bashrc when the
// download folder is the home.
std::string serverName(std::string_view text)
{
    std::string name = withoutControlCharacters(text);
    const auto first = name.find_first_not_of(" \t.");
    if (first == std::string::npos)
        return {};
    name.erase(0, first);
    while (!name.empty() && isBlank(name.back()))
        name.pop_back();
    return name;
}

bool endsWithFlv(std::string_view name)
{
    return name.size() >= 4 && lowered(name.substr(name.size() - 4)) == ".flv";
}

} // namespace

std::string deriveFileName(std::string_view link, std::string_view remoteName, SiteId siteId)
{
    std::string name = serverName(remoteName);
    const bool videoExtension = endsWithVideoExtension(link);
    if (videoExtension || name.empty()) {
        const std::string lastPart = serverName(afterLastSlash(link));
        if (videoExtension && link.find('/') != std::string_view::npos)
            name = lastPart;
        else
            name = CleanFileName(lastPart);
    }
    if ((siteId == site::YouTube || siteId == site::DailyMotion || siteId == site::ZippyVideos)
        && !endsWithFlv(name))
        name += ".flv";

    std::u32string characters = toCharacters(name);
    cutKeepingExtension(characters, MaxLength);
    if (siteId == site::YouTube)
        cutKeepingExtension(characters, MaxYoutubeLength);
    // Cleaning may have taken away what stood before a dot ("&.bashrc").
    return fitForFileSystem(CleanFileName(serverName(CleanFileName(toUtf8(characters)))));
}

std::string anySiteFileName(std::string_view mediaUrl, std::string_view remoteName, std::string_view title,
    std::string_view extension)
{
    const auto withExtension = [&](std::string name) {
        if (!extension.empty() && !name.empty()
            && (name.size() < extension.size()
                || lowered(name.substr(name.size() - extension.size())) != extension))
            name += extension;
        return name;
    };
    std::string name = serverName(remoteName);
    if (name.empty())
        name = serverName(title).empty() ? std::string() : withExtension(serverName(title));
    if (name.empty()) {
        const std::string path = webaddress::pathOf(mediaUrl);
        const std::string_view lastPart = afterLastSlash(path);
        const QByteArray decoded = QByteArray::fromPercentEncoding(
            QByteArray(lastPart.data(), static_cast<qsizetype>(lastPart.size())));
        name = serverName(std::string_view(decoded.constData(), std::size_t(decoded.size())));
        // A name that says what it is keeps its own extension.
        if (name.find('.') == std::string::npos)
            name = withExtension(name);
    }
    if (name.empty())
        name = withExtension("video");
    // Cut to the column's width, the whole extension kept (".webm" and ".opus" are five long).
    std::u32string characters = toCharacters(name);
    if (characters.size() > MaxLength) {
        const auto dot = characters.rfind(U'.');
        const std::size_t kept
            = dot != std::u32string::npos && characters.size() - dot <= 8 ? characters.size() - dot : 4;
        characters = characters.substr(0, MaxLength - kept) + characters.substr(characters.size() - kept);
    }
    return fitForFileSystem(CleanFileName(serverName(CleanFileName(toUtf8(characters)))));
}

std::string numberedName(std::string_view name, int number)
{
    const std::string mark = " (" + std::to_string(number) + ")";
    // The extension is what follows the last dot, unless the dot begins the name.
    auto dot = name.rfind('.');
    if (dot == std::string_view::npos || dot == 0)
        dot = name.size();
    std::u32string stem = toCharacters(name.substr(0, dot));
    const std::string extension(name.substr(dot));
    std::string result = toUtf8(stem) + mark + extension;
    while (result.size() > MaxNameBytes && !stem.empty()) {
        stem.pop_back();
        result = toUtf8(stem);
        result += mark;
        result += extension;
    }
    return result;
}

bool namesAFileInItsFolder(std::string_view name)
{
    return !name.empty() && name != "." && name != ".." && name.find('/') == std::string_view::npos
        && name.find('\0') == std::string_view::npos;
}

} // namespace filenamerule
