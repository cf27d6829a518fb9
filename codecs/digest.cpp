// Digests and HMACs through libcrypto's one-call functions. libcrypto reports failure only
// when memory runs out, which the interpreter treats like any allocation failure.
//
// libcrypto is loaded when a digest is first asked for (dlopen): linked in, its thousands
// of relocations made the dynamic linker's share of every start-up twice the rest.
#include "codecs/digest.h"

#include <openssl/evp.h>
#include <openssl/hmac.h>

#include "core/memory.h"
#include "eval/error.h"
#include "io/system_library.h"

namespace {

// The libcrypto functions used here, resolved when the library is first loaded.
struct CryptoFunctions {
    decltype(&EVP_sha1) sha1;
    decltype(&EVP_md5) md5;
    decltype(&EVP_Digest) digest;
    decltype(&HMAC) hmac;
};


// The functions, loaded on first use; a missing library is an error the script sees.
const CryptoFunctions& crypto() {
    static CryptoFunctions functions;
    static bool loaded = [] {
        void* library = system_library_open("libcrypto.so.3");
        return library && system_library_function(library, "EVP_sha1", functions.sha1) &&
               system_library_function(library, "EVP_md5", functions.md5) &&
               system_library_function(library, "EVP_Digest", functions.digest) &&
               system_library_function(library, "HMAC", functions.hmac);
    }();
    if (!loaded) raise_error("cannot-open", "libcrypto.so.3");
    return functions;
}

const EVP_MD* digest_method(const CryptoFunctions& functions, DigestKind kind) {
    return kind == DigestKind::Sha1 ? functions.sha1() : functions.md5();
}

}  // namespace

size_t digest_size(DigestKind kind) { return kind == DigestKind::Sha1 ? 20 : 16; }

void digest_bytes(DigestKind kind, const uint8_t* bytes, size_t length, uint8_t* out) {
    const CryptoFunctions& functions = crypto();
    unsigned int size = 0;
    if (!functions.digest(bytes, length, out, &size, digest_method(functions, kind), nullptr))
        memory_exhausted(length);
}

void digest_hmac(DigestKind kind, const uint8_t* key, size_t key_length, const uint8_t* bytes,
                 size_t length, uint8_t* out) {
    const CryptoFunctions& functions = crypto();
    unsigned int size = 0;
    // An empty key is passed as a valid pointer: libcrypto takes null for "no key given".
    static const uint8_t NO_KEY = 0;
    if (!functions.hmac(digest_method(functions, kind), key_length ? key : &NO_KEY,
                        static_cast<int>(key_length), bytes, length, out, &size))
        memory_exhausted(length);
}
