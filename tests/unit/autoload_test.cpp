// Watched libraries: the runner starts once, when a scanned text mentions one of its words
// in any letter case, after the text is scanned, and texts it scans itself do not start it
// again.
#include <gtest/gtest.h>

#include <string>

#include "core/autoload.h"
#include "load/scanner.h"

namespace {

int runs = 0;
std::string scanned_inside;

void probe_runner() {
    ++runs;
    // A text the library itself loads mentions its own words.
    Value inside = load_text("probe-lib-word probe-lib-other");
    scanned_inside = inside.type == TypeCode::Block ? "block" : "other";
}

const char* const probe_words[] = {"probe-lib-word", "probe-lib-other", nullptr};

TEST(Autoload, RunsOnceWhenAScannedTextMentionsAWatchedWord) {
    runs = 0;
    autoload_watch(probe_words, probe_runner);
    load_text("print 1 probe-lib-wordy [probe-lib] 'other");
    EXPECT_EQ(runs, 0) << "words that only look alike";
    Value loaded = load_text("x: [a [Probe-Lib-Other]]");
    EXPECT_EQ(runs, 1) << "a mention in another case, nested in a block";
    EXPECT_EQ(scanned_inside, "block");
    EXPECT_EQ(loaded.type, TypeCode::Block) << "the text that started it still loads";
    load_text("probe-lib-word");
    EXPECT_EQ(runs, 1) << "never a second time";
}

}  // namespace
