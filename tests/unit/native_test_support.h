// Test support for calling native handlers directly: a small reader for value literals
// (blocks, strings, chars, words, numbers, pairs, tuples, files, binaries, datatypes) and a
// printer in the same notation, so that cases read as `call(native_x, {v("[a b]"), ...})`
// and compare with `show(result)`. The reader covers only what these tests write; none,
// true and false are written #none, #true and #false.
#pragma once

#include <gtest/gtest.h>

#include <algorithm>
#include <cctype>
#include <cstdio>
#include <initializer_list>
#include <stdexcept>
#include <string>
#include <string_view>
#include <vector>

#include "core/memory.h"
#include "core/series.h"
#include "core/symbol.h"
#include "core/value.h"
#include "eval/callable.h"
#include "eval/error.h"

namespace native_test {

// Slots live in scanned memory: the collector must see the series they point at.
using Slots = std::vector<Value, gc_allocator<Value>>;

// The slots become the handler's argument frame. The result starts unset, so a handler that never
// writes it shows as "#unset". The slots are taken by value, so their vector lives for the whole
// call.
inline Value call(NativeHandler handler, Slots slots) {
    Value result = make_unset();
    handler(result, slots.data(), static_cast<int>(slots.size()));
    return result;
}

// The error id a call raises, or "" when it returns.
inline std::string raised_id(NativeHandler handler, Slots slots) {
    // The scope is live for the call, so a raised error arrives here as RaisedError. The id is
    // read inside the catch, while the scope still stands; an error with no id reports "?".
    ErrorHandlerScope scope;
    try {
        call(handler, std::move(slots));
    } catch (const RaisedError&) {
        return error_state.id ? error_state.id : "?";
    }
    return "";
}

// Reads one literal at a time from a text, with at_ as the cursor. read_one picks the form by its
// first character, and blocks recurse through read_one for each cell.
class Reader {
public:
    explicit Reader(const std::string& text) : text_(text) {}

    Value read_one() {
        skip_blanks();
        if (at_end()) throw std::runtime_error("nothing to read");
        char c = text_[at_];
        // '[' and '(' both go to read_block, which reads cells until the matching close character.
        if (c == '[' || c == '(') return read_block(c == '[' ? TypeCode::Block : TypeCode::Paren);
        if (c == '"') return make_string(read_quoted());
        // A file is '%' followed by a token, which ends at a blank or any bracket.
        if (c == '%') {
            ++at_;
            return make_text_value(TypeCode::File, read_token());
        }
        // A char is written #"x"; only the first byte of the quoted text is kept.
        if (c == '#' && peek(1) == '"') {
            ++at_;
            std::string s = read_quoted();
            return make_char(static_cast<uint8_t>(s[0]));
        }
        // Each pair of hex digits inside #{...} becomes one byte, so "#{0aFF}" gives 0x0A and
        // 0xFF. Digits are taken two at a time, so no blanks may appear inside.
        if (c == '#' && peek(1) == '{') {
            at_ += 2;
            std::vector<uint8_t> bytes;
            while (text_[at_] != '}') {
                bytes.push_back(static_cast<uint8_t>(std::stoi(text_.substr(at_, 2), nullptr, 16)));
                at_ += 2;
            }
            ++at_;
            return make_binary(bytes.data(), bytes.size());
        }
        // Everything else is a bare token, sorted by token_value.
        std::string token = read_token();
        return token_value(token);
    }

    // Blanks are skipped first, so trailing spaces count as the end.
    bool at_end() {
        skip_blanks();
        return at_ >= text_.size();
    }

private:
    // Past the end this gives 0, so a lone '#' at the end matches neither the char nor the binary
    // form.
    char peek(size_t ahead) const { return at_ + ahead < text_.size() ? text_[at_ + ahead] : 0; }

    void skip_blanks() {
        while (at_ < text_.size() && std::isspace(static_cast<unsigned char>(text_[at_]))) ++at_;
    }

    // Starts on the opening quote and returns the text up to the next quote, with no escapes,
    // leaving the cursor after the closing quote.
    std::string read_quoted() {
        std::string s;
        ++at_;
        while (text_[at_] != '"') s += text_[at_++];
        ++at_;
        return s;
    }

    // Stops at a blank or at any bracket, so "a]" yields "a" and leaves ']' for read_block to see
    // as the close.
    std::string read_token() {
        size_t start = at_;
        while (at_ < text_.size() && !std::isspace(static_cast<unsigned char>(text_[at_])) &&
               text_[at_] != '[' && text_[at_] != ']' && text_[at_] != '(' && text_[at_] != ')') {
            ++at_;
        }
        return text_.substr(start, at_ - start);
    }

    // The block is made first and then retyped, so a paren shares the block's cells. Blanks are
    // skipped before the first cell and after each one, so "[ a  b ]" gives two cells.
    Value read_block(TypeCode kind) {
        char close = kind == TypeCode::Block ? ']' : ')';
        ++at_;
        Value block = make_block();
        block.type = kind;
        for (skip_blanks(); text_[at_] != close; skip_blanks()) {
            series_append_cell(block.series, read_one());
        }
        ++at_;
        return block;
    }

    // The order of checks decides the type: the #none, #true and #false names first, then numbers,
    // datatypes, and finally words.
    static Value token_value(const std::string& token) {
        if (token == "#none") return make_none();
        if (token == "#true") return make_logic(true);
        if (token == "#false") return make_logic(false);
        // A number starts with a digit, or with '-' and then a digit, so "-" alone and "-x" become
        // words.
        bool numeric = std::isdigit(static_cast<unsigned char>(token[0])) ||
                       (token.size() > 1 && token[0] == '-' &&
                        std::isdigit(static_cast<unsigned char>(token[1])));
        if (numeric) {
            // An 'x' inside a number makes a pair: "3x-4" gives x 3 and y -4.
            size_t x = token.find('x');
            if (x != std::string::npos) {
                return make_pair(std::stoll(token.substr(0, x)), std::stoll(token.substr(x + 1)));
            }
            int dots = 0;
            for (char c : token) dots += c == '.';
            // Two or more dots make a tuple: "1.2.3" stores 1, 2 and 3 with tuple_count 3. The
            // last segment ends at the token's size, which moves start past the size and ends the
            // loop.
            if (dots >= 2) {
                Value tuple = make_of_type(TypeCode::Tuple);
                size_t start = 0;
                for (int i = 0; start <= token.size(); ++i) {
                    size_t end = token.find('.', start);
                    if (end == std::string::npos) end = token.size();
                    tuple.tuple[i] = static_cast<uint8_t>(std::stoi(token.substr(start, end - start)));
                    tuple.tuple_count = static_cast<uint8_t>(i + 1);
                    start = end + 1;
                }
                return tuple;
            }
            // One dot makes a decimal; no dot makes an integer.
            if (dots == 1) return make_decimal(std::stod(token));
            return make_integer(std::stoll(token));
        }
        // A datatype needs both a trailing '!' and a name the lookup knows; any other "foo!" falls
        // through to a word.
        if (token.back() == '!' && datatype_code_from_name(token) >= 0) {
            return make_datatype(static_cast<TypeCode>(datatype_code_from_name(token)));
        }
        // A leading quote gives a lit-word and a leading slash a refinement. A trailing colon
        // gives a set-word only when something comes before it, so ":" alone stays a word.
        if (token[0] == '\'') return make_word(TypeCode::LitWord, token.substr(1));
        if (token[0] == '/') return make_word(TypeCode::Refinement, token.substr(1));
        if (token.size() > 1 && token.back() == ':') {
            return make_word(TypeCode::SetWord, token.substr(0, token.size() - 1));
        }
        return make_word(TypeCode::Word, token);
    }

    std::string text_;
    size_t at_ = 0;
};

// One value from its literal.
inline Value v(const std::string& text) { return Reader(text).read_one(); }

// Declared ahead because show_cells and show call each other.
inline std::string show(const Value& value);

// prefix + body + suffix, built by appending (GCC 12 warns falsely on `"x" + string`).
inline std::string wrap(std::string_view prefix, std::string_view body, std::string_view suffix = "") {
    std::string out(prefix);
    out.append(body).append(suffix);
    return out;
}

// Starts at the block's position, with a negative position treated as 0, so a block advanced by
// two shows only the later cells. Cells are joined by single spaces.
inline std::string show_cells(const Value& block) {
    std::string out;
    const Series* s = block.series;
    for (int64_t i = std::max<int64_t>(block.position, 0); i < s->length; ++i) {
        if (!out.empty()) out += ' ';
        out += show(s->cells()[i]);
    }
    return out;
}

// Prints in the notation Reader reads, so an expected result can be written as the literal that
// would produce it. Types the reader cannot write get a '#' name.
inline std::string show(const Value& value) {
    char buffer[64];
    switch (value.type) {
        case TypeCode::None: return "#none";
        case TypeCode::Unset: return "#unset";
        case TypeCode::Logic: return value.logic ? "#true" : "#false";
        case TypeCode::Integer: return std::to_string(value.integer);
        case TypeCode::Decimal:
            // With 15 significant digits, ".0" is added when no dot appears, so decimal 2 shows as
            // "2.0" and stays apart from integer 2.
            std::snprintf(buffer, sizeof buffer, "%.15g", value.decimal);
            return std::string(buffer).find('.') == std::string::npos ? std::string(buffer) + ".0"
                                                                      : buffer;
        case TypeCode::Char: return wrap("#\"", std::string(1, static_cast<char>(value.character)), "\"");
        case TypeCode::Pair:
            return std::to_string(value.pair.x) + "x" + std::to_string(value.pair.y);
        case TypeCode::Tuple: {
            std::string out;
            for (int i = 0; i < value.tuple_count; ++i) {
                if (i) out += '.';
                out += std::to_string(value.tuple[i]);
            }
            return out;
        }
        case TypeCode::Datatype: return datatype_name(value.datatype);
        case TypeCode::Word: return std::string(value.word.symbol->view());
        case TypeCode::SetWord: return wrap("", value.word.symbol->view(), ":");
        case TypeCode::LitWord: return wrap("'", value.word.symbol->view());
        case TypeCode::Refinement: return wrap("/", value.word.symbol->view());
        case TypeCode::Block: return wrap("[", show_cells(value), "]");
        case TypeCode::Paren: return wrap("(", show_cells(value), ")");
        case TypeCode::Binary: {
            std::string out = "#{";
            // Shows the bytes from the value's position onward, each as two uppercase hex digits.
            for (int64_t i = std::max<int64_t>(value.position, 0); i < value.series->length; ++i) {
                std::snprintf(buffer, sizeof buffer, "%02X", value.series->bytes()[i]);
                out += buffer;
            }
            return out + "}";
        }
        // Objects and bitsets show only their kind; an image shows its position.
        case TypeCode::Object: return "#object";
        case TypeCode::Bitset: return "#bitset";
        case TypeCode::Image: return wrap("#image@", std::to_string(value.position));
        default:
            break;
    }
    // Text starts at the position, clamped into 0..length. A file gets '%', a string gets quotes,
    // and any other text kind gets its type name, a colon, then the body.
    if (is_text_kind(value.type)) {
        int64_t from = std::clamp<int64_t>(value.position, 0, value.series->length);
        std::string body(value.series->text() + from, static_cast<size_t>(value.series->length - from));
        if (value.type == TypeCode::File) return wrap("%", body);
        if (value.type == TypeCode::String) return wrap("\"", body, "\"");
        return wrap(datatype_name(value.type), ":", body);
    }
    // Any type not handled above shows as '#' followed by its type name.
    return wrap("#", datatype_name(value.type));
}

// The whole series a value is on, from its head (to see edits from any position).
inline std::string show_head(Value value) {
    // Only this copy is moved to the head; the caller's value keeps its position.
    value.position = 0;
    return show(value);
}

}  // namespace native_test
