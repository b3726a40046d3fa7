#pragma once

// The text primitives the page extractors are written in. Texts are bytes,
// one character per byte; positions are 1-based and 0 means "not found".
// A 0 flows into the arithmetic that follows like any other position, so the
// extractors' recipes can run on with it; what they cannot do (a start below
// 1, a negative length) throws TextError, which the extractor boundary turns
// into an empty result.

#include <optional>
#include <stdexcept>
#include <string>
#include <string_view>
#include <vector>

namespace text {

using Pos = long long;

class TextError : public std::invalid_argument {
public:
    using std::invalid_argument::invalid_argument;
};

// Insensitive folds the letters A to Z only (lowerAscii), whatever the locale.
enum class Case { Insensitive, Sensitive };

// First occurrence starting at or after `from`; 0 when none or `from` is past the end.
Pos find(std::string_view text, std::string_view pattern, Pos from, Case cs = Case::Insensitive);
// Last occurrence lying wholly within the first `upTo` characters; -1 = the whole text.
Pos findLast(std::string_view text, std::string_view pattern, Pos upTo, Case cs = Case::Insensitive);
// From `start` to the end, or at most `length` characters; "" when start is past the end.
std::string cut(std::string_view text, Pos start);
std::string cut(std::string_view text, Pos start, Pos length);
std::string left(std::string_view text, Pos n);
std::string right(std::string_view text, Pos n);
// Every occurrence, left to right, without overlap.
std::string replaceAll(
    std::string_view text, std::string_view oldText, std::string_view newText, Case cs = Case::Insensitive);
std::string reverse(std::string_view text);
bool contains(std::string_view text, std::string_view pattern);

// One call of a primitive as a rule made it, for showing a rule at work.
struct TraceStep {
    std::string primitive;
    // The text searched or cut: "page" for the page itself, else the text, shortened.
    std::string subject;
    // find, findLast, contains: the pattern; replaceAll: the old text and the new.
    std::string pattern;
    std::string replacement;
    // find: from; findLast: upTo; cut: start; left, right: n.
    std::optional<Pos> position;
    // cut: the length, when given.
    std::optional<Pos> length;
    // find, findLast: the position found (0: none).
    std::optional<Pos> found;
    // The text that came out, shortened; "true"/"false" for contains.
    std::string result;
    // Why the call failed; empty when it did not.
    std::string error;
};

// While one lives, every primitive (and UnescapeUrl) that this thread calls is recorded,
// calls made inside a primitive not. page is the text that the steps call "page".
class RuleTrace {
public:
    explicit RuleTrace(std::string_view page);
    ~RuleTrace();
    RuleTrace(const RuleTrace&) = delete;
    RuleTrace& operator=(const RuleTrace&) = delete;

    const std::vector<TraceStep>& steps() const { return m_steps; }

    // The trace of this thread, or null; for the primitives.
    static RuleTrace* active();
    void add(TraceStep step) { m_steps.push_back(std::move(step)); }
    // text as a step shows it: "page", or the text itself, shortened when long.
    std::string shown(std::string_view text) const;

private:
    std::string_view m_page;
    RuleTrace* m_outer;
    std::vector<TraceStep> m_steps;
};

// While one lives, this thread's trace records nothing.
class TracePause {
public:
    TracePause();
    ~TracePause();
    TracePause(const TracePause&) = delete;
    TracePause& operator=(const TracePause&) = delete;

private:
    RuleTrace* m_trace;
};

// Runs body, recording the step that makeStep describes (and body's result or error) when a
// trace is active; the primitives body calls are not recorded.
template <typename MakeStep, typename Body, typename Describe>
auto traced(MakeStep makeStep, Body body, Describe describe) -> decltype(body())
{
    RuleTrace* const trace = RuleTrace::active();
    if (!trace)
        return body();
    TraceStep step = makeStep(*trace);
    const TracePause pause;
    try {
        auto result = body();
        describe(step, result, *trace);
        trace->add(std::move(step));
        return result;
    } catch (const std::exception& failure) {
        step.error = failure.what();
        trace->add(std::move(step));
        throw;
    }
}

} // namespace text
