// Event dispatch: what View does with the window system's reports. Events become event
// objects handed to the faces' feel functions and actions, every language call guarded
// so that an error in a handler is reported and the loop goes on.
#pragma once

#include <cstdint>

#include "core/value.h"
#include "view/view_registry.h"
#include "view/window_system.h"

// A new event object (type, time, offset, key, face, window, value, shift, control, alt,
// double-click).
Value make_event(const char* type, int64_t x, int64_t y, const Value& key, const Value& face,
                 const Value& window, KeyModifiers modifiers);

// feel/engage of the face called with (face, action, event); false when there was none to
// call or the call failed.
bool call_engage(const Value& face, const char* action, const Value& event);
// feel/detect of the window face called with (window face, event); true when the event
// was consumed (anything but an object returned, or a failed call).
bool call_detect(const Value& window_face, const Value& event);
// The face's action: a function called with (face, none), or a block evaluated.
void run_face_action(const Value& face);

// The deepest face under `point` (relative to `face`, updated to stay relative to the
// result), or none; `depth` counts levels below the canvas face.
Value hit_test_face(const Value& face, int64_t& x, int64_t& y, int depth);
// The key value of a key number with the modifiers (char!, word! or none).
Value key_value(int key, KeyModifiers modifiers);
// The first face (depth first) whose keycode matches the key value, or none.
Value find_key_face(const Value& face, const Value& key);
// A `time` event to every face with a rate in the tree.
void dispatch_time_events(const Value& window_face);

// Copies field and area texts and check states of a window's controls into their faces.
void sync_controls_to_faces(WindowEntry& entry);
// Moves each native control to its face's offset and size.
void reposition_controls(WindowEntry& entry);

// Paint requests for a control or a whole window; ignored for the canvas (and window)
// being painted, so that a redraw that shows its own canvas does not repaint for ever.
void view_invalidate_control(ControlHandle control);
void view_invalidate_window(WindowHandle window);

// After `show` of a face of the window: when the focal face is a canvas face at or below
// the shown face, a native edit control of the window that still has the keyboard focus
// gives it up, so that Enter and typed characters reach the canvas face.
void release_edit_focus_to_canvas(WindowEntry& entry, const Value& shown);

// The receiver of the window system's reports (benchmarks drive it directly).
WindowEvents& view_host_events();

// Connects View to the window system (once; later calls do nothing).
void view_host_install();
