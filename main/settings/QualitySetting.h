#pragma once

// Which picture a stream of many pieces is fetched in, as the settings hold it:
// the "Quality" value, "best" (the default) for the highest bandwidth, or a
// height such as "720" for the best picture no taller than that.

#include <QString>
#include <optional>

class CRegister;

namespace qualitysetting {
// The tallest picture allowed, nullopt for the best; what is neither "best" nor a height
// ("720", "720p") gives nullopt and ok false.
std::optional<int> parse(const QString& text, bool* ok = nullptr);
// The "Quality" setting; the best when it is missing or unreadable.
std::optional<int> load(const CRegister& reg);
// The text that parse reads as limit: "best", or the height's digits.
QString text(std::optional<int> limit);
// Stores a limit as its text; true when it was written.
bool store(CRegister& reg, std::optional<int> limit);
} // namespace qualitysetting
