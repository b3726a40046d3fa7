#pragma once

// Starts a program with its standard descriptors set up as a user's shell
// might leave them (closed, on /dev/full, on a file, on a terminal), and
// optionally as another user, for what QProcess cannot arrange.

#include <chrono>
#include <optional>
#include <string>
#include <sys/types.h>
#include <vector>

struct ChildSetup {
    enum class Stream { Closed, DevNull, DevFull, Capture, Terminal };

    // arguments[0] is the program's path.
    std::vector<std::string> arguments;
    // "NAME=value" entries; the test's own environment when empty.
    std::vector<std::string> environment;
    Stream in = Stream::DevNull;
    Stream out = Stream::Capture;
    // Terminal: a pseudo-terminal of terminalColumns columns (standard error only).
    Stream err = Stream::Capture;
    unsigned short terminalColumns = 80;
    // Run as this user and group instead (needs root).
    std::optional<uid_t> user;
    std::optional<gid_t> group;
    std::chrono::seconds timeout { 60 };
};

struct ChildResult {
    // The exit status; -1 when the program did not exit by itself in time.
    int exitCode = -1;
    // What standard output and standard error received when captured (or shown on the terminal).
    std::string out;
    std::string err;
};

ChildResult runChild(const ChildSetup& setup);
