#pragma once

// The file that holds the page fetched last, byte for byte as the server sent
// it. It lives in the program's own folder; where that folder cannot be
// written (an installed program), in the user's cache folder instead.

#include <QString>
#include <stdexcept>
#include <string>
#include <string_view>

class ParseFileError : public std::runtime_error {
public:
    using std::runtime_error::runtime_error;
};

class ParseFile {
public:
    static constexpr const char* FileName = "Parse.qpx";

    explicit ParseFile(std::string path);

    // The program's ParseFile: beside the executable, or in the cache folder.
    static std::string defaultPath();
    // FileName in programDir when that folder exists and can be written, else in
    // fallbackDir, which is created when missing.
    static std::string pathIn(const QString& programDir, const QString& fallbackDir);

    // Deletes the file, read-only or not; nothing happens when there is none.
    // Throws ParseFileError when it stays behind.
    void remove() const;
    // Makes the file hold page exactly: written in place, in one pass from memory; a file
    // that cannot be opened for that (read-only, a link) is deleted first, as remove() does.
    // Throws ParseFileError when it cannot be written.
    void write(std::string_view page) const;
    // The whole file, one character per byte. Throws ParseFileError when the file
    // is missing, unreadable or empty.
    std::string read() const;

private:
    std::string m_path;
};
