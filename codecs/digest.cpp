// Digests and HMACs through libcrypto's one-call functions. libcrypto reports failure only
// when memory runs out, which the interpreter treats like any allocation failure.
#include "codecs/digest.h"

#include <openssl/evp.h>
#include <openssl/hmac.h>

#include "core/memory.h"

namespace {

const EVP_MD* digest_method(DigestKind kind) {
    return kind == DigestKind::Sha1 ? EVP_sha1() : EVP_md5();
}

}  // namespace

size_t digest_size(DigestKind kind) { return kind == DigestKind::Sha1 ? 20 : 16; }

void digest_bytes(DigestKind kind, const uint8_t* bytes, size_t length, uint8_t* out) {
    unsigned int size = 0;
    if (!EVP_Digest(bytes, length, out, &size, digest_method(kind), nullptr))
        memory_exhausted(length);
}

void digest_hmac(DigestKind kind, const uint8_t* key, size_t key_length, const uint8_t* bytes,
                 size_t length, uint8_t* out) {
    unsigned int size = 0;
    // An empty key is passed as a valid pointer: libcrypto takes null for "no key given".
    static const uint8_t NO_KEY = 0;
    if (!HMAC(digest_method(kind), key_length ? key : &NO_KEY, static_cast<int>(key_length),
              bytes, length, out, &size))
        memory_exhausted(length);
}
