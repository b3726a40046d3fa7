/*
 * Picks from an answer's header fields the digest that the finished file can be checked against,
 * and computes a digest of a file on disk. fromHead() tries the fields in turn through
 * strongest(), which splits them with members() and takes a value only when decoded() finds it to
 * be of the algorithm's size. The algorithm it returns is the one to give digestOfFile(), whose
 * result then compares with the expected bytes.
 */
#include "transfer/files/FileDigest.h"

#include "transfer/http/RawHeaders.h"
#include "transfer/ranges/RangeAnswer.h"
#include "transfer/text/AsciiCase.h"
#include "transfer/text/Trimmed.h"

#include <QFile>
#include <array>
#include <string_view>
#include <vector>

namespace {

struct Known {
    const char* name;
    QCryptographicHash::Algorithm algorithm;
    int size;
};
// Strongest first.
constexpr std::array known { Known { "sha-512", QCryptographicHash::Sha512, 64 },
    Known { "sha-256", QCryptographicHash::Sha256, 32 } };

// Each "name=value" member of a comma-separated list, parameters after ";" dropped; the
// names in lower case.
std::vector<std::pair<std::string, std::string>> members(const std::vector<std::string>& values)
{
    std::vector<std::pair<std::string, std::string>> found;
    for (const std::string& value : values) {
        std::string_view rest(value);
        while (!rest.empty()) {
            const auto comma = rest.find(',');
            std::string_view member = trimmed(rest.substr(0, comma));
            rest = comma == std::string_view::npos ? std::string_view() : rest.substr(comma + 1);
            // Cut before the search for "=", so that one inside a parameter is not taken for the
            // member's own. Splitting at the first "=" leaves base64 padding in the value:
            // "SHA-256=q83v8A==;x=1" gives "sha-256" and "q83v8A==".
            member = member.substr(0, member.find(';'));
            const auto equals = member.find('=');
            if (equals == std::string_view::npos)
                continue;
            found.emplace_back(
                lowered(trimmed(member.substr(0, equals))), std::string(trimmed(member.substr(equals + 1))));
        }
    }
    return found;
}

std::optional<QByteArray> decoded(std::string_view base64, int size)
{
    const auto result = QByteArray::fromBase64Encoding(
        QByteArray(base64.data(), qsizetype(base64.size())), QByteArray::AbortOnBase64DecodingErrors);
    // Base64 that decodes to another length, such as 20 bytes under sha-256, counts as no digest,
    // since it could never match.
    if (!result || result.decoded.size() != size)
        return std::nullopt;
    return result.decoded;
}

// The strongest known digest among the members of field; structured is RFC 9530's form
// (a byte sequence between colons), else RFC 3230's (plain base64).
std::optional<FileDigest> strongest(const RawHeaders& head, const char* field, bool structured)
{
    const auto found = members(head.fieldValues(field));
    // The algorithm is the outer loop, so strength beats header order; a malformed sha-512 is
    // passed over and a good sha-256 still found.
    for (const Known& algorithm : known) {
        for (const auto& [name, value] : found) {
            if (name != algorithm.name)
                continue;
            std::string_view bytes(value);
            if (structured) {
                // A lone ":" is both front and back; the length test keeps size() - 2 from
                // wrapping.
                if (bytes.size() < 2 || bytes.front() != ':' || bytes.back() != ':')
                    continue;
                bytes = bytes.substr(1, bytes.size() - 2);
            }
            if (auto digest = decoded(bytes, algorithm.size))
                return FileDigest { algorithm.algorithm, std::move(*digest),
                    std::string(field) + " " + algorithm.name };
        }
    }
    return std::nullopt;
}

} // namespace

std::optional<FileDigest> FileDigest::fromHead(const RawHeaders& head, long status)
{
    if (rangeanswer::isEncoded(head))
        return std::nullopt;
    if (status != 200 && status != 206)
        return std::nullopt;
    if (auto digest = strongest(head, "Repr-Digest", true))
        return digest;
    if (status == 200) {
        if (auto digest = strongest(head, "Content-Digest", true))
            return digest;
    }
    return strongest(head, "Digest", false);
}

std::optional<QByteArray> digestOfFile(
    const std::string& path, QCryptographicHash::Algorithm algorithm, const std::function<bool()>& between)
{
    QFile file(QFile::decodeName(QByteArray::fromStdString(path)));
    if (!file.open(QIODevice::ReadOnly))
        return std::nullopt;
    QCryptographicHash hash(algorithm);
    QByteArray piece(1 << 20, Qt::Uninitialized);
    for (;;) {
        const qint64 count = file.read(piece.data(), piece.size());
        if (count < 0)
            return std::nullopt;
        // Zero is the end, not an error: an empty file gives the digest of no bytes.
        if (count == 0)
            return hash.result();
        hash.addData(QByteArrayView(piece.constData(), count));
        // Asked after the last piece too, so a true there gives nullopt although all was read.
        if (between && between())
            return std::nullopt;
    }
}
