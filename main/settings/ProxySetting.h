#pragma once

// The "Proxy" value as the settings hold it: a text that the transfer layer reads
// ("" direct, "system", or a proxy's address). A password never goes into the
// settings file, which is plain text: it lives as long as the program that was given it.

#include <QString>

class CRegister;

namespace proxysetting {
// The "Proxy" value with blanks around it cut; "" when missing.
QString load(const CRegister& reg);
// Stores text, which the caller has stripped of any password; true when it was written.
bool store(CRegister& reg, const QString& text);
} // namespace proxysetting
