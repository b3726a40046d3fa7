#pragma once

#include <string>
#include <string_view>

// A size in bytes as the list shows it: "1.5 KB", "4.8 MB", "-1 Bytes"; "" from 2^40 on.
// The one-argument form uses the user's decimal separator.
std::string FormatSize(float bytes);
std::string FormatSize(float bytes, std::string_view decimalSeparator);
