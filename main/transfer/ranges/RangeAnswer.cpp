/*
 * Judges the head of an answer to a range request without keeping any state. validatorOf() picks
 * the text that names the file's version, and carries() later holds another answer's head against
 * that text. Both tell an ETag from a date by its leading quote, so the two must change together.
 */
#include "transfer/ranges/RangeAnswer.h"

#include "transfer/text/AsciiCase.h"

#include <string_view>

namespace rangeanswer {

std::optional<ContentRange> contentRange(const RawHeaders& head)
{
    // range-unit SP first-pos "-" last-pos "/" ( complete-length / "*" ), the unit
    // without regard to case (RFC 9110, 14.1 and 14.4); no blanks inside.
    const auto values = head.fieldValues("Content-Range");
    if (values.size() != 1 || !startsWithNoCase(values.front(), "bytes "))
        return std::nullopt;
    const std::string_view text = std::string_view(values.front()).substr(6);
    const auto dash = text.find('-');
    const auto slash = text.find('/');
    if (dash == std::string_view::npos || slash == std::string_view::npos || dash > slash
        || text.find_first_of(" \t") != std::string_view::npos)
        return std::nullopt;
    const auto first = RawHeaders::toByteCount(text.substr(0, dash));
    const auto last = RawHeaders::toByteCount(text.substr(dash + 1, slash - dash - 1));
    const std::string_view totalText = text.substr(slash + 1);
    const auto total
        = totalText == "*" ? std::optional<std::int64_t>(-1) : RawHeaders::toByteCount(totalText);
    // last is inclusive: "0-499/500" passes and "0-500/500" does not. A total of -1 skips that
    // comparison.
    if (!first || !last || !total || *last < *first || (*total >= 0 && *last >= *total))
        return std::nullopt;
    return ContentRange { *first, *last, *total };
}

std::string validatorOf(const RawHeaders& head)
{
    std::string etag = head.firstValue("ETag");
    // A weak tag starts with W/ and not with a quote, so it falls through to the date.
    if (etag.starts_with('"'))
        return etag;
    return head.firstValue("Last-Modified");
}

bool carries(const RawHeaders& head, const std::string& validator)
{
    // An empty validator would otherwise equal the empty value of an answer without Last-Modified.
    if (validator.empty())
        return false;
    if (validator.starts_with('"'))
        return head.firstValue("ETag") == validator;
    return head.firstValue("Last-Modified") == validator;
}

bool isEncoded(const RawHeaders& head)
{
    for (const std::string& coding : head.fieldValues("Content-Encoding")) {
        if (!coding.empty() && lowered(coding) != "identity")
            return true;
    }
    return false;
}

} // namespace rangeanswer
