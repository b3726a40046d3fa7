#pragma once

// The "Any Site" switch as the settings hold it, and the "User Agent" text that
// goes with it: off, and each kind of request with its own agent text, unless
// the user says otherwise.

#include <string>

class CRegister;

namespace anysitesetting {
// The "Any Site" value; false when it is missing or no truth value.
bool load(const CRegister& reg);
// Stores the switch as "True" or "False"; true when it was written.
bool store(CRegister& reg, bool on);
// The "User Agent" value with blanks around it cut; "" when missing.
std::string loadUserAgent(const CRegister& reg);
} // namespace anysitesetting
