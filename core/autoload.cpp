// Running a watched library when its words are first mentioned (see autoload.h).
#include "core/autoload.h"

#include "core/symbol.h"

bool autoload_mentioned = false;

namespace {

AutoloadRunner pending_runner = nullptr;

}  // namespace

void autoload_watch(const char* const* words, AutoloadRunner runner) {
    for (; *words; ++words) intern_symbol(*words)->folded->watched = true;
    pending_runner = runner;
    autoload_mentioned = false;
}

void autoload_run_if_mentioned() {
    if (!autoload_mentioned || !pending_runner) return;
    AutoloadRunner runner = pending_runner;
    pending_runner = nullptr;
    autoload_mentioned = false;
    runner();
}
