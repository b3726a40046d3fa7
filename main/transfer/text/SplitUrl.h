#pragma once

#include <string>

// Splits an address into host and path: "http://" or "https://" (in any case)
// is removed, then sUrl keeps what precedes the first "/" and sPath receives
// the rest, the "/" included. Without a "/" both texts stay as they are.
void SplitUrl(std::string& sUrl, std::string& sPath);
