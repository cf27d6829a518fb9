// Base 2, 16 and 64 encoding and decoding, %XX unescaping, and the enbase, debase and dehex
// natives' slot handling.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "codecs/base_encoding.h"
#include "core/series.h"
#include "natives/encoding_natives.h"

namespace {

// Copies exactly `length` characters, so the check does not rely on the text's terminator and
// would also show stray bytes before it.
std::string text_of(const Series* s) { return std::string(s->text(), s->length); }

// Length-based like text_of, so decoded zero bytes (as in the `%00x` and all-bytes cases) stay in
// the result.
std::string bytes_of(const Series* s) {
    return std::string(reinterpret_cast<const char*>(s->bytes()), s->length);
}

// Every byte value 0..255 in order, so one round trip covers each value of each digit position.
std::string all_bytes() {
    std::string bytes;
    for (int i = 0; i < 256; ++i) bytes.push_back(static_cast<char>(i));
    return bytes;
}

// Starts from a new, empty text series, so the result is only the encoding; the check below needs
// the byte just past the text to be zero even after enbase_bytes has grown the series.
std::string encode(const std::string& bytes, int64_t base) {
    Series* out = series_new(SeriesKind::Text, 1);
    enbase_bytes(out, reinterpret_cast<const uint8_t*>(bytes.data()), bytes.size(), base);
    EXPECT_EQ(out->bytes()[out->length], 0) << "text stays terminated";
    return text_of(out);
}

// Decodes into a raw series; there is no terminator check here because decoded bytes may
// themselves be zero.
std::string decode(const std::string& text, int64_t base) {
    Series* out = series_new(SeriesKind::Raw, 1);
    debase_bytes(out, reinterpret_cast<const uint8_t*>(text.data()), text.size(), base);
    return bytes_of(out);
}

// Uses a text series because %XX unescaping produces text, and text_of reads it back by length.
std::string dehex(const std::string& text) {
    Series* out = series_new(SeriesKind::Text, 1);
    dehex_bytes(out, reinterpret_cast<const uint8_t*>(text.data()), text.size());
    return text_of(out);
}

// Reference encodings of the bytes 0..255, made with coreutils (`base64 -w0`) and
// `xxd -p -u -c 256` on a file of those bytes, pasted here as literals.
const char* const ALL_BYTES_BASE64 =
    "AAECAwQFBgcICQoLDA0ODxAREhMUFRYXGBkaGxwdHh8gISIjJCUmJygpKissLS4vMDEyMzQ1Njc4OTo7PD0+P0BB"
    "QkNERUZHSElKS0xNTk9QUVJTVFVWV1hZWltcXV5fYGFiY2RlZmdoaWprbG1ub3BxcnN0dXZ3eHl6e3x9fn+AgYKD"
    "hIWGh4iJiouMjY6PkJGSk5SVlpeYmZqbnJ2en6ChoqOkpaanqKmqq6ytrq+wsbKztLW2t7i5uru8vb6/wMHCw8TF"
    "xsfIycrLzM3Oz9DR0tPU1dbX2Nna29zd3t/g4eLj5OXm5+jp6uvs7e7v8PHy8/T19vf4+fr7/P3+/w==";
const char* const ALL_BYTES_HEX =
    "000102030405060708090A0B0C0D0E0F101112131415161718191A1B1C1D1E1F"
    "202122232425262728292A2B2C2D2E2F303132333435363738393A3B3C3D3E3F"
    "404142434445464748494A4B4C4D4E4F505152535455565758595A5B5C5D5E5F"
    "606162636465666768696A6B6C6D6E6F707172737475767778797A7B7C7D7E7F"
    "808182838485868788898A8B8C8D8E8F909192939495969798999A9B9C9D9E9F"
    "A0A1A2A3A4A5A6A7A8A9AAABACADAEAFB0B1B2B3B4B5B6B7B8B9BABBBCBDBEBF"
    "C0C1C2C3C4C5C6C7C8C9CACBCCCDCECFD0D1D2D3D4D5D6D7D8D9DADBDCDDDEDF"
    "E0E1E2E3E4E5E6E7E8E9EAEBECEDEEEFF0F1F2F3F4F5F6F7F8F9FAFBFCFDFEFF";

// One encoding case: input bytes, the base passed through, and the exact expected text.
struct EncodeCase {
    std::string bytes;
    int64_t base;
    std::string expected;
};

}  // namespace

// Output lengths follow the base: base 64 pads to groups of 4 characters per 3 bytes (5 bytes of
// "Hello" give 2 groups, 8 characters), base 16 gives 2 characters per byte and base 2 gives 8.
TEST(BaseEncoding, EncodesInEachBase) {
    // The base-64 and hex expectations below come from `base64` and `xxd -p -u`.
    const std::vector<EncodeCase> cases = {
        {"Hello", 64, "SGVsbG8="},
        {"x", 64, "eA=="},
        {"x", 10, "eA=="},  // any base but 2 and 16 is base 64
        {"x", 0, "eA=="},
        {"AB", 16, "4142"},
        {"\x0f", 2, "00001111"},
        {"\x0a\x1b", 64, "Chs="},
        {"\x01", 64, "AQ=="},
        {"", 64, ""},
        {"", 16, ""},
        {"", 2, ""},
        {std::string("\x00\xff", 2), 2, "0000000011111111"},
        {"The quick brown fox jumps over the lazy dog", 64,
         "VGhlIHF1aWNrIGJyb3duIGZveCBqdW1wcyBvdmVyIHRoZSBsYXp5IGRvZw=="},
        {"The quick brown fox jumps over the lazy dog", 16,
         "54686520717569636B2062726F776E20666F78206A756D7073206F76657220746865206C617A792064"
         "6F67"},
        {all_bytes(), 64, ALL_BYTES_BASE64},
        {all_bytes(), 16, ALL_BYTES_HEX},
    };
    for (const auto& c : cases) {
        // The second check makes enbase_length predict the encoded size exactly, not just an upper
        // bound, for every case including the empty input.
        EXPECT_EQ(encode(c.bytes, c.base), c.expected) << "base " << c.base << " of " << c.bytes;
        EXPECT_EQ(enbase_length(c.bytes.size(), c.base), c.expected.size());
    }
}

// enbase_bytes writes after the series' current length rather than replacing it, so a prefix
// written first stays in front.
TEST(BaseEncoding, EncodingAppendsAfterExistingText) {
    Series* out = series_new(SeriesKind::Text, 1);
    series_append_bytes(out, "64#{", 4);
    enbase_bytes(out, reinterpret_cast<const uint8_t*>("\x01"), 1, 64);
    EXPECT_EQ(text_of(out), "64#{AQ==");
}

// Decoding is lenient rather than failing: stray characters are skipped or counted as 0, and
// incomplete trailing groups are dropped.
TEST(BaseEncoding, DecodesByTheRulesOfEachBase) {
    struct DecodeCase {
        std::string text;
        int64_t base;
        std::string expected;
    };
    // For example, "SGVsbG" is 6 characters of 6 bits, 36 bits in all, giving 4 whole bytes with 4
    // bits left over; "0100000" in base 2 has only 7 bits, so no byte.
    const std::vector<DecodeCase> cases = {
        {"SGVsbG8=", 64, "Hello"},
        {"SGVs\nbG8=", 64, "Hello"},            // line breaks are skipped
        {"S G V s b G 8 =", 64, "Hello"},        // so are blanks
        {"SGVsbG8", 64, "Hello"},                // fill characters are optional
        {"SGVsbG", 64, "Hell"},                  // left-over bits are dropped
        {"eA==", 10, "x"},                       // any base but 2 and 16 is base 64
        {"4142", 16, "AB"},
        {"414", 16, "A"},                        // a final single character is ignored
        {"0a0B", 16, "\x0a\x0b"},                // both cases
        {"0A 1B", 16, std::string("\x0a\x01", 2)},  // pairs are fixed: `0A`, ` 1`; `B` left
        {"zz41", 16, std::string("\x00\x41", 2)},   // non-digits count as 0
        {"0100000101", 2, "A"},
        {"0100 0001", 2, "A"},                   // other characters are skipped
        {"0100000", 2, ""},
        {"", 64, ""},
        {ALL_BYTES_BASE64, 64, all_bytes()},
        {ALL_BYTES_HEX, 16, all_bytes()},
    };
    for (const auto& c : cases)
        EXPECT_EQ(decode(c.text, c.base), c.expected) << "base " << c.base << " of " << c.text;
}

// Lengths 0 through 200 cover every remainder modulo 3 for base 64 groups; the byte is appended
// after the checks, so length 0 (the empty input) is tested first.
TEST(BaseEncoding, EveryLengthRoundTripsInEveryBase) {
    std::string bytes;
    // A fixed-seed linear congruential generator makes the byte sequence the same on every run, so
    // a failing length can be reproduced.
    uint32_t state = 12345;
    for (int length = 0; length <= 200; ++length) {
        for (int64_t base : {2, 16, 64}) {
            ASSERT_EQ(decode(encode(bytes, base), base), bytes)
                << "length " << length << " base " << base;
        }
        state = state * 1103515245 + 12345;
        bytes.push_back(static_cast<char>(state >> 16));
    }
}

// Only a `%` followed by two hex digits of either case is decoded; anything else, including `+`,
// is copied as it stands.
TEST(BaseEncoding, DehexDecodesOnlyCompleteEscapes) {
    // In "%%41" the first `%` is followed by "%4", which is not two hex digits, so it is kept, and
    // then "%41" becomes `A`.
    const std::vector<std::pair<std::string, std::string>> cases = {
        {"a%20b", "a b"},
        {"100%", "100%"},
        {"%4", "%4"},
        {"a+b", "a+b"},
        {"%41%42", "AB"},
        {"%7e%7E", "~~"},
        {"%zz%2", "%zz%2"},
        {"%%41", "%A"},
        {"%00x", std::string("\0x", 2)},
        {"", ""},
    };
    for (const auto& [text, expected] : cases) EXPECT_EQ(dehex(text), expected) << text;
}

// ---- The natives ------------------------------------------------------------------------

namespace {

// Takes the arguments by value, so a handler that writes into its argument cells leaves the
// caller's values alone; the result cell starts as none.
Value call(void (*handler)(Value&, Value*, int), std::vector<Value> args) {
    Value result = make_none();
    handler(result, args.data(), static_cast<int>(args.size()));
    return result;
}

Value binary_of(const std::string& bytes) {
    return make_binary(reinterpret_cast<const uint8_t*>(bytes.data()), bytes.size());
}

// Changes the position only on this copy; the series is shared, so the natives see the same
// content starting at another index.
Value at(Value series_value, int32_t position) {
    series_value.position = position;
    return series_value;
}

}  // namespace

// Slot 0 holds the value, slot 2 the base; slot 1 is not consulted for the base, since an integer
// in slot 2 is used even when slot 1 is none.
TEST(EncodingNatives, EnbaseReadsValueAndBaseSlots) {
    struct Case {
        std::vector<Value> args;
        std::string expected;
    };
    Value set = make_logic(true);
    Value none = make_none();
    // A string's position is honoured ("ab" at 1 encodes "b" as "62") while a binary is encoded
    // from its start; values that are neither, and no arguments at all, give an empty string.
    const std::vector<Case> cases = {
        {{make_string("Hello")}, "SGVsbG8="},                          // the table's layout
        {{make_string("AB"), set, make_integer(16)}, "4142"},
        {{binary_of("\x0f"), set, make_integer(2)}, "00001111"},
        {{make_string("x"), set, make_integer(10)}, "eA=="},
        {{make_string("x"), none, make_string("16")}, "eA=="},         // not an integer: 64
        {{make_string("AB"), none, make_integer(16)}, "4142"},         // the slot decides
        {{at(binary_of("\x01\x02"), 1), set, make_integer(16)}, "0102"},  // index not used
        {{at(make_string("ab"), 1), set, make_integer(16)}, "62"},     // index used
        {{at(make_string("ab"), 5), set, make_integer(16)}, ""},       // past the tail
        {{make_integer(5)}, ""},
        {{make_text_value(TypeCode::File, "ab")}, ""},
        {{}, ""},
    };
    for (size_t i = 0; i < cases.size(); ++i) {
        Value result = call(native_enbase, cases[i].args);
        ASSERT_EQ(result.type, TypeCode::String) << "case " << i;
        // The result always starts at position 0, even when the source value's position was 1.
        EXPECT_EQ(result.position, 0);
        EXPECT_EQ(text_of(result.series), cases[i].expected) << "case " << i;
    }
}

// Only strings are decoded; a binary, an integer or missing arguments give an empty binary rather
// than an error.
TEST(EncodingNatives, DebaseDecodesStringsOnly) {
    struct Case {
        std::vector<Value> args;
        std::string expected;
    };
    Value set = make_logic(true);
    // The string's position is honoured: "XX4142" read from index 2 decodes "4142" to "AB".
    const std::vector<Case> cases = {
        {{make_string("SGVsbG8=")}, "Hello"},
        {{make_string("SGVs\nbG8=")}, "Hello"},  // the loaded text of "SGVs^/bG8="
        {{make_string("4142"), set, make_integer(16)}, "AB"},
        {{make_string("414"), set, make_integer(16)}, "A"},
        {{make_string("0100000101"), set, make_integer(2)}, "A"},
        {{at(make_string("XX4142"), 2), set, make_integer(16)}, "AB"},
        {{binary_of("A")}, ""},
        {{make_integer(1)}, ""},
        {{}, ""},
    };
    for (size_t i = 0; i < cases.size(); ++i) {
        Value result = call(native_debase, cases[i].args);
        ASSERT_EQ(result.type, TypeCode::Binary) << "case " << i;
        EXPECT_EQ(bytes_of(result.series), cases[i].expected) << "case " << i;
    }
}

TEST(EncodingNatives, DehexMakesANewStringOrReturnsTheValue) {
    Value source = make_string("a%20b");
    Value result = call(native_dehex, {source});
    ASSERT_EQ(result.type, TypeCode::String);
    EXPECT_EQ(text_of(result.series), "a b");
    // The unescaped text goes into a new series, and the next check shows the source string is
    // left unchanged.
    EXPECT_NE(result.series, source.series);
    EXPECT_EQ(text_of(source.series), "a%20b");

    // Only the part from the position on is unescaped: "%41%42" at 3 is "%42", giving "B".
    EXPECT_EQ(text_of(call(native_dehex, {at(make_string("%41%42"), 3)}).series), "B");

    Value file = make_text_value(TypeCode::File, "a%20b");
    // Any value other than a string, such as a file or an integer, comes back as is, with the same
    // series.
    Value unchanged = call(native_dehex, {file});
    EXPECT_EQ(unchanged.type, TypeCode::File);
    EXPECT_EQ(unchanged.series, file.series);
    EXPECT_EQ(call(native_dehex, {make_integer(7)}).integer, 7);
}

TEST(EncodingNatives, ResultMayShareTheArgumentCell) {
    // The evaluator may hand a handler its first argument slot as the result cell.
    Value args[1] = {make_string("a%41")};
    // With the result cell aliasing args[0], the argument has to be read before the result is
    // written; the expected text shows it was read first.
    native_dehex(args[0], args, 1);
    EXPECT_EQ(text_of(args[0].series), "aA");
    Value base_args[3] = {make_string("AB"), make_logic(true), make_integer(16)};
    // enbase reads the base from slot 2 while its result overwrites slot 0, and it still produces
    // the base-16 text.
    native_enbase(base_args[0], base_args, 3);
    EXPECT_EQ(text_of(base_args[0].series), "4142");
}
