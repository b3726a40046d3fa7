#pragma once

// The digest of the whole file that a server sends with its answer: Repr-Digest
// or Content-Digest (RFC 9530) with sha-256 or sha-512, or Digest (RFC 3230) with
// SHA-256 or SHA-512. A file received whole is checked against it before it is
// called complete.

#include <QByteArray>
#include <QCryptographicHash>
#include <functional>
#include <optional>
#include <string>

class RawHeaders;

struct FileDigest {
    QCryptographicHash::Algorithm algorithm = QCryptographicHash::Sha256;
    // The digest's bytes, decoded.
    QByteArray expected;
    // Where it came from and what it is, for a reason: "Repr-Digest sha-256".
    std::string description;

    // The strongest whole-file digest of an answer with status; nullopt when it has none
    // that can be checked. A range answer's Content-Digest is of the range alone, and the
    // digest of an answer that came encoded is of bytes that were decoded before writing.
    static std::optional<FileDigest> fromHead(const RawHeaders& head, long status);
};

// The digest of the file at path, read in pieces with between() called after each;
// nullopt when the file cannot be read or between() returned true.
std::optional<QByteArray> digestOfFile(
    const std::string& path, QCryptographicHash::Algorithm algorithm, const std::function<bool()>& between);
