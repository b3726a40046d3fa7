#pragma once

// Whether what a transfer delivered is the video: the size text that the
// server's information gives the item, and the checks of the answer that the
// runner makes before an item may end "Complete".

#include <cstdint>
#include <string>
#include <string_view>

namespace transferverdict {

// What the server said about the video and what its answer to the transfer was.
struct Answer {
    // The HTTP status of the answer whose body was delivered; 0 when none arrived.
    long statusCode = 0;
    // The Content-Length of the information request (HEAD), -1 when it gave none.
    std::int64_t announcedLength = -1;
    // The Content-Length of the transfer's own answer (GET), -1 when it gave none.
    std::int64_t bodyLength = -1;
    // The answer said where its body ends, by a length or by chunks.
    bool bodyHadOwnLength = false;
    std::int64_t bytesReceived = 0;
};

// The item's FileSize from the server's information: the formatted size, "0" for a file
// that the server confirmed without a size.
std::string sizeText(float fileSize, bool fileExists);
// The run counts a transfer as failed when its size text begins with "-1", or when its
// first two characters are no number at all.
bool sizeTextMeansFailure(std::string_view sizeText);
// Why the answer is not the video of an item with that size text; empty when it is.
std::string failure(const Answer& answer, std::string_view sizeText);

} // namespace transferverdict
