#include "transfer/ranges/RangeAnswer.h"

#include "transfer/text/AsciiCase.h"

#include <string_view>

namespace rangeanswer {

namespace {

std::string firstValue(const RawHeaders& head, std::string_view name)
{
    const auto values = head.fieldValues(name);
    return values.empty() ? std::string() : values.front();
}

} // namespace

std::optional<ContentRange> contentRange(const RawHeaders& head)
{
    const auto values = head.fieldValues("Content-Range");
    if (values.size() != 1 || !startsWithNoCase(values.front(), "bytes "))
        return std::nullopt;
    const std::string_view text = std::string_view(values.front()).substr(6);
    const auto dash = text.find('-');
    const auto slash = text.find('/');
    if (dash == std::string_view::npos || slash == std::string_view::npos || dash > slash)
        return std::nullopt;
    const auto first = RawHeaders::toByteCount(text.substr(0, dash));
    const auto last = RawHeaders::toByteCount(text.substr(dash + 1, slash - dash - 1));
    const std::string_view totalText = text.substr(slash + 1);
    const auto total
        = totalText == "*" ? std::optional<std::int64_t>(-1) : RawHeaders::toByteCount(totalText);
    if (!first || !last || !total || *last < *first || (*total >= 0 && *last >= *total))
        return std::nullopt;
    return ContentRange { *first, *last, *total };
}

std::string validatorOf(const RawHeaders& head)
{
    const std::string etag = firstValue(head, "ETag");
    if (etag.starts_with('"'))
        return etag;
    return firstValue(head, "Last-Modified");
}

bool carries(const RawHeaders& head, const std::string& validator)
{
    if (validator.empty())
        return false;
    if (validator.starts_with('"'))
        return firstValue(head, "ETag") == validator;
    return firstValue(head, "Last-Modified") == validator;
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
