/*
 * Turns a request for a served file into a scripted answer: the head with its validators, the
 * status chosen from Range and If-Range, then the body and the point where the connection is cut.
 * Content-Length gives the full length even when a cut is planned, so the client can tell that
 * bytes are missing.
 */
#include "tests/support/ServedFileAnswer.h"

#include <algorithm>
#include <charconv>

std::shared_ptr<const ScriptedResponse> answerServedFile(ServedFile& file, const RecordedRequest& request)
{
    auto response = std::make_shared<ScriptedResponse>();
    const std::size_t size = file.body.size();
    std::string validators;
    if (!file.etag.empty())
        validators += "ETag: " + file.etag + "\r\n";
    if (!file.lastModified.empty())
        validators += "Last-Modified: " + file.lastModified + "\r\n";
    if (file.ranges)
        validators += "Accept-Ranges: bytes\r\n";
    const std::string type = "Content-Type: " + file.contentType + "\r\n";

    std::size_t from = 0;
    std::size_t end = size;
    const std::string range = request.header("Range");
    const std::string ifRange = request.header("If-Range");
    // An If-Range that matches neither validator means the client holds part of another version,
    // so it gets the whole file with 200.
    const bool sameVersion = ifRange.empty() || ifRange == file.etag || ifRange == file.lastModified;
    // "bytes=A-" or "bytes=A-B", B the last byte asked for.
    const auto dash = range.find('-');
    if (file.ranges && range.starts_with("bytes=") && dash != std::string::npos && sameVersion) {
        // from_chars leaves its target alone when there is no number, so "bytes=200-" keeps last
        // at the file's end. With 1000 bytes, "bytes=200-499" gives last 499, end 500 and a length
        // of 300.
        std::from_chars(range.data() + 6, range.data() + dash, from);
        std::size_t last = size - 1;
        if (dash + 1 < range.size())
            std::from_chars(range.data() + dash + 1, range.data() + range.size(), last);
        // Resuming a complete file lands here: "bytes=1000-" of 1000 bytes gets 416. So does a
        // range of an empty file, where size - 1 has wrapped around.
        if (from >= size || last < from) {
            response->head = "HTTP/1.1 416 Range Not Satisfiable\r\nContent-Range: bytes */"
                + std::to_string(size) + "\r\nContent-Length: 0\r\n\r\n";
            return response;
        }
        end = std::min(size, last + 1);
        response->head = "HTTP/1.1 206 Partial Content\r\n" + type + validators + "Content-Range: bytes "
            + std::to_string(from) + "-" + std::to_string(end - 1) + "/" + std::to_string(size)
            + "\r\nContent-Length: " + std::to_string(end - from) + "\r\n\r\n";
    } else {
        response->head = "HTTP/1.1 200 OK\r\n" + type + validators + "Content-Length: " + std::to_string(size)
            + "\r\n\r\n";
    }
    // HEAD returns before the cuts are looked at, so it uses none up.
    if (request.method == "HEAD")
        return response;
    response->body = file.body.substr(from, end - from);
    // The first cut this answer reaches is made, and used up.
    std::optional<std::size_t> cut;
    for (auto at = file.cutsAt.begin(); at != file.cutsAt.end(); ++at) {
        // Cuts are positions in the file, while the answer counts from its own start: a cut at 300
        // in an answer from 100 comes after 200 bytes. A resume from exactly 300 is not cut there
        // again.
        if (*at > from && *at < end) {
            cut = *at - from;
            file.cutsAt.erase(at);
            break;
        }
    }
    // Of several cuts the earliest wins. This one and brokenAt are not used up; brokenAt also
    // stops an answer that starts right at it, after 0 bytes, so no retry gets past that position.
    if (file.cutEachAnswerAfter && (!cut || *file.cutEachAnswerAfter < *cut)
        && *file.cutEachAnswerAfter < end - from)
        cut = *file.cutEachAnswerAfter;
    if (file.brokenAt && *file.brokenAt >= from && *file.brokenAt < size
        && (!cut || *file.brokenAt - from < *cut))
        cut = *file.brokenAt - from;
    response->closeAfterBodyBytes = cut;
    response->resetAtClose = file.resetAtCut;
    response->bytesPerSecond = file.bytesPerSecond;
    return response;
}
