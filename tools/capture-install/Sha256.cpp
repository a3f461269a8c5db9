/*
 * Hashes a byte vector in one call to nettle and spells the 32-byte digest as 64 lower-case hex
 * digits, the form the install record's sha256 line requires.
 */
#include "Sha256.h"

#include <nettle/sha2.h>

std::string Sha256Hex(const std::vector<char> &content)
{
    sha256_ctx context;
    sha256_init(&context);
    sha256_update(&context, content.size(), reinterpret_cast<const uint8_t *>(content.data()));
    uint8_t digest[SHA256_DIGEST_SIZE];
    sha256_digest(&context, sizeof digest, digest);

    static const char kHex[] = "0123456789abcdef";
    std::string hex;
    hex.reserve(2 * sizeof digest);
    for (uint8_t byte : digest) {
        hex += kHex[byte >> 4];
        hex += kHex[byte & 0xf];
    }
    return hex;
}
