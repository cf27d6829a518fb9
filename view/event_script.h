// Event scripts: the user input a headless run plays, one command a line, read from the
// file DX_VIEW_EVENTS names. Commands act on the newest open window:
//
//   move X Y | down X Y | up X Y | click X Y    the pointer at a client point (click is
//                                               down then up); modifiers may follow
//   click "text"                                the centre of the face showing that text
//   key [ctrl+][shift+][alt+]NAME               a key: a letter or digit, f1..f12,
//                                               enter, tab, escape, backspace, left,
//                                               right, up, down, home, end, page-up,
//                                               page-down, insert, delete, space
//   type TEXT                                   the rest of the line after "type "
//                                               typed into the focused edit control
//   focus N                                     the window's Nth control takes the focus
//   close | resize W H                          the window's close button, or a new size
//   tick MS                                     the clock moves on MS milliseconds
//   snapshot FILE                               the window's pixels written as PNG
//   answer                                      the open message box is dismissed
//   echo TEXT                                   TEXT printed on a line of its own
//
// Blank lines and lines starting with # are skipped.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

#include "view/window_system.h"

enum class ScriptCommandKind {
    Move, Down, Up, Click, ClickText, Key, Type, Focus, Close, Resize, Tick, Snapshot,
    Answer, Echo,
};

struct ScriptCommand {
    ScriptCommandKind kind;
    int64_t x = 0, y = 0;   // point, size, milliseconds or control number
    int key = 0;            // key number of a key command
    KeyModifiers modifiers;
    std::string text;       // typed text, face text, file name, echoed text
    int line = 0;
};

// Reads a script; a line it cannot read is reported on standard error ("event script
// line N: ...") and skipped. False when the file cannot be opened.
bool event_script_read(const char* path, std::vector<ScriptCommand>& commands);
