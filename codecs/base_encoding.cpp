// Base 2, 16 and 64 encoders and decoders, and %XX unescaping, appending to a series.
//
// Encoders reserve the whole output once and write straight into the series, so encoding a
// large binary costs one growth at most. The source bytes must not lie inside `out`, whose
// storage may move when it grows.
#include "codecs/base_encoding.h"

namespace {

constexpr char BASE64_ALPHABET[] =
    "ABCDEFGHIJKLMNOPQRSTUVWXYZabcdefghijklmnopqrstuvwxyz0123456789+/";
constexpr char HEX_DIGITS[] = "0123456789ABCDEF";

// Six-bit value of a base-64 character, or -1 for anything outside the alphabet.
int base64_value(uint8_t c) {
    if (c >= 'A' && c <= 'Z') return c - 'A';
    if (c >= 'a' && c <= 'z') return c - 'a' + 26;
    if (c >= '0' && c <= '9') return c - '0' + 52;
    if (c == '+') return 62;
    if (c == '/') return 63;
    return -1;
}

void encode_base16(uint8_t* dst, const uint8_t* bytes, size_t length) {
    for (size_t i = 0; i < length; ++i) {
        *dst++ = HEX_DIGITS[bytes[i] >> 4];
        *dst++ = HEX_DIGITS[bytes[i] & 15];
    }
}

void encode_base2(uint8_t* dst, const uint8_t* bytes, size_t length) {
    for (size_t i = 0; i < length; ++i)
        for (int bit = 7; bit >= 0; --bit) *dst++ = (bytes[i] >> bit) & 1 ? '1' : '0';
}

void encode_base64(uint8_t* dst, const uint8_t* bytes, size_t length) {
    size_t i = 0;
    for (; i + 3 <= length; i += 3) {
        uint32_t group = (bytes[i] << 16) | (bytes[i + 1] << 8) | bytes[i + 2];
        *dst++ = BASE64_ALPHABET[(group >> 18) & 63];
        *dst++ = BASE64_ALPHABET[(group >> 12) & 63];
        *dst++ = BASE64_ALPHABET[(group >> 6) & 63];
        *dst++ = BASE64_ALPHABET[group & 63];
    }
    size_t rest = length - i;
    if (rest == 0) return;
    uint32_t group = bytes[i] << 16;
    if (rest == 2) group |= bytes[i + 1] << 8;
    *dst++ = BASE64_ALPHABET[(group >> 18) & 63];
    *dst++ = BASE64_ALPHABET[(group >> 12) & 63];
    *dst++ = rest == 2 ? BASE64_ALPHABET[(group >> 6) & 63] : '=';
    *dst++ = '=';
}

void decode_base16(Series* out, const uint8_t* text, size_t length) {
    size_t pairs = length / 2;  // a final single character is ignored
    uint8_t* dst = series_open_bytes(out, pairs);
    for (size_t i = 0; i < pairs; ++i) {
        int high = hex_digit_value(text[2 * i]);
        int low = hex_digit_value(text[2 * i + 1]);
        dst[i] = static_cast<uint8_t>(((high < 0 ? 0 : high) << 4) | (low < 0 ? 0 : low));
    }
    series_commit_bytes(out, pairs);
}

// Bases 2 and 64 share one loop: each alphabet character adds `bits` bits, a byte leaves
// whenever eight are gathered, and anything else (blanks, `=`, line breaks) is skipped.
template <int Bits, int (*DigitValue)(uint8_t)>
void decode_bits(Series* out, const uint8_t* text, size_t length) {
    uint8_t* dst = series_open_bytes(out, length * Bits / 8);
    size_t written = 0;
    uint32_t gathered = 0;
    int count = 0;
    for (size_t i = 0; i < length; ++i) {
        int digit = DigitValue(text[i]);
        if (digit < 0) continue;
        gathered = (gathered << Bits) | static_cast<uint32_t>(digit);
        count += Bits;
        if (count >= 8) {
            count -= 8;
            dst[written++] = static_cast<uint8_t>(gathered >> count);
            gathered &= (1u << count) - 1;
        }
    }
    series_commit_bytes(out, written);
}

int binary_digit_value(uint8_t c) { return c == '0' ? 0 : c == '1' ? 1 : -1; }

}  // namespace

int base64_digit_value(uint8_t c) { return base64_value(c); }

int hex_digit_value(uint8_t c) {
    if (c >= '0' && c <= '9') return c - '0';
    if (c >= 'A' && c <= 'F') return c - 'A' + 10;
    if (c >= 'a' && c <= 'f') return c - 'a' + 10;
    return -1;
}

size_t enbase_length(size_t length, int64_t base) {
    if (base == 16) return length * 2;
    if (base == 2) return length * 8;
    return (length + 2) / 3 * 4;
}

void enbase_bytes(Series* out, const uint8_t* bytes, size_t length, int64_t base) {
    size_t count = enbase_length(length, base);
    if (count == 0) return;
    uint8_t* dst = series_open_bytes(out, count);
    if (base == 16)
        encode_base16(dst, bytes, length);
    else if (base == 2)
        encode_base2(dst, bytes, length);
    else
        encode_base64(dst, bytes, length);
    series_commit_bytes(out, count);
}

void debase_bytes(Series* out, const uint8_t* text, size_t length, int64_t base) {
    if (base == 16)
        decode_base16(out, text, length);
    else if (base == 2)
        decode_bits<1, binary_digit_value>(out, text, length);
    else
        decode_bits<6, base64_value>(out, text, length);
}

void dehex_bytes(Series* out, const uint8_t* text, size_t length) {
    uint8_t* dst = series_open_bytes(out, length);  // decoding never lengthens the text
    size_t written = 0;
    for (size_t i = 0; i < length; ++i) {
        if (text[i] == '%' && i + 2 < length) {
            int high = hex_digit_value(text[i + 1]);
            int low = hex_digit_value(text[i + 2]);
            if (high >= 0 && low >= 0) {
                dst[written++] = static_cast<uint8_t>((high << 4) | low);
                i += 2;
                continue;
            }
        }
        dst[written++] = text[i];
    }
    series_commit_bytes(out, written);
}
