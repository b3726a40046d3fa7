/*
 * Decrypts one file into another in chunks, so that memory use does not grow with the piece. Each
 * step that fails returns false and may leave an unfinished output file, which the caller has to
 * remove; the descriptors and the cipher context are released on every way out.
 */
#include "streams/PieceDecrypter.h"

#include "transfer/files/WriteAll.h"

#include <fcntl.h>
#include <memory>
#include <openssl/evp.h>
#include <unistd.h>
#include <vector>

namespace {

struct Fd {
    int fd;
    ~Fd()
    {
        if (fd >= 0)
            ::close(fd);
    }
};

bool writeAll(int fd, const unsigned char* data, int size)
{
    return fileio::writeAll(fd, std::string_view(reinterpret_cast<const char*>(data), std::size_t(size)))
        == 0;
}

} // namespace

bool piecedecrypter::decrypt(const std::string& from, const std::string& to, const std::string& key,
    const std::array<unsigned char, 16>& iv)
{
    // OpenSSL takes 16 bytes from the key's pointer without knowing its length, so a shorter key
    // would be read past its end.
    if (key.size() != 16)
        return false;
    const Fd in { ::open(from.c_str(), O_RDONLY | O_NOFOLLOW | O_CLOEXEC) };
    const Fd out { ::open(to.c_str(), O_WRONLY | O_CREAT | O_TRUNC | O_NOFOLLOW | O_CLOEXEC, 0600) };
    if (in.fd < 0 || out.fd < 0)
        return false;
    const std::unique_ptr<EVP_CIPHER_CTX, decltype(&EVP_CIPHER_CTX_free)> context(
        EVP_CIPHER_CTX_new(), &EVP_CIPHER_CTX_free);
    if (!context
        || EVP_DecryptInit_ex(context.get(), EVP_aes_128_cbc(), nullptr,
               reinterpret_cast<const unsigned char*>(key.data()), iv.data())
            != 1)
        return false;
    constexpr int chunk = 64 * 1024;
    std::vector<unsigned char> input(chunk);
    // An update can give out up to a block more than it was given, from bytes held back earlier.
    std::vector<unsigned char> output(chunk + 16);
    for (;;) {
        const ssize_t got = ::read(in.fd, input.data(), input.size());
        if (got < 0)
            return false;
        if (got == 0)
            break;
        int produced = 0;
        // OpenSSL keeps back the last full block, as it may be padding: a first chunk of 65536
        // bytes yields 65520.
        if (EVP_DecryptUpdate(context.get(), output.data(), &produced, input.data(), int(got)) != 1
            || !writeAll(out.fd, output.data(), produced))
            return false;
    }
    int produced = 0;
    // The padding is checked and removed here, so an empty file or a length that is no multiple of
    // 16 fails only now.
    return EVP_DecryptFinal_ex(context.get(), output.data(), &produced) == 1
        && writeAll(out.fd, output.data(), produced);
}
