#pragma once

// Decrypts a piece that came encrypted with AES-128 in CBC mode with PKCS#7
// padding (as HLS encrypts whole pieces), file to file, through OpenSSL.

#include <array>
#include <string>

namespace piecedecrypter {
// Writes the plain bytes of the file at from into a new file at to; false when from cannot
// be read, to cannot be written, or the bytes are not a whole encryption under key and iv
// (a wrong key shows in the padding).
bool decrypt(const std::string& from, const std::string& to, const std::string& key,
    const std::array<unsigned char, 16>& iv);
} // namespace piecedecrypter
