#pragma once

// The files that tests set up and look into, byte for byte.

#include <QByteArrayView>
#include <QString>
#include <optional>
#include <string>

// The whole file; nullopt when it cannot be opened.
std::optional<std::string> readFile(const QString& path);
std::optional<std::string> readFile(const std::string& path);
// Replaces the file's content with bytes, making its folder first; false when that fails.
bool writeFile(const QString& path, QByteArrayView bytes);
bool writeFile(const std::string& path, QByteArrayView bytes);
