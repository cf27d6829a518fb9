// The window registry and the face-tree rules it is built on: control kinds from styles,
// timer rates, parent links, the focal face and the sizes windows and controls get.
#include "view/view_registry.h"

#include <algorithm>

#include "core/context.h"
#include "view/view_trace.h"

// The one shared registry and loop state; show_window pushes new entries at the front and
// registry_prune erases them, so lookups that scan from the start find the newest entry for a face
// first.
ViewState view_state;

namespace {

// A row of the style table: the text of a style word and the control kind it becomes.
struct StyleKind {
    const char* style;
    ControlKind kind;
};
// classify_control scans these rows in order and takes the first match. Several words share one
// kind, e.g. btn-enter and btn-cancel both give Button. Any style not listed, or a style that is
// not a word at all, falls back to Canvas.
constexpr StyleKind STYLE_KINDS[] = {
    {"button", ControlKind::Button},     {"btn", ControlKind::Button},
    {"btn-enter", ControlKind::Button},  {"btn-cancel", ControlKind::Button},
    {"btn-help", ControlKind::Button},   {"field", ControlKind::Field},
    {"area", ControlKind::Area},         {"check", ControlKind::Check},
    {"check-line", ControlKind::Check},  {"check-mark", ControlKind::Check},
    {"toggle", ControlKind::Check},      {"tog", ControlKind::Check},
    {"radio", ControlKind::Radio},       {"radio-line", ControlKind::Radio},
    {"rotary", ControlKind::Radio},      {"slider", ControlKind::Slider},
    {"scroller", ControlKind::Slider},   {"progress", ControlKind::Progress},
};

// An area or field face is painted as a canvas when it has an effect, or a feel of its own
// instead of the standard text-editing feel.
bool edit_face_is_canvas(const Value& face) {
    // Any effect value other than none makes a canvas, whatever the feel holds.
    if (object_field(face, "effect").type != TypeCode::None) return true;
    Value feel = object_field(face, "feel");
    // A missing feel, or a feel that is not an object, keeps the face an edit control.
    if (feel.type != TypeCode::Object) return false;
    const Value* text_context = context_find(root_context, "ctx-text");
    // Without ctx-text there is no standard feel to compare with, so an object feel is then taken
    // as the standard one.
    if (!text_context) return false;
    Value standard = object_field(*text_context, "edit");
    if (standard.type != TypeCode::Object) return false;
    // Compared by identity: a copy of the standard edit feel with the same fields still counts as
    // a feel of its own, because its context differs.
    return !same_face(feel, standard);
}

// The smallest non-zero timer period, in ms, in a face's subtree, or 0 when no face has a rate.
// Faces below RATE_DEPTH, and faces reached after the shared walk budget ran out, add nothing, so
// a caller must start the budget first, as window_rate does.
int64_t rate_tree(const Value& face, int depth) {
    if (depth > RATE_DEPTH || face.type != TypeCode::Object || !walk_visit()) return 0;
    int64_t smallest = face_rate(face);
    auto take = [&](const Value& child) {
        int64_t rate = rate_tree(child, depth + 1);
        // 0 means no timer, so it never wins: an own rate of 0 and children of 100 and 40 ms give
        // 40.
        if (rate != 0 && (smallest == 0 || rate < smallest)) smallest = rate;
    };
    // A pane may hold one face object directly; anything else is read as a block of faces.
    Value pane = object_field(face, "pane");
    if (pane.type == TypeCode::Object) {
        take(pane);
    } else {
        CellRange cells = block_cells(pane);
        for (int64_t i = 0; i < cells.count; ++i) take(cells.cells[i]);
    }
    return smallest;
}

// Both system and its view must be objects; otherwise null, and the callers fall back to none.
Context* system_view_context() {
    const Value* system = context_find(root_context, "system");
    if (!system || system->type != TypeCode::Object) return nullptr;
    const Value* view = context_find(system->context, "view");
    if (!view || view->type != TypeCode::Object) return nullptr;
    return view->context;
}

}  // namespace

// Two values that are not objects never match, so none against none is false.
bool same_face(const Value& a, const Value& b) {
    return a.type == TypeCode::Object && b.type == TypeCode::Object && a.context == b.context;
}

// Does nothing for a non-object or a face with no context.
void face_set(const Value& face, const char* name, const Value& value) {
    if (face.type == TypeCode::Object && face.context) context_set(face.context, name, value);
}

Value screen_face() {
    Context* view = system_view_context();
    const Value* screen = view ? context_find(view, "screen-face") : nullptr;
    return screen ? *screen : make_none();
}

// A linear scan that compares by identity, so a copy of a pane face is not found.
bool face_in_screen_pane(const Value& face) {
    CellRange pane = block_cells(object_field(screen_face(), "pane"));
    for (int64_t i = 0; i < pane.count; ++i)
        if (same_face(pane.cells[i], face)) return true;
    return false;
}

WindowEntry* find_window_entry_by_face(const Value& face) {
    for (WindowEntry* entry : view_state.windows)
        if (same_face(entry->face, face)) return entry;
    return nullptr;
}

// A zero handle is refused at once, so the closed entries, whose window is 0, are never returned
// for it.
WindowEntry* find_window_entry(WindowHandle window) {
    if (window == 0) return nullptr;
    for (WindowEntry* entry : view_state.windows)
        if (entry->window == window) return entry;
    return nullptr;
}

// Control entries whose creation failed hold 0, so a zero handle must not match them.
ControlLookup find_control(ControlHandle control) {
    if (control != 0) {
        for (WindowEntry* entry : view_state.windows)
            for (ControlEntry* child : entry->controls)
                if (child->control == control) return {entry, child};
    }
    return {nullptr, nullptr};
}

// Windows are searched newest first; a face listed under two windows is found in the newer one.
ControlLookup find_control_by_face(const Value& face) {
    for (WindowEntry* entry : view_state.windows)
        for (ControlEntry* child : entry->controls)
            if (same_face(child->face, face)) return {entry, child};
    return {nullptr, nullptr};
}

bool any_window_open() {
    return std::any_of(view_state.windows.begin(), view_state.windows.end(),
                       [](const WindowEntry* entry) { return entry->window != 0; });
}

// An entry stays while its window is alive, even off the pane, and while its face is still in the
// pane, even closed, so show_window can reuse a closed entry for a face shown again.
void registry_prune() {
    auto& windows = view_state.windows;
    windows.erase(std::remove_if(windows.begin(), windows.end(),
                                 [](const WindowEntry* entry) {
                                     return entry->window == 0 &&
                                            !face_in_screen_pane(entry->face);
                                 }),
                  windows.end());
}

// Area and field are tested before the table because their rows hold only when the face is not a
// canvas.
ControlKind classify_control(const Value& face) {
    Value style = object_field(face, "style");
    if ((is_word_named(style, "area") || is_word_named(style, "field")) &&
        edit_face_is_canvas(face))
        return ControlKind::Canvas;
    for (const StyleKind& row : STYLE_KINDS)
        if (is_word_named(style, row.style)) return row.kind;
    return ControlKind::Canvas;
}

// Rates are per second and become periods: integer 20 gives 1000 / 20 = 50 ms, and 3 gives 333
// through integer division. Zero or negative falls back to 50 ms. A type without a case gives 0,
// no timer.
int64_t face_rate(const Value& face) {
    Value rate = object_field(face, "rate");
    switch (rate.type) {
        case TypeCode::Integer:
            return rate.integer > 0 ? 1000 / rate.integer : 50;
        case TypeCode::Decimal: {
            // The negated test also sends NaN to the 50 ms default, because NaN > 0 is false.
            if (!(rate.decimal > 0)) return 50;
            double ms = 1000.0 / rate.decimal;
            // Periods of 9.0e18 ms or more saturate, so the cast never gets a value beyond the
            // int64 range; 0.5 gives 2000 ms.
            return ms >= 9.0e18 ? INT64_MAX : static_cast<int64_t>(ms);
        }
        case TypeCode::Time: {
            // Whole milliseconds, saturated: a rate of years still gives a (clamped) timer.
            if (rate.time.seconds < 0 || (rate.time.seconds == 0 && rate.time.nanoseconds <= 0))
                return 50;
            // Keeps seconds * 1000 plus at most 999 ms inside int64.
            if (rate.time.seconds > INT64_MAX / 1000 - 1) return INT64_MAX;
            // A time is a period already: 0:00:01.5 gives 1000 + 500 = 1500 ms.
            return rate.time.seconds * 1000 + rate.time.nanoseconds / 1000000;
        }
        default:
            return 0;
    }
}

// Resets the visit budget first, so each window's rate walk gets the full FACE_WALK_BUDGET.
int64_t window_rate(const Value& face) {
    walk_begin();
    return rate_tree(face, 0);
}

// Only none, unset and false are false; integer 0 and empty strings count as true.
bool view_truthy(const Value& value) {
    if (value.type == TypeCode::None || value.type == TypeCode::Unset) return false;
    if (value.type == TypeCode::Logic) return value.logic;
    return true;
}

void write_parent_links(const Value& child, const Value& parent, int depth) {
    // Pane entries that are not objects stop here, as do faces below PARENT_LINK_DEPTH or past the
    // budget, which build_controls restarts for each child.
    if (depth > PARENT_LINK_DEPTH || child.type != TypeCode::Object || !walk_visit()) return;
    face_set(child, "parent-face", parent);
    CellRange pane = block_cells(object_field(child, "pane"));
    for (int64_t i = 0; i < pane.count; ++i) write_parent_links(pane.cells[i], child, depth + 1);
}

// The first of the three places holding an object wins; a non-object in an earlier place is
// skipped, not returned.
Value focal_face_untraced() {
    Context* view = system_view_context();
    const Value* slot = view ? context_find(view, "focal-face") : nullptr;
    if (slot && slot->type == TypeCode::Object) return *slot;
    Value from_screen = object_field(screen_face(), "focal-face");
    if (from_screen.type == TypeCode::Object) return from_screen;
    const Value* global = context_find(root_context, "focal-face");
    return global && global->type == TypeCode::Object ? *global : make_none();
}

// The trace reports the type of the system/view slot, not of the face found, so it can show none
// while a face came from the screen face or the global word.
Value focal_face() {
    Value found = focal_face_untraced();
    if (view_debug_on()) {
        Context* view = system_view_context();
        const Value* slot = view ? context_find(view, "focal-face") : nullptr;
        Value style = object_field(found, "style");
        const char* style_text = found.type != TypeCode::Object ? "(nonobj)"
                                 : is_word_kind(style.type)     ? style.word.symbol->text
                                                                : "(noword)";
        view_trace("[focusdbg] focal type=%d style=%s\n",
                   static_cast<int>(slot ? slot->type : TypeCode::None), style_text);
    }
    return found;
}

void set_focal_face(const Value& face) {
    // When system/view is missing only the other two places are written; writing every place keeps
    // focal_face agreeing whichever one it reads first.
    if (Context* view = system_view_context()) context_set(view, "focal-face", face);
    face_set(screen_face(), "focal-face", face);
    context_set(root_context, "focal-face", face);
}

// With a window-system limit of 4000, a size of 10x5000 gives 20x4000; a size that is not a pair
// gives 400x300.
ClientSize window_face_size(const Value& face) {
    Value size = object_field(face, "size");
    if (size.type != TypeCode::Pair) return {400, 300};
    int64_t limit = window_system().max_window_side();
    return {std::clamp<int64_t>(size.pair.x, 20, limit), std::clamp<int64_t>(size.pair.y, 20, limit)};
}

// Defaults to 100x24 at 0,0. Each side is floored at 2, then capped by the client size, so 500x1
// in a 400x300 client becomes 400x2. The offset is not clamped, so a control can lie partly or
// fully outside the client area.
ControlRect child_control_rect(const Value& face, ClientSize client) {
    Value offset = object_field(face, "offset");
    Value size = object_field(face, "size");
    ControlRect rect{0, 0, 100, 24};
    if (offset.type == TypeCode::Pair) {
        rect.x = offset.pair.x;
        rect.y = offset.pair.y;
    }
    if (size.type == TypeCode::Pair) {
        rect.width = std::max<int64_t>(size.pair.x, 2);
        rect.height = std::max<int64_t>(size.pair.y, 2);
    }
    rect.width = std::min(rect.width, client.width);
    rect.height = std::min(rect.height, client.height);
    return rect;
}
