// `show` and `unview` over the registry: windows created, resized, retitled and destroyed,
// and each window's direct children turned into native controls or canvases.
#include "view/view_show.h"

#include <algorithm>

#include "core/series.h"
#include "core/symbol.h"
#include "view/face_text.h"
#include "view/view_events.h"
#include "view/view_trace.h"

namespace {

// Used only to print handles with %p in trace lines.
void* handle_pointer(uint64_t handle) { return reinterpret_cast<void*>(handle); }

void set_check_from_face(ControlEntry& child) {
    // A check is set when either data or state is truthy.
    bool checked = view_truthy(object_field(child.face, "data")) ||
                   view_truthy(object_field(child.face, "state"));
    window_system().set_control_checked(child.control, checked);
}

// Makes the native control of a child (or keeps the one it had when face and kind agree).
ControlEntry* control_for_child(WindowEntry& entry, const Value& face, ClientSize client,
                                std::vector<ControlEntry*, gc_allocator<ControlEntry*>>& old) {
    WindowSystem& system = window_system();
    ControlKind kind = classify_control(face);
    ControlRect rect = child_control_rect(face, client);
    // Reused only when the kind, the face identity and a live handle all match; a face whose style
    // now gives another kind gets a new control, and the old one stays in old for build_controls
    // to destroy.
    auto kept = std::find_if(old.begin(), old.end(), [&](const ControlEntry* candidate) {
        return candidate->kind == kind && same_face(candidate->face, face) && candidate->control;
    });
    if (kept != old.end()) {
        ControlEntry* child = *kept;
        // Taking it out of old keeps it from being destroyed, and a face listed twice in a pane
        // gets this control once and a new one the second time.
        old.erase(kept);
        system.move_control(child->control, rect.x, rect.y, rect.width, rect.height);
        if (control_kind_is_native(kind)) {
            std::string text = face_text(face);
            // The text is written only when it differs from what the control already holds.
            if (system.control_text(child->control) != text)
                system.set_control_text(child->control, text);
        }
        if (control_kind_is_checkable(kind)) set_check_from_face(*child);
        view_invalidate_control(child->control);
        return child;
    }
    // Built in collected memory with handle 0; if creation fails, the entry is still kept with 0,
    // and show_child later retries by rebuilding the window's controls.
    auto* child = new (gc_allocator<ControlEntry>().allocate(1)) ControlEntry{kind, face, 0};
    // Canvases get an empty caption; only native kinds show the face's text.
    std::string caption = control_kind_is_native(kind) ? face_text(face) : std::string();
    child->control = system.create_control(entry.window, kind, rect.x, rect.y, rect.width,
                                           rect.height, caption);
    if (child->control && control_kind_is_native(kind)) system.set_control_font(child->control, face);
    if (child->control && control_kind_is_checkable(kind)) set_check_from_face(*child);
    return child;
}

// Shows one window face: its entry, its native window at the face's size, its controls and
// its timer.
void show_window(const Value& face) {
    WindowSystem& system = window_system();
    ClientSize size = window_face_size(face);
    WindowEntry* entry = find_window_entry_by_face(face);
    if (!entry) {
        // New entries go to the front, keeping the registry newest first.
        entry = new (gc_allocator<WindowEntry>().allocate(1)) WindowEntry{face, 0, {}, false};
        view_state.windows.insert(view_state.windows.begin(), entry);
    }
    std::string title = window_title(face);
    // A handle can outlive its native window, so the window system is asked as well and the window
    // is remade when it is gone.
    if (!entry->window || !system.window_exists(entry->window)) {
        Value offset = object_field(face, "offset");
        // Without an offset pair the window is placed at 60,60.
        int64_t x = offset.type == TypeCode::Pair ? offset.pair.x : 60;
        int64_t y = offset.type == TypeCode::Pair ? offset.pair.y : 60;
        // The old control entries belong to the vanished window; clearing them stops
        // control_for_child from reusing their handles.
        entry->controls.clear();
        entry->window = system.create_window(title, x, y, size.width, size.height);
        if (entry->window) {
            // The event loop is armed only when a window was really made.
            view_state.running = true;
            system.activate_window(entry->window);
        }
    } else {
        // A window hidden by unview comes back when its face is shown in the pane again.
        system.unhide_window(entry->window);
    }
    view_trace("[view] Show_One_Window text=%s size=%dx%d hwnd=%p\n",
               object_field(face, "text").type == TypeCode::None ? "(none)"
                                                                 : face_text(face).c_str(),
               static_cast<int>(size.width), static_cast<int>(size.height),
               handle_pointer(entry->window));
    // When creation failed the entry stays in the registry with window 0, with no controls and no
    // timer.
    if (!entry->window) return;
    ClientSize client = system.client_size(entry->window);
    if (client.width != size.width || client.height != size.height)
        system.set_client_size(entry->window, size.width, size.height);
    build_controls(*entry);
    int64_t rate = window_rate(face);
    view_trace("[rate] ms=%d\n", static_cast<int>(std::min<int64_t>(rate, INT32_MAX)));
    // The period is held to 10..60000 ms: a rate of 1000 (1 ms) runs every 10 ms, and a rate of
    // one hour every minute.
    if (rate != 0)
        system.start_timer(entry->window, std::clamp<int64_t>(rate, 10, 60000));
    else
        system.stop_timer(entry->window);
}

// Shows a child face: refreshes its control, or rebuilds the controls of a window that
// lost it.
void show_child(const Value& face) {
    view_trace("[show] child face\n");
    ControlLookup found = find_control_by_face(face);
    Value focal = focal_face();
    bool is_focal = same_face(face, focal);
    if (view_debug_on()) {
        Value style = object_field(focal, "style");
        view_trace("[show] entry=%p owner=%p hwnd=%p kind=%d focal-style=%s match=%d\n",
                   static_cast<void*>(found.control), static_cast<void*>(found.window),
                   handle_pointer(found.control ? found.control->control : 0),
                   found.control ? static_cast<int>(found.control->kind) : -1,
                   is_word_kind(style.type) ? style.word.symbol->text : "?", is_focal ? 1 : 0);
    }
    // Only faces that hold a control of a shown window are refreshed; any other face is ignored
    // here.
    if (!found.control) return;
    WindowSystem& system = window_system();
    ControlEntry& child = *found.control;
    // Handle 0 means creation failed before; rebuilding the whole window retries it, but only
    // while that window exists.
    if (!child.control) {
        if (found.window->window) build_controls(*found.window);
        return;
    }
    // Unlike control_for_child, the text is written here even when it is unchanged.
    if (control_kind_is_native(child.kind)) system.set_control_text(child.control, face_text(face));
    if (control_kind_is_checkable(child.kind)) set_check_from_face(child);
    view_invalidate_control(child.control);
    // The control gets keyboard focus only when its face is the focal face and its kind is an edit
    // kind; in every other case the face goes to release_edit_focus_to_canvas.
    if (is_focal && control_kind_is_edit(child.kind)) {
        system.bring_forward(found.window->window);
        system.focus_control(child.control);
        view_trace("[focus] hwnd=%p top=%p focus=%p active=%p\n", handle_pointer(child.control),
                   handle_pointer(found.window->window),
                   handle_pointer(system.focused_control()),
                   handle_pointer(found.window->window));
    } else {
        release_edit_focus_to_canvas(*found.window, face);
    }
}

void show_screen_face(const Value& screen) {
    // Windows whose faces left the pane are destroyed before the faces still there are shown.
    close_stale_windows();
    CellRange pane = block_cells(object_field(screen, "pane"));
    // Showing a window may run handlers that edit the pane: walk a copy of its cells.
    std::vector<Value, gc_allocator<Value>> faces(pane.cells, pane.cells + pane.count);
    for (const Value& face : faces)
        if (face.type == TypeCode::Object) show_window(face);
}

void show_value(const Value& value, int depth) {
    if (value.type == TypeCode::Block) {
        // Nesting past 64 levels is dropped, so a block that holds itself ends instead of
        // recursing without end; each level walks a copy of its cells.
        if (depth > 64) return;
        CellRange cells = block_cells(value);
        std::vector<Value, gc_allocator<Value>> items(cells.cells, cells.cells + cells.count);
        for (const Value& item : items) show_value(item, depth + 1);
        return;
    }
    if (value.type != TypeCode::Object) return;
    Value screen = screen_face();
    // The screen face is tested first, then a window face of its pane; anything else is a child.
    if (same_face(value, screen)) {
        show_screen_face(screen);
    } else if (face_in_screen_pane(value)) {
        show_window(value);
    } else {
        show_child(value);
    }
}

}  // namespace

std::string window_title(const Value& face) {
    std::string text = face_text(face);
    // An empty text gives the bare name; otherwise the title is the name and the text, cut to 511
    // bytes.
    if (text.empty()) return "Daxel";
    std::string title = "Daxel - " + text;
    if (title.size() > 511) title.resize(511);
    return title;
}

void show_face(const Value& value) {
    view_host_install();
    show_value(value, 0);
}

void build_controls(WindowEntry& entry) {
    WindowSystem& system = window_system();
    if (entry.window) system.set_window_title(entry.window, window_title(entry.face));
    // What the user typed and checked goes back to the faces before anything is rebuilt,
    // and the control that had the focus keeps it when its face is still there.
    sync_controls_to_faces(entry);
    // The focused control is mapped back to its face before any control is destroyed, so the focus
    // can follow the face to a rebuilt control.
    ControlHandle focused = system.focused_control();
    Value focused_face = make_none();
    for (ControlEntry* child : entry.controls)
        if (child->control && child->control == focused) focused_face = child->face;

    // Moved out so control_for_child can take kept controls from old; whatever is left there
    // afterwards is destroyed.
    auto old = std::move(entry.controls);
    entry.controls = {};
    ClientSize client = window_face_size(entry.face);
    if (entry.window) {
        ClientSize actual = system.client_size(entry.window);
        // The face size is a fallback; the window's real client size replaces each side only above
        // 10, so a window that reports 0x0 keeps the face's size.
        if (actual.width > 10) client.width = actual.width;
        if (actual.height > 10) client.height = actual.height;
    }
    CellRange pane = block_cells(object_field(entry.face, "pane"));
    std::vector<Value, gc_allocator<Value>> children(pane.cells, pane.cells + pane.count);
    for (const Value& child : children) {
        if (child.type != TypeCode::Object) continue;
        // Each child's parent-link walk gets a full budget of its own.
        walk_begin();
        write_parent_links(child, entry.face, 0);
        // Parent links are written even when there is no window to put controls in.
        if (!entry.window) continue;
        entry.controls.push_back(control_for_child(entry, child, client, old));
    }
    for (ControlEntry* gone : old)
        if (gone->control) system.destroy_control(gone->control);
    for (ControlEntry* child : entry.controls)
        if (child->control && same_face(child->face, focused_face) &&
            system.focused_control() != child->control)
            system.focus_control(child->control);
    view_invalidate_window(entry.window);
}

void destroy_entry_window(WindowEntry& entry) {
    WindowHandle window = entry.window;
    if (!window) return;
    // Zeroing the handle before the destroy means events reported during it no longer find this
    // entry by its window handle.
    entry.window = 0;
    entry.controls.clear();
    window_system().destroy_window(window);
}

void close_stale_windows() {
    // Destroying a window reports back through the event sink; take the list first.
    std::vector<WindowEntry*, gc_allocator<WindowEntry*>> entries = view_state.windows;
    for (WindowEntry* entry : entries) {
        if (entry->window && !face_in_screen_pane(entry->face)) {
            view_trace_stderr("[view] destroy stale window\n");
            destroy_entry_window(*entry);
        }
    }
    // The running flag is cleared here once no entry has a window, and entries that left the pane
    // are then pruned.
    if (!any_window_open()) view_state.running = false;
    registry_prune();
}
