// The window host's natives over the registry, `show` and the event loop.
#include "view/view_host_natives.h"

#include <string>

#include "core/context.h"
#include "core/series.h"
#include "eval/error.h"
#include "load/mold.h"
#include "natives/args.h"
#include "view/view_events.h"
#include "view/view_show.h"
#include "view/view_trace.h"

namespace {

// Argument positions for unview: UNVIEW_ALL and UNVIEW_ONLY are checked with refinement_set, and
// UNVIEW_FACE is where the face argument is read with arg_at.
constexpr int UNVIEW_ALL = 0;
constexpr int UNVIEW_ONLY = 1;
constexpr int UNVIEW_FACE = 2;

// Gives trace output a pointer for any value, with null for non-objects, so the %p prints never
// read a context that is not there.
void* context_pointer(const Value& face) {
    return face.type == TypeCode::Object ? static_cast<void*>(face.context) : nullptr;
}

// Hides every registered window whose face matches and skips entries with no native window; the
// entries stay in the registry.
void hide_windows_of(const Value& face) {
    for (WindowEntry* entry : view_state.windows) {
        if (!same_face(entry->face, face) || !entry->window) continue;
        view_trace("[unview] hiding win %p\n", reinterpret_cast<void*>(uint64_t{entry->window}));
        window_system().hide_window(entry->window);
    }
}

// Removes only the first matching face from the screen face's pane, then hides its windows. When
// the pane is not a block, removal is skipped but the windows are still hidden.
void unview_face(const Value& face) {
    Value pane = object_field(screen_face(), "pane");
    if (pane.type == TypeCode::Block) {
        CellRange cells = block_cells(pane);
        view_trace("[unview] pane len=%d target=%p\n", static_cast<int>(cells.count),
                   context_pointer(face));
        for (int64_t i = 0; i < cells.count; ++i) {
            if (!same_face(cells.cells[i], face)) continue;
            series_remove(pane.series, pane.position + i, 1);
            view_trace("[unview] removed child %d\n", static_cast<int>(i));
            break;
        }
    }
    // The trace line is built only when debugging is on, and each piece is formatted into a
    // 64-byte buffer before being appended.
    if (view_debug_on()) {
        std::string line = "[unview] target=";
        char text[64];
        std::snprintf(text, sizeof text, "%p", context_pointer(face));
        line += text;
        for (WindowEntry* entry : view_state.windows) {
            std::snprintf(text, sizeof text, " win=%p/%p", context_pointer(entry->face),
                          reinterpret_cast<void*>(uint64_t{entry->window}));
            line += text;
        }
        view_trace("%s\n", line.c_str());
    }
    hide_windows_of(face);
}

// Clears the pane from its current position to the end. The loop walks a copy of the window list,
// so it is unaffected by changes made to view_state.windows while windows are destroyed.
void unview_all() {
    Value pane = object_field(screen_face(), "pane");
    if (pane.type == TypeCode::Block)
        series_remove(pane.series, pane.position, pane.series->length - pane.position);
    std::vector<WindowEntry*, gc_allocator<WindowEntry*>> entries = view_state.windows;
    for (WindowEntry* entry : entries) destroy_entry_window(*entry);
    // Clearing running makes do-events leave its loop after its next pump, and the registry is
    // pruned after the windows are gone.
    view_state.running = false;
    registry_prune();
}

// Removes the last face in the pane only when the pane holds at least two, so the first face is
// never removed here. For example, with three faces the one at index 2 is removed and its windows
// are hidden.
void unview_last() {
    Value pane = object_field(screen_face(), "pane");
    CellRange cells = block_cells(pane);
    if (cells.count <= 1) return;
    Value last = cells.cells[cells.count - 1];
    series_remove(pane.series, pane.position + cells.count - 1, 1);
    if (last.type == TypeCode::Object) hide_windows_of(last);
}

}  // namespace

// Makes sure system/view exists and has screen-gob, screen-size and screen-offset. Each field is
// added only when missing, so values already set are kept. Nothing happens when system is not an
// object.
void native_init_view_system(Value& result, Value*, int) {
    result = make_none();
    Value* system = context_find(root_context, "system");
    if (!system || system->type != TypeCode::Object) return;
    Value* view = context_find(system->context, "view");
    if (!view || view->type != TypeCode::Object) {
        Value made = make_object(context_new_child(root_context));
        context_set(system->context, "view", made);
        // Looks the field up again after context_set so that view points at the value stored in
        // the context.
        view = context_find(system->context, "view");
    }
    Context* fields = view->context;
    if (!context_find(fields, "screen-gob")) context_append(fields, "screen-gob", make_none());
    if (!context_find(fields, "screen-size"))
        context_append(fields, "screen-size", make_pair(1024, 768));
    if (!context_find(fields, "screen-offset"))
        context_append(fields, "screen-offset", make_pair(0, 0));
}

// Returns the face it was given.
void native_show(Value& result, Value* args, int count) {
    result = arg_at(args, count, 0);
    show_face(result);
}

void native_unview(Value& result, Value* args, int count) {
    result = make_none();
    if (view_debug_on()) {
        std::string line = "[unview] n=" + std::to_string(count);
        for (int i = 0; i < count; ++i)
            line += " arg" + std::to_string(i) + "=" + std::to_string(static_cast<int>(args[i].type));
        view_trace("%s\n", line.c_str());
    }
    view_host_install();
    // Precedence: a face argument wins, then /all; without either, the last pane face is removed
    // unless /only is set. With /only and no face, nothing happens.
    const Value& face = arg_at(args, count, UNVIEW_FACE);
    if (face.type == TypeCode::Object) {
        unview_face(face);
    } else if (refinement_set(args, count, UNVIEW_ALL)) {
        unview_all();
    } else if (!refinement_set(args, count, UNVIEW_ONLY)) {
        unview_last();
    }
}

void native_get_face(Value& result, Value* args, int count) {
    const Value& face = arg_at(args, count, 0);
    // Returns the face's text field, or none when the argument is not an object or has no text.
    const Value* text = face.type == TypeCode::Object ? context_find(face.context, "text") : nullptr;
    result = text ? *text : make_none();
}

void native_set_face(Value& result, Value* args, int count) {
    const Value& face = arg_at(args, count, 0);
    // Returns the value that was stored, not the face.
    result = arg_at(args, count, 1);
    face_set(face, "text", result);
}

void native_do_events(Value& result, Value*, int) {
    result = make_none();
    view_host_install();
    WindowSystem& system = window_system();
    view_state.running = true;
    // Running is checked after each pump, so a handler that unviews everything ends the loop
    // before the next wait. A pending interrupt is raised between pumps, and the loop also ends
    // when the wait reports failure.
    for (;;) {
        system.pump();
        if (!view_state.running) break;
        if (interrupt_pending) interrupt_raise();
        if (!system.wait_for_events(-1)) break;
    }
}

void native_alert(Value& result, Value* args, int count) {
    result = make_none();
    std::string text = form_to_text(arg_at(args, count, 0));
    view_host_install();
    // The modal depth is raised for the message box and lowered on both return and exception, so
    // the count stays balanced.
    ++view_state.modal_depth;
    try {
        window_system().message_box("Daxel/View", text);
    } catch (...) {
        --view_state.modal_depth;
        throw;
    }
    --view_state.modal_depth;
}

void view_record_screen_size() {
    ClientSize screen = window_system().screen_size();
    // Each axis below its minimum is replaced on its own: a reported 0x900 becomes 1024x900.
    if (screen.width < 320) screen.width = 1024;
    if (screen.height < 240) screen.height = 768;
    face_set(screen_face(), "size", make_pair(screen.width, screen.height));
}

void view_record_assumed_screen_size() {
    face_set(screen_face(), "size", make_pair(1024, 768));
}
