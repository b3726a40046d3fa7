/*
 * Searches, cuts and rebuilds byte texts by 1-based position, and records the calls when a trace
 * is active. Each public primitive hands traced() a description of the call, a body that does the
 * work and a way to note the result; without a trace only the body runs. The active trace is one
 * pointer per thread: RuleTrace puts itself there and TracePause blanks it while a body runs. Both
 * restore what they found, so they must end in the reverse order of their creation.
 */
#include "resolve/TextPrimitives.h"

#include "transfer/text/AsciiCase.h"

#include <algorithm>
#include <cstddef>

namespace text {

namespace {

// Null means that nothing is recorded. The pointer does not own the trace; the RuleTrace
// destructor takes it away.
thread_local RuleTrace* t_trace = nullptr;

TraceStep step(const RuleTrace& trace, const char* primitive, std::string_view subject)
{
    TraceStep made;
    made.primitive = primitive;
    made.subject = trace.shown(subject);
    return made;
}

void describePosition(TraceStep& made, Pos found, const RuleTrace&)
{
    made.found = found;
}

void describeText(TraceStep& made, const std::string& result, const RuleTrace& trace)
{
    made.result = trace.shown(result);
}

bool equalFolded(char a, char b)
{
    return lowerAscii(a) == lowerAscii(b);
}

// A missed search gives 0, which throws here when used directly as a start, yet passes once an
// offset is added: 0 + 4 starts at character 4.
void requireStart(Pos start)
{
    if (start < 1)
        throw TextError("start position below 1");
}

void requireCount(Pos n)
{
    if (n < 0)
        throw TextError("negative length");
}

// Index 0 becomes position 1, which leaves 0 free to mean "not found".
Pos toPos(std::size_t index)
{
    return static_cast<Pos>(index) + 1;
}

// Index of the first occurrence at or after `offset`, or npos.
std::size_t searchFrom(std::string_view text, std::string_view pattern, std::size_t offset, Case cs)
{
    if (cs == Case::Sensitive)
        return text.find(pattern, offset);
    // offset must not exceed text.size(), or this iterator would lie past the end. find checks its
    // start first, and replaceAll never moves done beyond the text.
    const auto it = std::search(text.begin() + static_cast<std::ptrdiff_t>(offset), text.end(),
        pattern.begin(), pattern.end(), equalFolded);
    // An empty pattern matches where the search starts, even at the very end, just as text.find
    // has it; only a real pattern that reaches the end is a miss.
    if (it == text.end() && !pattern.empty())
        return std::string_view::npos;
    return static_cast<std::size_t>(it - text.begin());
}

} // namespace

Pos find(std::string_view text, std::string_view pattern, Pos from, Case cs)
{
    return traced(
        [&](const RuleTrace& trace) {
            TraceStep made = step(trace, "find", text);
            made.pattern = std::string(pattern);
            made.position = from;
            return made;
        },
        [&]() -> Pos {
            requireStart(from);
            // This comes before the search, so an empty text gives 0 even for an empty pattern.
            if (from > static_cast<Pos>(text.size()))
                return 0;
            const std::size_t index = searchFrom(text, pattern, static_cast<std::size_t>(from - 1), cs);
            return index == std::string_view::npos ? 0 : toPos(index);
        },
        describePosition);
}

Pos findLast(std::string_view text, std::string_view pattern, Pos upTo, Case cs)
{
    return traced(
        [&](const RuleTrace& trace) {
            TraceStep made = step(trace, "findLast", text);
            made.pattern = std::string(pattern);
            made.position = upTo;
            return made;
        },
        [&]() -> Pos {
            // Unlike a start, the limit may be -1 for the whole text. A 0 from a missed search
            // throws.
            if (upTo == 0 || upTo < -1)
                throw TextError("findLast limit must be -1 or at least 1");
            // Shortening the text first makes the whole match fit within the limit. For "abc" in
            // "abcabc", upTo 6 gives 4, but upTo 5 leaves "abcab" and gives 1.
            const std::string_view head = (upTo == -1 || upTo >= static_cast<Pos>(text.size()))
                ? text
                : text.substr(0, static_cast<std::size_t>(upTo));
            // rfind would match an empty pattern behind the last character, one position beyond
            // the text; the position of the last character is given instead, or 0 for an empty
            // text.
            if (pattern.empty())
                return static_cast<Pos>(head.size());
            if (pattern.size() > head.size())
                return 0;
            if (cs == Case::Sensitive) {
                const std::size_t index = head.rfind(pattern);
                return index == std::string_view::npos ? 0 : toPos(index);
            }
            const auto it
                = std::find_end(head.begin(), head.end(), pattern.begin(), pattern.end(), equalFolded);
            return it == head.end() ? 0 : toPos(static_cast<std::size_t>(it - head.begin()));
        },
        describePosition);
}

std::string cut(std::string_view text, Pos start)
{
    return traced(
        [&](const RuleTrace& trace) {
            TraceStep made = step(trace, "cut", text);
            made.position = start;
            return made;
        },
        [&]() -> std::string {
            requireStart(start);
            // The start is checked before this, so a start below 1 throws even when the text is
            // empty.
            if (start > static_cast<Pos>(text.size()))
                return {};
            return std::string(text.substr(static_cast<std::size_t>(start - 1)));
        },
        describeText);
}

std::string cut(std::string_view text, Pos start, Pos length)
{
    return traced(
        [&](const RuleTrace& trace) {
            TraceStep made = step(trace, "cut", text);
            made.position = start;
            made.length = length;
            return made;
        },
        [&]() -> std::string {
            requireStart(start);
            requireCount(length);
            if (start > static_cast<Pos>(text.size()))
                return {};
            const auto offset = static_cast<std::size_t>(start - 1);
            // start is known to lie within the text by now, so the subtraction cannot wrap. For
            // "hello" with start 4 and length 10, offset is 3, available is 2 and the result is
            // "lo".
            const auto available = static_cast<Pos>(text.size() - offset);
            return std::string(text.substr(offset, static_cast<std::size_t>(std::min(length, available))));
        },
        describeText);
}

std::string left(std::string_view text, Pos n)
{
    return traced(
        [&](const RuleTrace& trace) {
            TraceStep made = step(trace, "left", text);
            made.position = n;
            return made;
        },
        [&]() -> std::string {
            requireCount(n);
            return std::string(
                text.substr(0, static_cast<std::size_t>(std::min<Pos>(n, static_cast<Pos>(text.size())))));
        },
        describeText);
}

std::string right(std::string_view text, Pos n)
{
    return traced(
        [&](const RuleTrace& trace) {
            TraceStep made = step(trace, "right", text);
            made.position = n;
            return made;
        },
        [&]() -> std::string {
            requireCount(n);
            // The clamp keeps the subtraction below from wrapping: 5 characters from the right of
            // "abc" gives count 3 and the whole text.
            const auto count = static_cast<std::size_t>(std::min<Pos>(n, static_cast<Pos>(text.size())));
            return std::string(text.substr(text.size() - count));
        },
        describeText);
}

std::string replaceAll(std::string_view text, std::string_view oldText, std::string_view newText, Case cs)
{
    return traced(
        [&](const RuleTrace& trace) {
            TraceStep made = step(trace, "replaceAll", text);
            made.pattern = std::string(oldText);
            made.replacement = std::string(newText);
            return made;
        },
        [&]() -> std::string {
            // An empty oldText would match at done again and again without moving it, and the loop
            // would not end.
            if (oldText.empty())
                return std::string(text);
            std::string result;
            result.reserve(text.size());
            std::size_t done = 0;
            for (std::size_t hit = searchFrom(text, oldText, 0, cs); hit != std::string_view::npos;
                 hit = searchFrom(text, oldText, done, cs)) {
                result.append(text.substr(done, hit - done));
                result.append(newText);
                // done counts in the original text, so inserted text is not searched again and
                // newText may contain oldText. Replacing "aa" by "b" in "aaa" gives "ba".
                done = hit + oldText.size();
            }
            result.append(text.substr(done));
            return result;
        },
        describeText);
}

std::string reverse(std::string_view text)
{
    return traced([&](const RuleTrace& trace) { return step(trace, "reverse", text); },
        [&]() -> std::string { return std::string(text.rbegin(), text.rend()); }, describeText);
}

// Letter case is ignored, by find's default. The inner find runs while the trace is paused, so a
// trace shows one "contains" step and no "find".
bool contains(std::string_view text, std::string_view pattern)
{
    return traced(
        [&](const RuleTrace& trace) {
            TraceStep made = step(trace, "contains", text);
            made.pattern = std::string(pattern);
            return made;
        },
        [&]() -> bool { return text::find(text, pattern, 1) != 0; },
        [](TraceStep& made, bool result, const RuleTrace&) { made.result = result ? "true" : "false"; });
}

// A nested trace takes over the recording; the outer one gets no steps until the nested one is
// destroyed.
RuleTrace::RuleTrace(std::string_view page)
    : m_page(page)
    , m_outer(t_trace)
{
    t_trace = this;
}

RuleTrace::~RuleTrace()
{
    t_trace = m_outer;
}

RuleTrace* RuleTrace::active()
{
    return t_trace;
}

std::string RuleTrace::shown(std::string_view text) const
{
    // The page is known by its address and length, not its content: an equal copy is shown as
    // ordinary text. m_page is only a view, so the page must stay in place while the trace is in
    // use.
    if (text.data() == m_page.data() && text.size() == m_page.size() && !m_page.empty())
        return "page";
    constexpr std::size_t longest = 300;
    if (text.size() <= longest)
        return std::string(text);
    // A text of 301 characters shows its first 120, then "... (301 characters)".
    return std::string(text.substr(0, 120)) + "... (" + std::to_string(text.size()) + " characters)";
}

TracePause::TracePause()
    : m_trace(t_trace)
{
    t_trace = nullptr;
}

// Runs when a body throws as well, so recording resumes for the calls that follow a failed
// primitive.
TracePause::~TracePause()
{
    t_trace = m_trace;
}

} // namespace text
