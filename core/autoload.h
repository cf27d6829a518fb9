// Library code that runs on demand: the first time text is loaded that mentions one of its
// words.
//
// The View library (layout dialect, styles, feels, pop-ups) is large and most scripts never
// use it; running it at every start-up would cost more than the rest of the boot. Its words
// are watched instead: interning one (the scanner does it for every word it reads) marks the
// library as wanted, and the scanner runs it when it finishes the text, before anything in
// that text is evaluated. Spelling is case-insensitive, as for every word.
#pragma once

#include <cstddef>

using AutoloadRunner = void (*)();

// Watches `words` (null-terminated list) for `runner`. One watched library at a time.
void autoload_watch(const char* const* words, AutoloadRunner runner);

// Set by intern_symbol when a watched word is interned.
extern bool autoload_mentioned;

// Runs the watched library once when one of its words was mentioned; called where a text
// has been scanned. Texts scanned while the library runs do not start it again.
void autoload_run_if_mentioned();
