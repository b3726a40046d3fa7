#include "queue/TransferVerdict.h"

#include "format/FormatSize.h"
#include "queue/ItemTexts.h"

#include <charconv>

namespace transferverdict {

namespace {

// Only a 2xx answer that carries a body can be the video; 204 and 205 carry
// none, and a 3xx that is left unfollowed (no Location) or 304 is no file.
bool statusCanBeTheFile(long code)
{
    return code >= 200 && code < 300 && code != 204 && code != 205;
}

} // namespace

std::string sizeText(float fileSize, bool fileExists)
{
    if (fileSize == -1 && fileExists)
        return itemtexts::SizeNotGiven;
    return FormatSize(fileSize);
}

bool sizeTextMeansFailure(std::string_view sizeText)
{
    std::string_view head = sizeText.substr(0, 2);
    while (!head.empty() && head.front() == ' ')
        head.remove_prefix(1);
    while (!head.empty() && head.back() == ' ')
        head.remove_suffix(1);
    bool negative = false;
    if (!head.empty() && (head.front() == '-' || head.front() == '+')) {
        negative = head.front() == '-';
        head.remove_prefix(1);
    }
    if (!head.empty() && (head.back() == '.' || head.back() == ','))
        head.remove_suffix(1);
    int value = 0;
    const auto [end, ec] = std::from_chars(head.data(), head.data() + head.size(), value);
    if (head.empty() || ec != std::errc() || end != head.data() + head.size())
        return true;
    return negative && value == 1;
}

std::string failure(const Answer& answer, std::string_view sizeText)
{
    // An error page or an empty answer that the server sent in place of the video is no video.
    if (!statusCanBeTheFile(answer.statusCode))
        return "The server answered the video's address with status " + std::to_string(answer.statusCode);
    // Two lengths for one file: one of the answers is not about the video the list shows.
    if (answer.announcedLength >= 0 && answer.bodyLength >= 0 && answer.bodyLength != answer.announcedLength)
        return "The server announced the video as " + std::to_string(answer.announcedLength)
            + " bytes, but its answer as " + std::to_string(answer.bodyLength) + " bytes";
    // A body that ended with the connection is whole only when it is as long as announced.
    if (answer.announcedLength >= 0 && !answer.bodyHadOwnLength
        && answer.bytesReceived != answer.announcedLength)
        return "The server announced " + std::to_string(answer.announcedLength) + " bytes and sent "
            + std::to_string(answer.bytesReceived);
    if (sizeTextMeansFailure(sizeText))
        return "The server did not confirm the video file";
    return {};
}

} // namespace transferverdict
