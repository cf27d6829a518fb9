// Event dispatch: the window system's reports turned into event objects and handler calls.
//
// Every call into the language is guarded on its own: an error is reported ("** View event
// error: ..." for feel and pane functions, "** View action error: ..." for actions) and the
// loop goes on with the interpreter's context as it was. Handlers may show, unview and
// wait again; nothing here keeps a pointer into a pane across a call.
#include "view/view_events.h"

#include <algorithm>
#include <cstdio>

#include "core/context.h"
#include "core/series.h"
#include "eval/callable.h"
#include "eval/error.h"
#include "eval/evaluator.h"
#include "load/mold.h"
#include "view/face_paint.h"
#include "view/face_text.h"
#include "view/view_show.h"
#include "view/view_trace.h"

namespace {

// Used only to print handles with %p in trace lines.
void* handle_pointer(uint64_t handle) { return reinterpret_cast<void*>(handle); }

// The error trap of one language call; `stream` and `format` say how a failure is told.
bool call_trapped(const Value& function, const Value* args, int count, Value& result,
                  std::FILE* stream, const char* format) {
    Value slots[4];
    std::copy(args, args + std::min(count, 4), slots);
    // The context is saved before the call and put back when an error unwinds, so the event loop
    // goes on where it was.
    Context* saved = current_context;
    try {
        ErrorHandlerScope scope;
        result = call_callable(function.callable, slots, count);
        return true;
    } catch (const RaisedError&) {
        current_context = saved;
        // stdout is flushed first, so the error line appears after anything the script has already
        // printed.
        std::fflush(stdout);
        // A missing error id prints as "?" and a missing argument as nothing.
        std::fprintf(stream, format, error_state.id ? error_state.id : "?",
                     error_state.arg1 ? error_state.arg1 : "");
        std::fflush(stream);
        return false;
    }
}

bool call_feel_function(const Value& function, const Value* args, int count, Value& result) {
    // Feel and pane errors go to stderr; action errors go to stdout through run_face_action.
    return call_trapped(function, args, count, result, stderr, "** View event error: %s %s\n");
}

bool is_function(const Value& value) {
    // Both script functions and natives count as callable.
    return value.type == TypeCode::Function || value.type == TypeCode::Native;
}

std::string molded(const Value& value) {
    Value text = mold_to_string(value, MoldMode::Mold);
    // Copies the molded text from its index to the end of its series.
    return std::string(text.series->text() + text.position,
                       static_cast<size_t>(text.series->length - text.position));
}

// A face without a pair size is never hit; without a pair offset it is a miss when offset_required
// is set, and otherwise it is taken at 0x0.
bool point_in(const Value& child, int64_t x, int64_t y, bool offset_required) {
    Value size = object_field(child, "size");
    if (size.type != TypeCode::Pair) return false;
    Value offset = object_field(child, "offset");
    if (offset.type != TypeCode::Pair && offset_required) return false;
    int64_t ox = offset.type == TypeCode::Pair ? offset.pair.x : 0;
    int64_t oy = offset.type == TypeCode::Pair ? offset.pair.y : 0;
    // Compared as differences, so faces at the far ends of the coordinate range cannot
    // overflow the sums.
    return x >= ox && y >= oy && static_cast<__int128>(x) - ox < size.pair.x &&
           static_cast<__int128>(y) - oy < size.pair.y;
}

void subtract_offset(const Value& face, int64_t& x, int64_t& y) {
    Value offset = object_field(face, "offset");
    if (offset.type != TypeCode::Pair) return;
    // The subtraction is done on unsigned values, so extreme coordinates wrap instead of
    // overflowing a signed int64.
    x = static_cast<int64_t>(static_cast<uint64_t>(x) - static_cast<uint64_t>(offset.pair.x));
    y = static_cast<int64_t>(static_cast<uint64_t>(y) - static_cast<uint64_t>(offset.pair.y));
}

Value hit_iterated_pane(const Value& face, const Value& pane, int64_t& x, int64_t& y,
                        int depth) {
    // The pane function is called twice: first with the face and the point, expecting a positive
    // integer row id, then with the face and that id, expecting the row's face.
    Value args[2] = {face, make_pair(x, y)};
    Value row_id;
    bool ok = call_feel_function(pane, args, 2, row_id);
    // An error, a non-integer or an id of 0 or less ends the hit with none; the trace shows ERR
    // only for an error.
    if (!ok || row_id.type != TypeCode::Integer || row_id.integer <= 0) {
        view_trace("[pane-hit] face=%s xy=%d,%d id=%s\n", face_text(face).c_str(),
                   static_cast<int>(x), static_cast<int>(y), ok ? molded(row_id).c_str() : "ERR");
        return make_none();
    }
    view_trace("[pane-hit] face=%s xy=%d,%d id=%s\n", face_text(face).c_str(),
               static_cast<int>(x), static_cast<int>(y), molded(row_id).c_str());
    args[1] = row_id;
    Value row;
    ok = call_feel_function(pane, args, 2, row);
    view_trace("[pane-row] id=%lld ok=%d text=%s\n", static_cast<long long>(row_id.integer),
               ok ? 1 : 0, ok && row.type == TypeCode::Object ? face_text(row).c_str() : "");
    if (!ok || row.type != TypeCode::Object) return make_none();
    // The row's offset makes x and y local to the row before its own panes are searched, and the
    // caller sees the adjusted values.
    subtract_offset(row, x, y);
    Value deeper = hit_test_face(row, x, y, depth + 1);
    // A deeper hit wins; otherwise the row itself is the target.
    return deeper.type == TypeCode::Object ? deeper : row;
}

void time_events(const Value& face, int depth) {
    // Stops at the depth limit, on non-objects, and whenever walk_visit refuses the face.
    if (depth > TIME_EVENT_DEPTH || face.type != TypeCode::Object || !walk_visit()) return;
    int64_t rate = face_rate(face);
    // Only faces with a nonzero rate get a time event, sent through their engage function.
    if (rate != 0) {
        Value event = make_event("time", 0, 0, make_none(), face, face, {});
        view_trace("[time] depth=%d rate=%d feel=%s\n", depth,
                   static_cast<int>(std::min<int64_t>(rate, INT32_MAX)),
                   datatype_name(object_field(object_field(face, "feel"), "engage").type));
        call_engage(face, "time", event);
    }
    Value pane = object_field(face, "pane");
    if (pane.type == TypeCode::Object) {
        // An object pane is a single child, visited alone.
        time_events(pane, depth + 1);
        return;
    }
    CellRange cells = block_cells(pane);
    // The children are copied first, so changes a time handler makes to the pane block do not move
    // the cells being walked.
    std::vector<Value, gc_allocator<Value>> children(cells.cells, cells.cells + cells.count);
    for (const Value& child : children) time_events(child, depth + 1);
}

Value key_face(const Value& face, const Value& key, int depth) {
    if (depth > KEY_FACE_DEPTH || face.type != TypeCode::Object || !walk_visit())
        return make_none();
    // A code matches only a key of the same type: characters by character, words by folded symbol,
    // and other types never.
    auto matches = [&](const Value& code) {
        if (code.type != key.type) return false;
        if (code.type == TypeCode::Char) return code.character == key.character;
        return code.type == TypeCode::Word && code.word.symbol->folded == key.word.symbol->folded;
    };
    Value keycode = object_field(face, "keycode");
    // A keycode block matches when any element matches.
    if (keycode.type == TypeCode::Block) {
        CellRange codes = block_cells(keycode);
        for (int64_t i = 0; i < codes.count; ++i)
            if (matches(codes.cells[i])) return face;
    } else if (matches(keycode)) {
        return face;
    }
    Value pane = object_field(face, "pane");
    // The search is depth-first and returns the first match, checking a face's own keycode before
    // its pane.
    if (pane.type == TypeCode::Object) return key_face(pane, key, depth + 1);
    CellRange cells = block_cells(pane);
    for (int64_t i = 0; i < cells.count; ++i) {
        Value found = key_face(cells.cells[i], key, depth + 1);
        if (found.type == TypeCode::Object) return found;
    }
    return make_none();
}

// Searches a face's pane for a face showing `text`; (left, top) is the face's own
// top-left in client coordinates.
bool locate_in_pane(const Value& face, std::string_view text, int64_t left, int64_t top,
                    int depth, int64_t& x, int64_t& y) {
    if (depth > HIT_DEPTH_LIMIT || !walk_visit()) return false;
    Value pane = object_field(face, "pane");
    // An object pane is treated as a one-element list of children.
    CellRange cells = pane.type == TypeCode::Object ? CellRange{&pane, 1} : block_cells(pane);
    for (int64_t i = 0; i < cells.count; ++i) {
        const Value& child = cells.cells[i];
        if (child.type != TypeCode::Object) continue;
        Value offset = object_field(child, "offset");
        Value size = object_field(child, "size");
        // left and top add up offsets from the window face down, so a match comes out in client
        // coordinates.
        int64_t child_left = left + (offset.type == TypeCode::Pair ? offset.pair.x : 0);
        int64_t child_top = top + (offset.type == TypeCode::Pair ? offset.pair.y : 0);
        if (face_text(child) == text && size.type == TypeCode::Pair) {
            // The point is the face's centre: a child at offset 10x20 with size 40x20, inside a
            // parent at 5x5, gives (35, 35).
            x = child_left + size.pair.x / 2;
            y = child_top + size.pair.y / 2;
            return true;
        }
        // A non-matching child's own pane is searched before its later siblings.
        if (locate_in_pane(child, text, child_left, child_top, depth + 1, x, y)) return true;
    }
    return false;
}

// Runs a native control's action: its face's action, then the windows that left the
// screen pane are closed and the controls of the control's window moved to their faces.
void run_native_control_action(ControlHandle control) {
    ControlLookup found = find_control(control);
    if (!found.control) return;
    Value face = found.control->face;
    WindowEntry* entry = found.window;
    // Native control contents are copied into the faces first, so the action sees what was typed
    // or checked.
    sync_controls_to_faces(*entry);
    run_face_action(face);
    close_stale_windows();
    // The action may have closed the window, so controls are moved only when the entry still has a
    // window and that window still maps to this entry.
    if (entry->window && find_window_entry(entry->window) == entry) {
        view_trace("[action] reposition\n");
        reposition_controls(*entry);
    }
}

const char* mouse_action_word(MouseAction action) {
    switch (action) {
        case MouseAction::Down:
            return "down";
        case MouseAction::Up:
            return "up";
        case MouseAction::Over:
            return "over";
        case MouseAction::Away:
            return "away";
    }
    // Reached only for a value outside the four actions.
    return "over";
}

bool options_allow_resize(const Value& options) {
    // options may be the single word resize, or a block holding resize as a word or lit-word.
    if (is_word_named(options, "resize")) return true;
    CellRange cells = block_cells(options);
    for (int64_t i = 0; i < cells.count; ++i)
        if ((cells.cells[i].type == TypeCode::Word || cells.cells[i].type == TypeCode::LitWord) &&
            is_word_named(cells.cells[i], "resize"))
            return true;
    return false;
}

// Steps up parent-face links from a face to its window face; parent links are written
// nine levels deep, and a link may loop.
constexpr int WINDOW_OF_STEPS = 16;

// True when `face` lies below `window_face` (the window face itself excluded).
bool face_in_window(const Value& face, const Value& window_face) {
    // The window face itself counts as outside, as does anything that is not an object.
    if (face.type != TypeCode::Object || same_face(face, window_face)) return false;
    Value parent = object_field(face, "parent-face");
    // At most 16 parents are followed, so a looping parent chain ends with false.
    for (int step = 0; step < WINDOW_OF_STEPS && parent.type == TypeCode::Object; ++step) {
        if (same_face(parent, window_face)) return true;
        parent = object_field(parent, "parent-face");
    }
    return false;
}

// True when `face` is `holder` or lies below it.
bool face_within(const Value& face, const Value& holder) {
    Value at = face;
    // The face itself is compared first, so up to 17 faces are checked.
    for (int step = 0; step <= WINDOW_OF_STEPS && at.type == TypeCode::Object; ++step) {
        if (same_face(at, holder)) return true;
        at = object_field(at, "parent-face");
    }
    return false;
}

// The focal face when it is a face of the window that no native edit control shows (a
// face whose text the library edits on a canvas, or a list or slider it keys), else none.
Value canvas_focal_face(const WindowEntry& entry) {
    Value focal = focal_face_untraced();
    if (!face_in_window(focal, entry.face)) return make_none();
    ControlLookup shown = find_control_by_face(focal);
    // A focal face shown by a native edit control is left to that control.
    if (shown.control && control_kind_is_edit(shown.control->kind)) return make_none();
    return focal;
}

bool native_edit_has_focus() {
    ControlLookup focused = find_control(window_system().focused_control());
    return focused.control && control_kind_is_edit(focused.control->kind);
}

// Where a typed character becomes a key event: only while no native edit control has the
// keyboard focus and the focal face is a canvas face of the window. Everywhere else
// printable characters stay out of key handling and belong to the native controls.
bool typing_reaches_canvas(const WindowEntry& entry) {
    return !native_edit_has_focus() && canvas_focal_face(entry).type == TypeCode::Object;
}

// The event sink and paint host that every handler here uses: window system reports are mapped to
// faces and handed to script through the helpers in this file, and painting is routed through
// PaintGuard.
class ViewHost final : public WindowEvents, public FacePaintHost {
public:
    void on_mouse(ControlHandle canvas, MouseAction action, int64_t x, int64_t y,
                  KeyModifiers modifiers) override {
        // Reports for unknown canvases and for windows already destroyed are ignored.
        ControlLookup found = find_control(canvas);
        if (!found.control || !found.window->window) return;
        WindowEntry& entry = *found.window;
        sync_controls_to_faces(entry);
        Value canvas_face = found.control->face;
        // x and y are reduced by the canvas face's offset, then by each parent's offset up to the
        // window face, following at most 11 parents.
        subtract_offset(canvas_face, x, y);
        Value parent = object_field(canvas_face, "parent-face");
        for (int summed = 1; summed < 12 && parent.type == TypeCode::Object &&
                             !same_face(parent, entry.face);
             ++summed) {
            subtract_offset(parent, x, y);
            parent = object_field(parent, "parent-face");
        }
        // The hit test adjusts x and y further, so the event carries coordinates local to the
        // target; a miss targets the canvas face.
        Value target = hit_test_face(canvas_face, x, y, 0);
        if (target.type != TypeCode::Object) target = canvas_face;
        if (view_debug_on()) {
            Value size = object_field(target, "size");
            Value offset = object_field(target, "offset");
            view_trace("[hit-target] text=%s pane=%d size=%s off=%s xy=%d,%d\n",
                       face_text(target).c_str(),
                       static_cast<int>(object_field(target, "pane").type),
                       size.type == TypeCode::Pair ? molded(size).c_str() : "?",
                       offset.type == TypeCode::Pair ? molded(offset).c_str() : "?",
                       static_cast<int>(x), static_cast<int>(y));
        }
        const char* word = mouse_action_word(action);
        Value event = make_event(word, x, y, make_none(), target, entry.face, modifiers);
        view_trace("[mouse] act=%s target=%s local=%d,%d\n", word, face_text(target).c_str(),
                   static_cast<int>(x), static_cast<int>(y));
        // On an up event, a face whose engage is missing or failed runs its action instead.
        bool engaged = call_engage(target, word, event);
        if (!engaged && action == MouseAction::Up) run_face_action(target);
        // Down and up handlers may move faces, so the native controls are moved to match.
        if ((action == MouseAction::Down || action == MouseAction::Up) && entry.window)
            reposition_controls(entry);
        // The handler may have removed the canvas, so it is invalidated only while still
        // registered.
        if (find_control(canvas).control) view_invalidate_control(canvas);
    }

    bool on_key(WindowHandle window, int key, KeyModifiers modifiers, int64_t x,
                int64_t y) override {
        // Keys with no language value are left to the window system by returning false.
        Value value = key_value(key, modifiers);
        view_trace("[key] vk=%u ctrl=%d key=%s\n", static_cast<unsigned>(key),
                   modifiers.control ? 1 : 0,
                   value.type == TypeCode::Char   ? "char"
                   : value.type == TypeCode::Word ? value.word.symbol->text
                                                  : "none");
        WindowEntry* entry = find_window_entry(window);
        if (value.type == TypeCode::None || !entry) return false;
        sync_controls_to_faces(*entry);
        WindowSystem& system = window_system();
        ControlLookup focused = find_control(system.focused_control());
        // Return in a focused single-line field runs that field's action directly and skips
        // detect.
        if (key == KEY_RETURN && focused.window == entry &&
            focused.control->kind == ControlKind::Field) {
            run_native_control_action(focused.control->control);
            return true;
        }
        // Trace only: when debugging is on, lists each edit control's text.
        for (ControlEntry* child : entry->controls) {
            if (!control_kind_is_edit(child->kind) || !view_debug_on()) continue;
            Value text = object_field(child->face, "text");
            view_trace("[key] sync %s hwnd=%p focus=%p len=%d text=%s\n",
                       child->kind == ControlKind::Area ? "area" : "field",
                       handle_pointer(child->control), handle_pointer(system.focused_control()),
                       static_cast<int>(system.control_text(child->control).size()),
                       text.type == TypeCode::String ? face_text(child->face).c_str()
                                                     : "(non-string)");
        }
        return dispatch_key(*entry, value, modifiers, x, y);
    }

    bool on_char(WindowHandle window, std::string_view character, KeyModifiers modifiers,
                 int64_t x, int64_t y) override {
        WindowEntry* entry = find_window_entry(window);
        // Characters are taken only when typing reaches a canvas face; false leaves them to the
        // native controls.
        if (!entry || character.empty() || !typing_reaches_canvas(*entry)) return false;
        sync_controls_to_faces(*entry);
        // A character beyond ASCII arrives as its UTF-8 bytes, one key event each, so the
        // text a canvas face builds holds what a native field would.
        for (char byte : character) {
            // The entry is looked up again for each byte because a handler may close the window;
            // the remaining bytes are then dropped.
            entry = find_window_entry(window);
            if (!entry) break;
            dispatch_key(*entry, make_char(static_cast<uint8_t>(byte)), modifiers, x, y);
        }
        // Returns true once handling began, even if the window went away.
        return true;
    }

    void on_close(WindowHandle window) override {
        WindowEntry* entry = find_window_entry(window);
        if (!entry) {
            window_system().destroy_window(window);
            return;
        }
        sync_controls_to_faces(*entry);
        Value face = entry->face;
        Value event = make_event("close", 0, 0, make_none(), face, face, {});
        // A detect that handles the close, or fails, keeps the window open.
        if (call_detect(face, event)) return;
        Value screen = screen_face();
        Value pane = object_field(screen, "pane");
        CellRange cells = block_cells(pane);
        // A window listed in the screen pane is removed from it and the screen is shown again;
        // only a window not listed there is destroyed directly.
        for (int64_t i = 0; i < cells.count; ++i) {
            if (!same_face(cells.cells[i], face)) continue;
            series_remove(pane.series, pane.position + i, 1);
            show_face(screen);
            return;
        }
        destroy_entry_window(*entry);
    }

    void on_resize(WindowHandle window, int64_t width, int64_t height) override {
        WindowEntry* entry = find_window_entry(window);
        // resizing blocks nested resize reports while detect runs and controls are rebuilt; sizes
        // under 2 pixels are ignored.
        if (!entry || entry->resizing || width < 2 || height < 2) return;
        if (!options_allow_resize(object_field(entry->face, "options"))) return;
        entry->resizing = true;
        // The new size is written to the face before detect sees the event.
        face_set(entry->face, "size", make_pair(width, height));
        Value event = make_event("resize", width, height, make_none(), entry->face,
                                 entry->face, {});
        call_detect(entry->face, event);
        if (entry->window) build_controls(*entry);
        entry->resizing = false;
    }

    void on_timer(WindowHandle window) override {
        // No time events are sent while a modal wait is running.
        if (view_state.modal_depth != 0) return;
        view_trace("[timer] wp=%u\n", 1u);
        if (WindowEntry* entry = find_window_entry(window)) dispatch_time_events(entry->face);
    }

    void on_control_clicked(ControlHandle control) override {
        run_native_control_action(control);
    }

    void on_control_focused(ControlHandle control) override {
        ControlLookup found = find_control(control);
        // Only edit controls move the focal face.
        if (found.control && control_kind_is_edit(found.control->kind))
            set_focal_face(found.control->face);
    }

    void on_window_destroyed(WindowHandle window) override {
        if (WindowEntry* entry = find_window_entry(window)) {
            // The handle is zeroed and the controls are dropped, so other code sees the entry as
            // closed.
            entry->window = 0;
            entry->controls.clear();
        }
        // The event loop stops once the last window is gone.
        if (!any_window_open()) view_state.running = false;
        registry_prune();
    }

    void on_paint_canvas(ControlHandle canvas, RasterTarget& target, int64_t width,
                         int64_t height) override {
        ControlLookup found = find_control(canvas);
        if (!found.control) {
            // An unknown canvas gets a plain grey fill over its whole area.
            raster_fill_rect(target, 0, 0, width - 1, height - 1, {224, 224, 224});
            return;
        }
        WindowSystem& system = window_system();
        ClientSize client = system.client_size(found.window->window);
        ControlRect rect = child_control_rect(found.control->face, client);
        // The canvas's vertical position and the client height go into the placement used for
        // painting.
        CanvasPlacement placement{found.window->face, rect.y, client.height};
        // Sliders and progress bars are canvases too, but their text is never painted.
        ControlKind kind = found.control->kind;
        placement.paint_text = kind != ControlKind::Slider && kind != ControlKind::Progress;
        Value face = found.control->face;
        // A redraw or pane function that shows its own canvas must not make it paint again.
        PaintGuard guard(canvas, found.window->window);
        paint_canvas(target, face, width, height, placement, *this);
    }

    void on_paint_button(ControlHandle button, RasterTarget& target, bool pressed) override {
        ControlLookup found = find_control(button);
        if (!found.control) return;
        Value face = found.control->face;
        PaintGuard guard(button, found.window->window);
        paint_owner_button(target, face, pressed, false, *this);
    }

    void on_paint_background(WindowHandle window, RasterTarget& target, int64_t width,
                             int64_t height) override {
        WindowEntry* entry = find_window_entry(window);
        Value face = entry ? entry->face : make_none();
        // With no entry, the background is painted for a none face.
        paint_window_background(target, face, 0, width, height, height);
    }

    bool locate_face(WindowHandle window, std::string_view text, int64_t& x,
                     int64_t& y) override {
        WindowEntry* entry = find_window_entry(window);
        if (!entry) return false;
        // A new walk is started for the visit check that locate_in_pane uses.
        walk_begin();
        // The search starts at the window face with the client origin 0x0.
        return locate_in_pane(entry->face, text, 0, 0, 0, x, y);
    }

    int text_line_height(const Value& face) override {
        return window_system().text_line_height(face);
    }
    void draw_text_line(RasterTarget& target, int64_t x, int64_t y, std::string_view text,
                        const Value& face, RasterColour colour) override {
        window_system().draw_text_line(target, x, y, text, face, colour);
    }
    bool call_guarded(const Value& function, const Value* args, int count,
                      Value& result) override {
        // A value that is not a function is reported as not called.
        if (!is_function(function)) return false;
        return call_feel_function(function, args, count, result);
    }

    // The canvas being painted and its window, whose invalidation is ignored meanwhile.
    ControlHandle painting_control = 0;
    WindowHandle painting_window = 0;

private:
    // A key event for the window: its detect first (the library hands it on to the focal
    // face), then the first face whose keycode matches runs its action.
    static bool dispatch_key(WindowEntry& entry, const Value& value, KeyModifiers modifiers,
                             int64_t x, int64_t y) {
        Value window_face = entry.face;
        Value event = make_event("key", x, y, value, window_face, window_face, modifiers);
        // call_detect gives true when detect fails or returns anything but an object; an object
        // result lets the keyed faces have their turn.
        if (call_detect(window_face, event)) {
            view_trace("[key] handled by window detect\n");
            return true;
        }
        view_trace("[key] not handled\n");
        Value target = find_key_face(window_face, value);
        // No face takes the key, so the window system gets it back.
        if (target.type != TypeCode::Object) return false;
        run_face_action(target);
        if (entry.window) reposition_controls(entry);
        return true;
    }

    // Saves the painting handles on entry and restores them on exit, so nested paints get back the
    // outer values, also when painting throws.
    struct PaintGuard {
        PaintGuard(ControlHandle control, WindowHandle window)
            : saved_control(ViewHost::host.painting_control),
              saved_window(ViewHost::host.painting_window) {
            ViewHost::host.painting_control = control;
            ViewHost::host.painting_window = window;
        }
        ~PaintGuard() {
            ViewHost::host.painting_control = saved_control;
            ViewHost::host.painting_window = saved_window;
        }
        ControlHandle saved_control;
        WindowHandle saved_window;
    };

public:
    // PaintGuard and the invalidate functions reach this instance directly.
    static ViewHost host;
};

ViewHost ViewHost::host;

}  // namespace

void view_invalidate_control(ControlHandle control) {
    // Zero and the control being painted are skipped, so a paint does not queue another paint of
    // itself.
    if (control == 0 || control == ViewHost::host.painting_control) return;
    window_system().invalidate_control(control);
}

void view_invalidate_window(WindowHandle window) {
    if (window == 0 || window == ViewHost::host.painting_window) return;
    window_system().invalidate_window(window);
}

Value make_event(const char* type, int64_t x, int64_t y, const Value& key, const Value& face,
                 const Value& window, KeyModifiers modifiers) {
    // Eleven fields, all appended below: type is a word, time and value are none, and double-click
    // is false.
    Context* context = context_new_sized(root_context, 11);
    context_append(context, "type", make_word(TypeCode::Word, type));
    context_append(context, "time", make_none());
    context_append(context, "offset", make_pair(x, y));
    context_append(context, "key", key);
    context_append(context, "face", face);
    context_append(context, "window", window);
    context_append(context, "value", make_none());
    context_append(context, "shift", make_logic(modifiers.shift));
    context_append(context, "control", make_logic(modifiers.control));
    context_append(context, "alt", make_logic(modifiers.alt));
    context_append(context, "double-click", make_logic(false));
    return make_object(context);
}

bool call_engage(const Value& face, const char* action, const Value& event) {
    Value engage = object_field(object_field(face, "feel"), "engage");
    if (!is_function(engage)) return false;
    Value args[3] = {face, make_word(TypeCode::Word, action), event};
    Value result;
    // Gives true only when engage is a function and ran without error; its result is ignored.
    return call_feel_function(engage, args, 3, result);
}

bool call_detect(const Value& window_face, const Value& event) {
    Value detect = object_field(object_field(window_face, "feel"), "detect");
    if (!is_function(detect)) return false;
    Value args[2] = {window_face, event};
    Value result;
    // A failing detect counts as handled; otherwise only an object result passes the event on.
    if (!call_feel_function(detect, args, 2, result)) return true;
    return result.type != TypeCode::Object;
}

void run_face_action(const Value& face) {
    Value action = object_field(face, "action");
    // A function action receives the face and none, and its errors are printed to stdout.
    if (is_function(action)) {
        Value args[2] = {face, make_none()};
        Value result;
        call_trapped(action, args, 2, result, stdout, "** View action error: %s %s\n");
    } else if (action.type == TypeCode::Block) {
        Context* saved = current_context;
        try {
            ErrorHandlerScope scope;
            do_block(action);
        } catch (const RaisedError&) {
            current_context = saved;
            std::printf("** View action error: %s %s\n", error_state.id ? error_state.id : "?",
                        error_state.arg1 ? error_state.arg1 : "");
            std::fflush(stdout);
        }
    }
}

Value hit_test_face(const Value& face, int64_t& x, int64_t& y, int depth) {
    if (depth >= HIT_DEPTH_LIMIT) return make_none();
    Value pane = object_field(face, "pane");
    if (pane.type == TypeCode::Block) {
        CellRange cells = block_cells(pane);
        // Children are tried last to first, so a later child wins where siblings overlap; the
        // first child containing the point decides, even when nothing deeper is hit.
        for (int64_t i = cells.count - 1; i >= 0; --i) {
            Value child = cells.cells[i];
            if (child.type != TypeCode::Object || !point_in(child, x, y, false)) continue;
            subtract_offset(child, x, y);
            Value deeper = hit_test_face(child, x, y, depth + 1);
            return deeper.type == TypeCode::Object ? deeper : child;
        }
        return make_none();
    }
    if (pane.type == TypeCode::Object) {
        // An object pane needs both a pair size and a pair offset to be hit.
        if (!point_in(pane, x, y, true)) return make_none();
        subtract_offset(pane, x, y);
        Value deeper = hit_test_face(pane, x, y, depth + 1);
        return deeper.type == TypeCode::Object ? deeper : pane;
    }
    // A function pane is asked for a row at the point.
    if (is_function(pane)) return hit_iterated_pane(face, pane, x, y, depth);
    return make_none();
}

Value key_value(int key, KeyModifiers modifiers) {
    static const char* const NAVIGATION[] = {"page-up", "page-down", "end", "home",
                                             "left",    "up",        "right", "down"};
    char function_name[16];
    // Control with a letter gives its control character: Ctrl+A (65) gives 1.
    if (modifiers.control && key >= 'A' && key <= 'Z') return make_char(static_cast<uint8_t>(key - 64));
    bool function_key = key >= KEY_F1 && key <= KEY_F12;
    // Any other control key above 64, except a function key, gives none.
    if (modifiers.control && !function_key && key > 64) return make_none();
    switch (key) {
        case KEY_BACKSPACE:
        case KEY_TAB:
        case KEY_RETURN:
        case KEY_ESCAPE:
            // These four keys become characters with their own codes.
            return make_char(static_cast<uint8_t>(key));
        case KEY_INSERT:
            return make_word(TypeCode::Word, "insert");
        case KEY_DELETE:
            return make_word(TypeCode::Word, "delete");
        default:
            break;
    }
    // Relies on the key constants from KEY_PAGE_UP to KEY_DOWN being consecutive and in the order
    // of NAVIGATION.
    if (key >= KEY_PAGE_UP && key <= KEY_DOWN)
        return make_word(TypeCode::Word, NAVIGATION[key - KEY_PAGE_UP]);
    if (function_key) {
        std::snprintf(function_name, sizeof function_name, "f%d", key - 111);
        return make_word(TypeCode::Word, function_name);
    }
    return make_none();
}

Value find_key_face(const Value& face, const Value& key) {
    // Visit tracking is reset before each walk.
    walk_begin();
    return key_face(face, key, 0);
}

void dispatch_time_events(const Value& window_face) {
    walk_begin();
    time_events(window_face, 0);
}

void sync_controls_to_faces(WindowEntry& entry) {
    WindowSystem& system = window_system();
    for (ControlEntry* child : entry.controls) {
        if (!child->control) continue;
        if (control_kind_is_edit(child->kind)) {
            std::string text = system.control_text(child->control);
            // Edit text is cut to at most 4095 bytes before it becomes the face's text.
            if (text.size() > 4095) text.resize(4095);
            face_set(child->face, "text", make_string(text));
        } else if (control_kind_is_checkable(child->kind)) {
            // Checkable controls put their checked state into data as a logic value.
            face_set(child->face, "data", make_logic(system.control_checked(child->control)));
        }
    }
}

void reposition_controls(WindowEntry& entry) {
    WindowSystem& system = window_system();
    // The loop runs over a copy of the list, so it does not depend on entry.controls staying the
    // same while controls move.
    auto controls = entry.controls;
    for (ControlEntry* child : controls) {
        if (!child->control) continue;
        // The rectangle is computed against an unbounded client size.
        ControlRect rect = child_control_rect(child->face, {INT64_MAX, INT64_MAX});
        view_trace("[repos] %s %d,%d %dx%d\n",
                   object_field(child->face, "text").type == TypeCode::None
                       ? "?"
                       : face_text(child->face).c_str(),
                   static_cast<int>(rect.x), static_cast<int>(rect.y),
                   static_cast<int>(rect.width), static_cast<int>(rect.height));
        system.move_control(child->control, rect.x, rect.y, rect.width, rect.height);
        view_invalidate_control(child->control);
    }
    // The window is invalidated once all controls have moved.
    view_invalidate_window(entry.window);
}

void release_edit_focus_to_canvas(WindowEntry& entry, const Value& shown) {
    Value canvas = canvas_focal_face(entry);
    // Focus is dropped only when the canvas focal face lies within `shown` and a native edit
    // control of this window holds focus, so that typing reaches the canvas.
    if (canvas.type != TypeCode::Object || !face_within(canvas, shown)) return;
    WindowSystem& system = window_system();
    ControlLookup focused = find_control(system.focused_control());
    if (focused.window != &entry || !control_kind_is_edit(focused.control->kind)) return;
    system.focus_control(0);
}

WindowEvents& view_host_events() { return ViewHost::host; }

void view_host_install() {
    static bool installed = false;
    // Installing a second time has no effect.
    if (installed) return;
    installed = true;
    window_system().set_event_sink(&ViewHost::host);
}
