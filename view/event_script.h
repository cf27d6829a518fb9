// Event scripts: the user input a headless run plays, one command a line, read from the
// file DX_VIEW_EVENTS names. Commands act on the newest open window:
//
//   move X Y | down X Y | up X Y | click X Y    the pointer at a client point (click is
//                                               down then up); modifiers may follow
//   click "text"                                the centre of the face showing that text
//   key [ctrl+][shift+][alt+]NAME               a key: a letter or digit, f1..f12,
//                                               enter, tab, escape, backspace, left,
//                                               right, up, down, home, end, page-up,
//                                               page-down, insert, delete, space; a key
//                                               that types a character and that View
//                                               does not take types it as `type` does
//   type TEXT                                   the rest of the line after "type "
//                                               typed into the focused edit control; with
//                                               none focused, each character (UTF-8) is
//                                               offered to View, which makes it a key
//                                               event for a focal canvas text face
//   focus N                                     the window's Nth control takes the focus
//   close | resize W H                          the window's close button, or a new size
//   tick MS                                     the clock moves on MS milliseconds
//   snapshot FILE                               the window's pixels written as PNG
//   answer                                      the open message box is dismissed
//   choose FILE [FILE...]                       the open file dialog confirms these files
//                                               (a name in double quotes may hold
//                                               blanks); a name without a slash is taken
//                                               in the dialog's folder, joined with "/"
//   cancel                                      the open file dialog is cancelled
//   describe                                    the open dialog printed on a line of its
//                                               own (see below), or "[dialog] none"
//   echo TEXT                                   TEXT printed on a line of its own
//
// Blank lines and lines starting with # are skipped.
//
// Dialogs. While a message box or file dialog is up, the script goes on playing inside it
// (timers tick, other windows take input) until `answer`, `choose` or `cancel` closes it;
// at the end of the script an open dialog is dismissed or cancelled. A `choose` or
// `cancel` played while no file dialog is up answers the next one. A dialog that takes one
// file (single selection or save) keeps the first of several chosen and says so on
// standard error. `describe` prints
//   [message-box] caption="Daxel/View" text="..."
//   [file-dialog] open|save single|multiple title="..." folder="..." file="..." filters=
//   "Name (pattern)"=pattern,...
// (on one line; texts as they reach the dialog). Without an event script a message box
// writes "Daxel/View: " and its text on standard error and, when standard input is a
// terminal, waits for Enter; a file dialog answers cancelled.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

#include "view/window_system.h"

enum class ScriptCommandKind {
    Move, Down, Up, Click, ClickText, Key, Type, Focus, Close, Resize, Tick, Snapshot,
    Answer, Choose, Cancel, Describe, Echo,
};

struct ScriptCommand {
    ScriptCommandKind kind;
    int64_t x = 0, y = 0;   // point, size, milliseconds or control number
    int key = 0;            // key number of a key command
    KeyModifiers modifiers;
    std::string text;       // typed text, face text, file name, echoed text
    std::vector<std::string> files;  // the files a `choose` answers
    int line = 0;
};

// Reads a script; a line it cannot read is reported on standard error ("event script
// line N: ...") and skipped. False when the file cannot be opened.
bool event_script_read(const char* path, std::vector<ScriptCommand>& commands);
