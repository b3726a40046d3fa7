#include "FileNameRule.h"

#include "AsciiCase.h"
#include "CleanFileName.h"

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

} // namespace

std::string deriveFileName(std::string_view link, std::string_view remoteName, SiteId siteId)
{
    std::string name(remoteName);
    const bool videoExtension = endsWithVideoExtension(link);
    if (videoExtension || name.empty()) {
        if (videoExtension && link.find('/') != std::string_view::npos)
            name = std::string(afterLastSlash(link));
        else
            name = CleanFileName(afterLastSlash(link));
    }
    if (siteId == site::YouTube || siteId == site::DailyMotion || siteId == site::ZippyVideos)
        name += ".flv";

    std::u32string characters = toCharacters(name);
    cutKeepingExtension(characters, MaxLength);
    if (siteId == site::YouTube)
        cutKeepingExtension(characters, MaxYoutubeLength);
    return fitForFileSystem(CleanFileName(toUtf8(characters)));
}

} // namespace filenamerule
