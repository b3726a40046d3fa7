#pragma once

// The window's size as the settings keep it for the next start: the "Window Size" value,
// "<width>x<height>" in the window's own pixels.

#include <QSize>
#include <QString>
#include <optional>

class CRegister;

namespace windowsizesetting {
// Two whole positive numbers joined by an "x", blanks around them allowed; nullopt otherwise.
std::optional<QSize> parse(const QString& text);
QString format(const QSize& size);
// The stored size; nullopt when it is missing or no such size.
std::optional<QSize> load(const CRegister& reg);
bool save(CRegister& reg, const QSize& size);
} // namespace windowsizesetting
