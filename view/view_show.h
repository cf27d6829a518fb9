// `show` and `unview`: bringing native windows and controls into line with the face tree.
#pragma once

#include "core/value.h"
#include "view/view_registry.h"

// Shows a face, a block of faces, the screen face or one window face; a child face's
// control is refreshed. Values that are not faces are ignored.
void show_face(const Value& value);
// Brings a window's controls into line with its face's pane: what the user typed and the
// check states are copied back to the faces first, controls whose face and kind are
// unchanged are kept (with their focus), the others made anew.
void build_controls(WindowEntry& entry);
// Destroys an entry's native window (and forgets its controls).
void destroy_entry_window(WindowEntry& entry);
// Destroys the windows whose faces left the screen pane, and clears the running flag when
// none is left.
void close_stale_windows();
// The window title for a face: "Daxel - text", or "Daxel" for an empty text.
std::string window_title(const Value& face);
