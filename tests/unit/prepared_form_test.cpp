// The prepared form of loaded text: every boot text the build prepared reads back as the
// very blocks the scanner gives for its source (values, spellings, series, positions, the
// loaded mark, mold, no line tables); texts of every scanned kind survive writing and
// reading; what no text scans to is refused; damaged bytes stop the program.
#include <gtest/gtest.h>

#include <string>

#include "core/context.h"
#include "core/series.h"
#include "core/symbol.h"
#include "host/boot_texts.h"
#include "load/mold.h"
#include "load/prepared_form.h"
#include "load/scanner.h"
#include "load/scanner_lines.h"
#include "value_tree_difference.h"

namespace {

// The prepared form makes series of its own, with line tables exactly where loading
// makes them.
constexpr TreeChecks BOOT_FORM_CHECKS{true, true};

std::string molded(const Value& v) {
    Value text = mold_to_string(v, MoldMode::Mold);
    return std::string(text.series->text(), static_cast<size_t>(text.series->length));
}

// Scans `text`, prepares it, reads it back, and reports how the two differ.
void expect_round_trip(const char* text) {
    Value scanned = load_text(text);
    std::string bytes;
    std::string why;
    ASSERT_TRUE(prepared_form_write(scanned, bytes, why)) << text << ": " << why;
    Value read = prepared_form_load(
        {reinterpret_cast<const uint8_t*>(bytes.data()), bytes.size()});
    EXPECT_EQ(value_tree_difference(scanned, read, "top", BOOT_FORM_CHECKS), "") << text;
    EXPECT_EQ(molded(read), molded(scanned)) << text;
}

void expect_same_as_scanned(const char* name, const char* text, PreparedText prepared) {
    ASSERT_NE(prepared.bytes, nullptr) << name;
    Value scanned = load_text(text);
    Value read = prepared_form_load(prepared);
    EXPECT_EQ(value_tree_difference(scanned, read, name, BOOT_FORM_CHECKS), "");
    // Whole boot texts mold to many kilobytes: only whether they match is reported.
    EXPECT_TRUE(molded(read) == molded(scanned)) << name << ": the molds differ";
}

TEST(PreparedForm, EveryBootTextReadsBackAsTheScannerGivesIt) {
    const PreparedBoot* prepared = prepared_boot();
    ASSERT_NE(prepared, nullptr) << "the tests are linked with the prepared boot texts";
    expect_same_as_scanned("boot sections", BOOT_SECTIONS, prepared->sections);
    for (int i = 0; i < BOOT_PLAIN_MODULE_COUNT; ++i)
        expect_same_as_scanned(BOOT_PLAIN_MODULES[i].name, BOOT_PLAIN_MODULES[i].text,
                               prepared->plain_modules[i]);
    expect_same_as_scanned("desktop", BOOT_DESKTOP_MODULE, prepared->desktop);
    int library = 0;
    for (; BOOT_VIEW_LIBRARY[library].text; ++library)
        expect_same_as_scanned(BOOT_VIEW_LIBRARY[library].name, BOOT_VIEW_LIBRARY[library].text,
                               prepared->view_library[library]);
    EXPECT_EQ(prepared->view_library[library].bytes, nullptr) << "one form for each file";
}

TEST(PreparedForm, TextsOfEveryScannedKindSurvive) {
    const char* const texts[] = {
        "",
        "daxel [Title: \"header\" Version: 1.2.3] print 1",
        "daxel",
        "[] () [[[]]] ([a] b (c))",
        "0 -1 9223372036854775807 -9223372036854775808 123456789012 1.5 -0.0 1e300 1.#INF",
        "\"text\" {braced ^{ \n lines} \"esc^\"^/^(tab)^-\" \"\"",
        "#\"a\" #\"^/\" #\"^(00)\" #{DEADbeef} 2#{01000001} 64#{aGVsbG8=} #{}",
        "%file.txt %\"with space\" http://host/a?b=c me@host.org #issue #ff0080 <tag a=1>",
        "#[none] #[true] #[false] #[unset] #[other]",
        "1.2.3 1.2.3.4.5.6.7.8.9.10 3x4 -5x-6 $1.25 -$0.0001 10:20 -1:02:03.5 12:00:00.000000001",
        "1-Jan-2000 31-Dec-1999/23:59:59 1-Feb-2020/10:00+5:30 2026-12-14/8:00-8:00",
        "word set: :get 'lit /ref / // + - * ** < <= <> == =? Word WORD wOrD",
        "a/b/c a/1/:c set/path: :get/path 'lit/path a/b: /a/b 'a/'b",
        "x ; a comment\n y ;; another\r\n z",
        "\xc3\xa9t\xc3\xa9 \"\xff\xfe\" %\xe2\x82\xac",
        "] stray closer ends the text",
        "[unclosed (block",
    };
    for (const char* text : texts) expect_round_trip(text);
}

TEST(PreparedForm, ValuesNoTextScansToAreRefused) {
    std::string bytes;
    std::string why;
    Value block = load_text("a b");
    series_cell_at(block.series, 0)[0] = make_object(nullptr);
    EXPECT_FALSE(prepared_form_write(block, bytes, why));
    EXPECT_NE(why.find("object!"), std::string::npos) << why;

    // A bound word would come back unbound.
    Value bound = load_text("a b");
    series_cell_at(bound.series, 1)->binding = root_context;
    why.clear();
    EXPECT_FALSE(prepared_form_write(bound, bytes, why));
    EXPECT_NE(why.find("bound word"), std::string::npos) << why;

    // One series reached twice would come back as two.
    Value shared = load_text("[x] y");
    series_cell_at(shared.series, 1)[0] = shared.series->cells()[0];
    why.clear();
    EXPECT_FALSE(prepared_form_write(shared, bytes, why));
    EXPECT_NE(why.find("shared"), std::string::npos) << why;
}

TEST(PreparedFormDeathTest, DamagedBytesStopWithAMessage) {
    std::string bytes;
    std::string why;
    ASSERT_TRUE(prepared_form_write(load_text("a [b \"c\"] 1"), bytes, why));
    auto load = [](const std::string& form) {
        prepared_form_load({reinterpret_cast<const uint8_t*>(form.data()), form.size()});
    };
    EXPECT_DEATH(load(bytes.substr(0, bytes.size() - 3)), "prepared boot form is damaged");
    EXPECT_DEATH(load("DXPF\x02"), "prepared boot form is damaged");
    EXPECT_DEATH(load(bytes + "x"), "prepared boot form is damaged");
}

}  // namespace
