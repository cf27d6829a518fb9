// SHA-1 and MD5 digests and their HMACs, through libcrypto.
#pragma once

#include <cstddef>
#include <cstdint>

enum class DigestKind { Sha1, Md5 };

// Largest digest: SHA-1's 20 bytes.
constexpr size_t DIGEST_MAX_SIZE = 20;

// Bytes of a digest of this kind: 20 or 16.
size_t digest_size(DigestKind kind);

// Writes the digest of the bytes to `out` (digest_size bytes).
void digest_bytes(DigestKind kind, const uint8_t* bytes, size_t length, uint8_t* out);

// Writes the HMAC of the bytes under `key` (block size 64; a longer key is first replaced
// by its digest) to `out` (digest_size bytes).
void digest_hmac(DigestKind kind, const uint8_t* key, size_t key_length, const uint8_t* bytes,
                 size_t length, uint8_t* out);
