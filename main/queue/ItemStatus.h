#pragma once

// What a Status text of the download list says: a number (a transfer's
// percentage, or its bytes when the size is unknown), the progress of a page
// fetch, bytes received without a known size, or a final state. The grid, the
// runner and the terminal read the texts through this one reading, so that a
// screen never disagrees with the runner about what an item is doing.

#include <cstdint>
#include <string_view>

class ItemStatus {
public:
    enum class Kind {
        Number, // "45", " 62 ", "45.5": reads as a decimal number
        PageFetch, // "Preparing (45%)", "Preparing..."
        BytesSoFar, // "1.2 MB so far.."
        Retrying, // "Retrying in 4 s (2 of 5)": waiting to ask the server again
        Complete,
        Error,
        Cancelled,
        Other // "Waiting", "Start Downloading...", "Link is not supported", ...
    };

    explicit ItemStatus(std::string_view text);

    Kind kind() const { return m_kind; }
    bool isNumber() const { return m_kind == Kind::Number; }
    // A transfer under way: a number or a byte count so far.
    bool isTransferring() const { return m_kind == Kind::Number || m_kind == Kind::BytesSoFar; }
    // The states that a run passes over.
    bool isFinished() const { return m_kind == Kind::Complete || m_kind == Kind::Error; }

    // The number as read; 0 unless isNumber(). Always finite: a number beyond
    // the range of double reads as the largest double of its sign.
    double number() const { return m_number; }
    // The number rounded to the nearest integer, a half to the even neighbour,
    // and clamped to 0..100; 0 unless isNumber().
    int percent() const;
    // The number rounded as percent() does and clamped to the range of 64 bits.
    std::int64_t count() const;

private:
    Kind m_kind = Kind::Other;
    double m_number = 0;
};
