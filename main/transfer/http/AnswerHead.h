#pragma once

// The head of an answer as libcurl hands it over, a line at a time, through
// the interim answers (1xx) and the redirections it follows: the head that
// counts is the last one, whole once its blank line has come.

#include <cstddef>
#include <optional>
#include <string>
#include <string_view>

class AnswerHead {
public:
    enum class Taken { Line, Ended, TooLong };

    // Takes one header line, with or without its line end. Ended when the line
    // closes a head: settle() then says whether it was the answer's final one.
    // TooLong, taking nothing, when the head would grow past limit bytes.
    Taken take(std::string_view line, std::size_t limit = std::string::npos);
    // The head just ended, with the status libcurl read from it, becomes the
    // final one unless it was interim or a redirection; true when it did.
    bool settle(long statusCode);
    // Forgets the head being received, for a transfer asked again.
    void restart();

    const std::string& current() const { return m_current; }
    bool currentHasLocation() const { return m_currentHasLocation; }
    // The final answer's head, its lines ended with CR LF, once it is whole.
    const std::optional<std::string>& final() const { return m_final; }

private:
    std::string m_current;
    bool m_currentHasLocation = false;
    std::optional<std::string> m_final;
};
