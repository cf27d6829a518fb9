// The checksum native: picks the algorithm from the refinements and reads the bytes of
// text or binary values from their position.
//
// Precedence when several refinements are given: /key (an HMAC), then /method or /secure
// (a digest), then /tcp, then /hash, else the CRC-24. Every given refinement's argument is
// checked, used or not, so a bad argument is reported whichever wins.
#include <strings.h>

#include "codecs/codec_natives.h"
#include "codecs/crc24.h"
#include "codecs/digest.h"
#include "codecs/internet_checksum.h"
#include "codecs/table_hash.h"
#include "core/series.h"
#include "core/symbol.h"
#include "eval/error.h"
#include "natives/args.h"

namespace {

// Slots of `checksum data /tcp /secure /hash size /method word /key key-value`.
constexpr int DATA = 0;
constexpr int TCP = 1;
constexpr int SECURE = 2;
constexpr int HASH = 3;
constexpr int HASH_SIZE = 4;
constexpr int METHOD = 5;
constexpr int METHOD_WORD = 6;
constexpr int KEY = 7;
constexpr int KEY_VALUE = 8;

[[noreturn]] void raise_expect_arg(const char* argument, const char* expected) {
    error_state.expected_types = expected;
    raise_error("expect-arg", "checksum", argument);
}

// The bytes of a text or binary value from its position; raises for any other value.
ByteRange bytes_of(const Value& value, const char* argument) {
    if (!is_byte_series_kind(value.type)) raise_expect_arg(argument, "any-string!");
    return value_bytes_from_position(value);
}

// The digest a method word names: sha1 or md5, in any letter case.
DigestKind method_kind(const Value& word) {
    if (word.type != TypeCode::Word && word.type != TypeCode::LitWord)
        raise_expect_arg("word", "word!");
    const char* name = word.word.symbol->text;
    if (strcasecmp(name, "md5") == 0) return DigestKind::Md5;
    if (strcasecmp(name, "sha1") == 0) return DigestKind::Sha1;
    raise_error("invalid-arg", name);
}

Value digest_value(size_t size, const uint8_t* digest) {
    Series* out = series_new(SeriesKind::Raw, static_cast<int32_t>(size));
    series_append_bytes(out, digest, size);
    return make_series_value(TypeCode::Binary, out);
}

}  // namespace

void native_checksum(Value& result, Value* args, int count) {
    ByteRange data = bytes_of(arg_at(args, count, DATA), "data");
    const auto* bytes = data.data;
    size_t length = static_cast<size_t>(data.length);

    bool hash = refinement_set(args, count, HASH);
    if (hash && !arg_is(args, count, HASH_SIZE, TypeCode::Integer))
        raise_expect_arg("size", "integer!");
    bool method = refinement_set(args, count, METHOD);
    DigestKind kind = method ? method_kind(arg_at(args, count, METHOD_WORD)) : DigestKind::Sha1;
    bool secure = refinement_set(args, count, SECURE);

    uint8_t digest[DIGEST_MAX_SIZE];
    if (refinement_set(args, count, KEY)) {
        ByteRange key = bytes_of(arg_at(args, count, KEY_VALUE), "key-value");
        // /secure asks for SHA-1 whatever the method says.
        if (secure) kind = DigestKind::Sha1;
        digest_hmac(kind, key.data, static_cast<size_t>(key.length), bytes, length, digest);
        result = digest_value(digest_size(kind), digest);
    } else if (method || secure) {
        digest_bytes(kind, bytes, length, digest);
        result = digest_value(digest_size(kind), digest);
    } else if (refinement_set(args, count, TCP)) {
        result = make_integer(internet_checksum(bytes, length));
    } else if (hash) {
        int64_t size = args[HASH_SIZE].integer;
        uint32_t hashed = table_hash(bytes, length);
        result = make_integer(size > 1 ? hashed % static_cast<uint64_t>(size) : 0);
    } else {
        result = make_integer(crc24(bytes, length));
    }
}
