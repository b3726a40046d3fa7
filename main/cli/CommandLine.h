#pragma once

// What the user asked tarvik-get to do.

#include <QStringList>
#include <cstdint>
#include <optional>
#include <string>
#include <vector>

struct CommandLine {
    enum class Action { Download, Resolve, Explain, Help, Version, UsageError };

    Action action = Action::UsageError;
    std::vector<std::string> addresses;
    std::vector<std::string> batchFiles;
    std::string folder; // empty: the "Download Dir" setting
    int connections = 0; // connections to one file at most; 0: the "Connections" setting
    int jobs = 0; // items downloaded at once; 0: the "Simultaneous Downloads" setting
    std::int64_t limitRate
        = -1; // bytes a second of all transfers together; 0: none; -1: the "Speed Limit" setting
    bool continueParts = true; // false: --no-continue, every transfer starts over
    bool replace = false; // --replace: a same-named file is replaced, not put in the trash
    bool sha256 = false; // --sha256: each Complete file's SHA-256 ends its line of the table
    bool anySite = false; // --any-site: addresses of no known service are tried (else the "Any Site" setting)
    std::optional<std::string> proxy; // --proxy: for this run instead of the "Proxy" setting
    std::string pageFile; // --page FILE with --explain: the page is read from FILE
    std::string error; // for a usage error
    std::string helpText;

    static CommandLine parse(const QStringList& arguments);
    // A rate as --limit-rate takes it: a whole number of bytes a second, or of K, M or G
    // (1024, 1024^2, 1024^3 bytes; either case) with the letter after it; nullopt for anything else.
    static std::optional<std::int64_t> parseRate(const QString& text);
};
