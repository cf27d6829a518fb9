// The window registry: one entry per shown window face, holding its native window and the
// native controls made for the face's direct children, and the face-tree rules the
// registry needs (control kinds, timer rates, parent links, the focal face, the screen
// face).
//
// Entries live in collected memory and are only unlinked, never freed by hand, so an entry
// or control that a running handler still reaches stays valid after `show` rebuilt or
// dropped it. An entry leaves the registry once its window is gone and its face has left
// the screen pane, so pop-ups shown and closed again and again do not pile up.
#pragma once

#include <cstdint>
#include <vector>

#include "core/memory.h"
#include "core/value.h"
#include "view/view_values.h"
#include "view/window_system.h"

struct ControlEntry {
    ControlKind kind;
    Value face;
    ControlHandle control;  // 0 when the window system could not make it
};

struct WindowEntry {
    Value face;
    WindowHandle window;  // 0 while the window is closed
    std::vector<ControlEntry*, gc_allocator<ControlEntry*>> controls;
    bool resizing;
};

// Shared View state: the registry (newest first) and the loop flags.
struct ViewState {
    std::vector<WindowEntry*, gc_allocator<WindowEntry*>> windows;
    bool running = false;      // the event loop keeps going while set
    int modal_depth = 0;       // raised while a message box is up: timer ticks are dropped
    int64_t walk_budget = 0;   // face visits left in the current tree walk
};
extern ViewState view_state;

// Deepest levels the face walks go: parent links (0..8), rates (0..12), hit testing
// (0..8), key faces (0..12), time events (0..12).
constexpr int PARENT_LINK_DEPTH = 8;
constexpr int RATE_DEPTH = 12;
constexpr int HIT_DEPTH_LIMIT = 9;
constexpr int KEY_FACE_DEPTH = 12;
constexpr int TIME_EVENT_DEPTH = 12;
// Face visits one walk may make: a pane listing one face many times would otherwise make
// the depth-limited walks exponential.
constexpr int64_t FACE_WALK_BUDGET = 100000;

// Starts a walk's visit budget; `walk_visit` spends one visit and is false once it ran out.
inline void walk_begin() { view_state.walk_budget = FACE_WALK_BUDGET; }
inline bool walk_visit() { return view_state.walk_budget-- > 0; }

// True when both are objects with the same context (faces compare by identity).
bool same_face(const Value& a, const Value& b);
// Sets (or appends) a field of a face object.
void face_set(const Value& face, const char* name, const Value& value);

// system/view/screen-face, or none.
Value screen_face();
// True when `face` is an object of the screen face's pane (from the pane's index).
bool face_in_screen_pane(const Value& face);

// The registry entry of a window face, or null.
WindowEntry* find_window_entry_by_face(const Value& face);
WindowEntry* find_window_entry(WindowHandle window);
// The entry and control entry of a native control, or nulls.
struct ControlLookup {
    WindowEntry* window;
    ControlEntry* control;
};
ControlLookup find_control(ControlHandle control);
ControlLookup find_control_by_face(const Value& face);
// True when any entry still has a native window.
bool any_window_open();
// Drops entries whose window is gone and whose face has left the screen pane.
void registry_prune();

// The control kind a child face's style (and effect and feel) asks for.
ControlKind classify_control(const Value& face);
// Timer period of one face's `rate` in ms (0: no timer), and the smallest in a face tree.
int64_t face_rate(const Value& face);
int64_t window_rate(const Value& face);
// Truthiness of `data`/`state` for check controls.
bool view_truthy(const Value& value);

// Writes parent-face down the pane blocks of a window's child (child at depth 0).
void write_parent_links(const Value& child, const Value& parent, int depth);

// The focal face, as system/view, the screen face and the global word give it, or none.
Value focal_face();
// The same without the debug trace line (for lookups the traced host never made).
Value focal_face_untraced();
// Makes `face` the focal face in all three places.
void set_focal_face(const Value& face);

// A window's client size as its face asks: the face size when a pair (each side at least
// 20 and at most what the window system accepts), else 400x300.
ClientSize window_face_size(const Value& face);
// A child control's rectangle, cut to the client size.
struct ControlRect {
    int64_t x, y, width, height;
};
ControlRect child_control_rect(const Value& face, ClientSize client);
