// Whether source text stops inside a block, a paren or a braced string: the console then
// reads more lines before it evaluates.
#pragma once

// True when `text` leaves a `[`, `(` or `{` open. Quoted strings end at the end of their
// line here, comments at theirs; a stray closer makes the text complete.
bool source_is_open(const char* text);
