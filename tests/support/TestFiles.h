#pragma once

// The files that tests set up and look into, byte for byte.

#include <QByteArrayView>
#include <QString>
#include <optional>
#include <string>
#include <vector>

// The whole file; nullopt when it cannot be opened.
std::optional<std::string> readFile(const QString& path);
std::optional<std::string> readFile(const std::string& path);
// Replaces the file's content with bytes, making its folder first; false when that fails.
bool writeFile(const QString& path, QByteArrayView bytes);
bool writeFile(const std::string& path, QByteArrayView bytes);
// The folder's entries by name, hidden ones included: a temporary or part file left behind shows here.
std::vector<std::string> folderEntries(const QString& folder);
