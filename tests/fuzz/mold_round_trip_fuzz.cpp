// Fuzz entry point: mold, then load the molded text, and compare with the original value.
// The first input byte picks the source of the values: loaded from the remaining bytes as
// source text (each top-level value on its own), or built directly from them (strings and
// binaries of any bytes, numbers of any bits, nested blocks). Every value that has a source
// form must load back equal to itself; the values that do not are listed in molds_back.
#include <fuzzer/FuzzedDataProvider.h>

#include <cctype>
#include <cmath>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>
#include <vector>

#include "core/calendar.h"
#include "core/context.h"
#include "core/memory.h"
#include "core/series.h"
#include "core/symbol.h"
#include "load/mold.h"
#include "load/scanner.h"

namespace {

// Containers deeper than mold's own limit are written as `[...]` on purpose.
constexpr int MAX_ROUND_TRIP_DEPTH = 1000;

bool is_hex_digit(uint8_t c) { return std::isxdigit(c) != 0; }

std::string_view text_of(const Value& v) {
    return {v.series->text() + v.position, static_cast<size_t>(v.series->length - v.position)};
}

std::string molded(const Value& v) {
    Value text = mold_to_string(v, MoldMode::Mold);
    return std::string(text_of(text));
}

// Whether the text, molded after its type's prefix, scans back as one token of that type.
bool token_text_stands_alone(std::string_view text) {
    for (unsigned char c : text)
        if (c == 0 || is_delimiter(c)) return false;
    return true;
}

// Values whose molded text is not their source form, each for a reason of the language's
// own text rules rather than a fault: the words `none`, `true`, `false` and `unset` (their
// constructs load as themselves but mold writes the bare word); a negative time (the sign
// of written hours covers the hours only); a date before year 0 (the scanner checks no
// ranges, so `1-2-300` makes one, but a year is read without a sign), and one without a
// time of day whose zone is not zero (the zone is not written); paths whose segments are
// neither words nor integers, or whose word segments carry their own prefix; word
// spellings that the scanner would split or read as another datatype; tags that would not
// scan as one tag (empty, a blank, `=` or a closing bracket first, a `>` inside); texts of
// file, url, email and issue values holding delimiters; and decimals within the last
// fifteen-digit step below the largest double, which are written rounded up beyond it.
bool molds_back(const Value& v, int depth) {
    switch (v.type) {
    case TypeCode::None:
    case TypeCode::Logic:
    case TypeCode::Unset: return false;
    case TypeCode::Decimal:
        // Fifteen digits round the largest finite magnitudes up past the double range.
        return std::fabs(v.decimal) < 1.79769313486231e308;
    case TypeCode::Time: return v.time.seconds >= 0 && v.time.nanoseconds >= 0;
    case TypeCode::Date:
        return civil_from_days(v.day).year >= 0 && ((v.flags & DATE_HAS_TIME) || v.time.zone == 0);
    case TypeCode::Tag: {
        std::string_view text = text_of(v);
        if (text.empty() || std::isspace(static_cast<unsigned char>(text[0])) ||
            std::strchr("=])", text[0]))
            return false;
        return text.find('>') == std::string_view::npos &&
               text.find('\0') == std::string_view::npos;
    }
    case TypeCode::Issue: {
        std::string_view text = text_of(v);
        if (text.size() > 60 || !token_text_stands_alone(text)) return false;
        if (text.size() == 6) {
            bool all_hex = true;
            for (unsigned char c : text) all_hex = all_hex && is_hex_digit(c);
            if (all_hex) return false;  // written `#c0ffee`, it is a colour
        }
        return true;
    }
    case TypeCode::Word:
    case TypeCode::SetWord:
    case TypeCode::GetWord:
    case TypeCode::LitWord:
    case TypeCode::Refinement: {
        // Word spellings from loaded text; the scanner's own classification decides.
        std::string text = molded(v);
        const char* cursor = text.c_str();
        Value again = scan_value(cursor);
        skip_blanks(cursor);
        return *cursor == 0 && again.type == v.type &&
               again.word.symbol->view() == v.word.symbol->view();
    }
    case TypeCode::Path:
    case TypeCode::SetPath:
    case TypeCode::GetPath:
    case TypeCode::LitPath: {
        const Series* segments = v.series;
        if (segments->length == 0 || v.position != 0) return false;
        for (int32_t i = 0; i < segments->length; ++i) {
            const Value& s = segments->cells()[i];
            if (s.type == TypeCode::Integer ? i == 0 || s.integer < 0 : s.type != TypeCode::Word)
                return false;
            if (s.type == TypeCode::Word) {
                std::string_view name = s.word.symbol->view();
                if (name.empty() || name.find('/') != std::string_view::npos ||
                    name.back() == ':' || name[0] == ':' || name[0] == '\'' || name[0] == '<')
                    return false;
                // A segment reads as an integer when it is one.
                size_t digits = name[0] == '+' || name[0] == '-' ? 1 : 0;
                bool numeric = digits < name.size();
                for (size_t k = digits; k < name.size(); ++k)
                    numeric = numeric && std::isdigit(static_cast<unsigned char>(name[k]));
                if (numeric) return false;
            }
        }
        // The whole path must also scan as this one path.
        std::string text = molded(v);
        const char* cursor = text.c_str();
        Value again = scan_value(cursor);
        skip_blanks(cursor);
        return *cursor == 0 && again.type == v.type;
    }
    case TypeCode::Block:
    case TypeCode::Paren: {
        if (depth >= MAX_ROUND_TRIP_DEPTH) return false;
        const Series* cells = v.series;
        for (int32_t i = v.position; i < cells->length; ++i) {
            const Value& element = cells->cells()[i];
            // A word that starts like a tag may join a later `>` into one tag.
            if (is_word_kind(element.type) && element.word.symbol->length > 0 &&
                element.word.symbol->text[0] == '<')
                return false;
            if (!molds_back(element, depth + 1)) return false;
        }
        return true;
    }
    case TypeCode::File: return token_text_stands_alone(text_of(v)) && v.series->length <= 510;
    case TypeCode::Url:
    case TypeCode::Email: {
        // Told apart by `://` and `@` in a letter-initial token shorter than 500 bytes.
        std::string_view text = text_of(v);
        bool url = text.find("://") != std::string_view::npos;
        return token_text_stands_alone(text) && text.size() < 500 && !text.empty() &&
               std::isalpha(static_cast<unsigned char>(text[0])) &&
               url == (v.type == TypeCode::Url);
    }
    default: return true;
    }
}

// Exact equality of a value and its reloaded copy: the same type and the same content, words
// with the same spelling (letter case included), decimals by their written text (fifteen
// significant digits) and money by its whole cents.
bool same_source(const Value& a, const Value& b) {
    if (a.type != b.type) return false;
    switch (a.type) {
    case TypeCode::Integer: return a.integer == b.integer;
    case TypeCode::Char: return a.character == b.character;
    case TypeCode::Pair: return a.pair.x == b.pair.x && a.pair.y == b.pair.y;
    case TypeCode::Decimal: return molded(a) == molded(b);
    // Whole cents, cut toward zero as mold writes them (-0.4 cents is written `-$0.00`).
    case TypeCode::Money: return a.money / 100 == b.money / 100;
    case TypeCode::Tuple:
        return a.tuple_count == b.tuple_count && std::memcmp(a.tuple, b.tuple, a.tuple_count) == 0;
    case TypeCode::Time:
        return a.time.seconds == b.time.seconds && a.time.nanoseconds == b.time.nanoseconds;
    case TypeCode::Date:
        if (a.day != b.day || (a.flags & DATE_HAS_TIME) != (b.flags & DATE_HAS_TIME)) return false;
        return !(a.flags & DATE_HAS_TIME) ||
               (a.time.seconds == b.time.seconds && a.time.nanoseconds == b.time.nanoseconds &&
                a.time.zone == b.time.zone);
    case TypeCode::String:
    case TypeCode::Binary:
    case TypeCode::File:
    case TypeCode::Url:
    case TypeCode::Email:
    case TypeCode::Issue:
    case TypeCode::Tag: return text_of(a) == text_of(b);
    case TypeCode::Word:
    case TypeCode::SetWord:
    case TypeCode::GetWord:
    case TypeCode::LitWord:
    case TypeCode::Refinement: return a.word.symbol->view() == b.word.symbol->view();
    case TypeCode::Datatype: return a.datatype == b.datatype;
    default:
        if (!is_block_kind(a.type)) return false;
        int32_t length = a.series->length - a.position;
        if (length != b.series->length - b.position) return false;
        for (int32_t i = 0; i < length; ++i)
            if (!same_source(a.series->cells()[a.position + i], b.series->cells()[b.position + i]))
                return false;
        return true;
    }
}

// Control and non-ASCII bytes as \xNN, so that the report shows the text exactly.
std::string visible(std::string_view text) {
    std::string shown;
    for (unsigned char c : text) {
        char escape[8];
        std::snprintf(escape, sizeof escape, c < 32 || c > 126 || c == '\\' ? "\\x%02X" : "%c",
                      c);
        shown += escape;
    }
    return shown;
}

[[noreturn]] void report_mismatch(const std::string& text, const Value& reloaded) {
    std::fprintf(stderr, "round trip changed a value\n  molded:   %s\n  reloaded: %s\n",
                 visible(text).c_str(), visible(molded(reloaded)).c_str());
    std::abort();
}

void check_round_trip(const Value& v) {
    if (!molds_back(v, 0)) return;
    std::string text = molded(v);
    Value reloaded = load_text(text.c_str());
    const Series* cells = reloaded.series;
    if (cells->length != 1 || !same_source(v, cells->cells()[0]))
        report_mismatch(text, reloaded);
}

// ---- Values built from bytes ------------------------------------------------------------------

std::string token_bytes(FuzzedDataProvider& in, size_t max_length) {
    std::string text = in.ConsumeRandomLengthString(max_length);
    std::string kept;
    for (unsigned char c : text)
        if (c != 0 && !is_delimiter(c)) kept += static_cast<char>(c);
    return kept;
}

std::string word_spelling(FuzzedDataProvider& in) {
    static const char LETTERS[] = "abcdefghijklmnopqrstuvwxyzABCDEFGHIJKLMNOPQRSTUVWXYZ";
    static const char TAIL[] = "abcdefghijklmnopqrstuvwxyz0123456789-?!*+._~&|=";
    std::string name(1, LETTERS[in.ConsumeIntegralInRange<size_t>(0, sizeof LETTERS - 2)]);
    size_t length = in.ConsumeIntegralInRange<size_t>(0, 12);
    for (size_t i = 0; i < length; ++i)
        name += TAIL[in.ConsumeIntegralInRange<size_t>(0, sizeof TAIL - 2)];
    return name;
}

Value built_value(FuzzedDataProvider& in, int depth) {
    switch (in.ConsumeIntegralInRange<int>(0, 18)) {
    case 0: return make_integer(in.ConsumeIntegral<int64_t>());
    case 1: {
        double d = in.ConsumeFloatingPoint<double>();
        return make_decimal(std::isfinite(d) ? d : 0.5);
    }
    case 2: return make_char(in.ConsumeIntegral<uint8_t>());
    case 3: {
        Value t = make_tuple(0, 0, 0, 255);
        t.tuple_count = in.ConsumeIntegralInRange<uint8_t>(3, 10);
        for (int i = 0; i < t.tuple_count; ++i) t.tuple[i] = in.ConsumeIntegral<uint8_t>();
        return t;
    }
    case 4: {
        // y is read back as a double, exact up to 2^53.
        constexpr int64_t EXACT = int64_t{1} << 53;
        return make_pair(in.ConsumeIntegral<int64_t>(),
                         in.ConsumeIntegralInRange<int64_t>(-EXACT, EXACT));
    }
    case 5: {
        // Whole cents of amounts a double holds exactly.
        constexpr int64_t LIMIT = (int64_t{1} << 53) / 10000;
        int64_t cents = in.ConsumeIntegralInRange<int64_t>(-LIMIT, LIMIT);
        return make_money(cents * 100);
    }
    case 6:
        return make_time(in.ConsumeIntegralInRange<int64_t>(0, INT32_MAX),
                         in.ConsumeIntegralInRange<int32_t>(0, 999999999));
    case 7: {
        int64_t day = days_from_civil(in.ConsumeIntegralInRange<int64_t>(0, 9999),
                                      in.ConsumeIntegralInRange<int>(1, 12),
                                      in.ConsumeIntegralInRange<int>(1, 28));
        if (in.ConsumeBool()) return make_date(day);
        return make_date_time(day, in.ConsumeIntegralInRange<int64_t>(0, 86399),
                              in.ConsumeIntegralInRange<int32_t>(0, 999999999),
                              in.ConsumeIntegralInRange<int32_t>(-15 * 60, 15 * 60));
    }
    case 8: return make_string(in.ConsumeRandomLengthString(200));
    case 9: {
        std::string bytes = in.ConsumeRandomLengthString(200);
        return make_binary(reinterpret_cast<const uint8_t*>(bytes.data()), bytes.size());
    }
    case 10: return make_text_value(TypeCode::File, token_bytes(in, 100));
    case 11: return make_text_value(TypeCode::Issue, token_bytes(in, 60));
    case 12: {
        std::string text = in.ConsumeRandomLengthString(100);
        std::string kept;
        for (char c : text)
            if (c != 0 && c != '>') kept += c;
        return make_text_value(TypeCode::Tag, kept);
    }
    case 13:
        return make_text_value(TypeCode::Email,
                               word_spelling(in) + "@" + token_bytes(in, 40));
    case 14:
        return make_text_value(TypeCode::Url, word_spelling(in) + "://" + token_bytes(in, 40));
    case 15: {
        static const TypeCode KINDS[] = {TypeCode::Word, TypeCode::SetWord, TypeCode::GetWord,
                                         TypeCode::LitWord, TypeCode::Refinement};
        return make_word(KINDS[in.ConsumeIntegralInRange<int>(0, 4)], word_spelling(in));
    }
    case 16: {
        static const TypeCode KINDS[] = {TypeCode::Path, TypeCode::SetPath, TypeCode::GetPath,
                                         TypeCode::LitPath};
        Value path = make_series_value(KINDS[in.ConsumeIntegralInRange<int>(0, 3)],
                                       series_new(SeriesKind::Cells, 4));
        series_append_cell(path.series, make_word(TypeCode::Word, word_spelling(in)));
        int segments = in.ConsumeIntegralInRange<int>(1, 4);
        for (int i = 0; i < segments; ++i)
            series_append_cell(path.series,
                               in.ConsumeBool() ? make_word(TypeCode::Word, word_spelling(in))
                                                : make_integer(in.ConsumeIntegral<uint16_t>()));
        return path;
    }
    default: {
        Value block = make_series_value(in.ConsumeBool() ? TypeCode::Block : TypeCode::Paren,
                                        series_new(SeriesKind::Cells, 8));
        if (depth >= 8) return block;
        int count = in.ConsumeIntegralInRange<int>(0, 6);
        for (int i = 0; i < count && in.remaining_bytes() > 0; ++i)
            series_append_cell(block.series, built_value(in, depth + 1));
        return block;
    }
    }
}

}  // namespace

extern "C" int LLVMFuzzerInitialize(int*, char***) {
    memory_init();
    root_context = context_new();
    current_context = root_context;
    return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    if (size == 0) return 0;
    if (data[0] & 1) {
        FuzzedDataProvider in(data + 1, size - 1);
        while (in.remaining_bytes() > 0) check_round_trip(built_value(in, 0));
        return 0;
    }
    std::vector<char> text(data + 1, data + size);
    text.push_back(0);
    Value block = load_text(text.data());
    for (int32_t i = 0; i < block.series->length; ++i) check_round_trip(block.series->cells()[i]);
    return 0;
}
