#pragma once

// The "Theme" setting: which face the window wears. "system" (the default) follows the
// desktop's colour scheme, "light" and "dark" choose one whatever the desktop says.

#include <QString>
#include <optional>

class CRegister;

namespace themesetting {
enum class Choice { System, Light, Dark };
// "system", "light" or "dark", in any case, blanks around it allowed; nullopt for anything else.
std::optional<Choice> parse(const QString& text);
// The setting; System when it is missing or no such word.
Choice load(const CRegister& reg);
// The word that names a choice: "system", "light" or "dark".
QString word(Choice choice);
// Stores a choice as its word; true when it was written.
bool store(CRegister& reg, Choice choice);
} // namespace themesetting
