/*
 * Encodes bytes as Base64 and signs a message with HMAC-SHA1 through OpenSSL, returning the digest
 * in Base64.
 */
#include "script/VarEncoders.h"

#include <openssl/evp.h>
#include <openssl/hmac.h>

namespace selvane {

std::string base64Encode(std::string_view bytes) {
    static const char alphabet[] = "ABCDEFGHIJKLMNOPQRSTUVWXYZabcdefghijklmnopqrstuvwxyz0123456789+/";
    std::string out;
    // Each started group of three bytes becomes four characters, so 5 bytes reserve (5 + 2) / 3 *
    // 4 = 8.
    out.reserve((bytes.size() + 2) / 3 * 4);
    std::size_t pos = 0;
    for (; pos + 3 <= bytes.size(); pos += 3) {
        const unsigned value = static_cast<unsigned char>(bytes[pos]) << 16 |
                               static_cast<unsigned char>(bytes[pos + 1]) << 8 |
                               static_cast<unsigned char>(bytes[pos + 2]);
        out += alphabet[value >> 18];
        out += alphabet[(value >> 12) & 63];
        out += alphabet[(value >> 6) & 63];
        out += alphabet[value & 63];
    }
    // One leftover byte gives two characters and "==", two give three characters and "=".
    const std::size_t rest = bytes.size() - pos;
    if (rest > 0) {
        unsigned value = static_cast<unsigned char>(bytes[pos]) << 16;
        if (rest == 2) value |= static_cast<unsigned char>(bytes[pos + 1]) << 8;
        out += alphabet[value >> 18];
        out += alphabet[(value >> 12) & 63];
        out += rest == 2 ? alphabet[(value >> 6) & 63] : '=';
        out += '=';
    }
    return out;
}

std::string hmacSha1Base64(std::string_view message, std::string_view key) {
    constexpr std::size_t kDigestLength = 20;
    // The upper bound keeps the size within the int that HMAC takes for the key length.
    if (key.size() < kDigestLength || key.size() > 0x7FFFFFFF) return {};
    unsigned char digest[EVP_MAX_MD_SIZE];
    unsigned int length = 0;
    if (!HMAC(EVP_sha1(), key.data(), static_cast<int>(key.size()),
              reinterpret_cast<const unsigned char*>(message.data()), message.size(), digest, &length)) {
        return {};
    }
    // A SHA-1 digest is 20 bytes, so a success is 28 characters; an HMAC failure gives the empty
    // string.
    return base64Encode(std::string_view(reinterpret_cast<const char*>(digest), length));
}

}  // namespace selvane
