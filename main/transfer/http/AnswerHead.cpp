/*
 * Gathers header lines into one head, which take() starts afresh at each status line. After Ended,
 * settle() copies it to the final head or passes over it by its status.
 */
#include "transfer/http/AnswerHead.h"

#include "transfer/text/AsciiCase.h"

namespace {

std::string_view withoutLineEnd(std::string_view line)
{
    if (line.ends_with('\n'))
        line.remove_suffix(1);
    if (line.ends_with('\r'))
        line.remove_suffix(1);
    return line;
}

} // namespace

AnswerHead::Taken AnswerHead::take(std::string_view line, std::size_t limit)
{
    // A new answer: an interim one or the next of a redirection chain.
    if (line.starts_with("HTTP/"))
        restart();
    const std::string_view text = withoutLineEnd(line);
    // The 2 is the CR LF added below: under a limit of 10, an empty head takes 8 characters but
    // not 9.
    if (m_current.size() + text.size() + 2 > limit)
        return Taken::TooLong;
    m_current.append(text);
    m_current.append("\r\n");
    if (startsWithNoCase(text, "location:") && text.find_first_not_of(" \t", 9) != std::string_view::npos)
        m_currentHasLocation = true;
    return text.empty() ? Taken::Ended : Taken::Line;
}

bool AnswerHead::settle(long statusCode)
{
    const bool interim = statusCode >= 100 && statusCode < 200;
    // A 3xx without a Location value, such as a usual 304, leads nowhere and so counts as final.
    const bool redirected = statusCode >= 300 && statusCode < 400 && m_currentHasLocation;
    if (interim || redirected)
        return false;
    m_final = m_current;
    return true;
}

void AnswerHead::restart()
{
    m_current.clear();
    m_currentHasLocation = false;
}
