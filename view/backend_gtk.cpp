// The GTK window system. Each window is a GtkWindow holding one GtkLayout, which clips
// everything in it to the client area and paints the window face's background; the
// controls sit in the layout at their faces' offsets. Canvases (and owner-drawn buttons)
// are widgets whose pixels come from View's own painter: they are painted into an RGBA
// buffer when marked, and cairo only copies that buffer to the screen, so a canvas shows
// the same pixels as in the headless system. Fields, areas, checks and radios are GTK's
// own controls, each inside a clipping layout of exactly its face's size.
#include <algorithm>
#include <cstdio>
#include <ctime>
#include <map>
#include <unordered_map>
#include <vector>

#include "view/face_paint.h"
#include "view/gtk_file_chooser.h"
#include "view/gtk_support.h"
#include "view/view_trace.h"

namespace {

// The largest client side a window takes, as in the headless system (a canvas buffer of
// 4096 x 4096 is 64 MB).
constexpr int64_t GTK_MAX_SIDE = 4096;
// GtkEntry holds at most 65535 characters: a field is given at most that many bytes
// (whole characters), which is never more characters.
constexpr size_t ENTRY_MAX_BYTES = 65535;
// Field and area texts handed back to View: at most this many bytes, whole characters.
constexpr size_t CONTROL_TEXT_LIMIT = 4095;
// A pump handles at most this many events before it returns, so that a flood of input
// or a timer that takes longer than its period cannot hold the interpreter in the pump.
constexpr int PUMP_EVENT_LIMIT = 256;

// Theme minimum sizes and padding would make controls larger than their faces.
constexpr const char* CONTROL_CSS =
    "button.daxel, entry.daxel, checkbutton.daxel, radiobutton.daxel, scrolledwindow.daxel,"
    " textview.daxel {"
    "  min-width: 0; min-height: 0; padding: 0; margin: 0; }"
    "button.daxel { border-width: 0; }"
    "entry.daxel { padding-left: 2px; padding-right: 2px; }"
    // The faces' default font, and check marks that fit a 12-pixel face.
    ".daxel { font-family: Arial; font-size: 12px; }"
    "checkbutton.daxel check, radiobutton.daxel radio {"
    "  min-width: 10px; min-height: 10px; margin: 0 3px 0 1px; }";

struct GtkViewControl {
    WindowHandle window;
    ControlKind kind;
    GtkWidget* outer;    // what sits in the window's layout (a clipping layout, or the body)
    GtkWidget* body;     // what is given the face's size (an area's scrolled window)
    GtkWidget* widget;   // the control itself: it has the text, the state and the focus
    int64_t x, y, width, height;
    bool dirty = true;   // a canvas whose buffer must be painted again
    cairo_surface_t* surface = nullptr;  // a canvas's painted pixels
};

struct GtkViewWindow {
    GtkWidget* window = nullptr;
    GtkWidget* layout = nullptr;
    int64_t width = 0, height = 0;      // the client size as View knows it
    std::vector<ControlHandle> controls;
    guint timer = 0;
    int64_t timer_period = 0;
    GtkWidget* radio_anchor = nullptr;  // the hidden radio every radio of the window joins
    cairo_surface_t* background = nullptr;
    bool background_dirty = true;
};

int64_t clamp_side(int64_t side) { return std::clamp<int64_t>(side, 1, GTK_MAX_SIDE); }
int64_t clamp_coordinate(int64_t c) {
    return std::clamp<int64_t>(c, -GTK_MAX_SIDE * 4, GTK_MAX_SIDE * 4);
}

std::string entry_text(const std::string& utf8) {
    return std::string(gtk_text_cut(utf8, ENTRY_MAX_BYTES));
}

int64_t monotonic_ms() {
    timespec now{};
    clock_gettime(CLOCK_MONOTONIC, &now);
    return static_cast<int64_t>(now.tv_sec) * 1000 + now.tv_nsec / 1000000;
}

gpointer handle_data(uint32_t handle) { return reinterpret_cast<gpointer>(static_cast<uintptr_t>(handle)); }
uint32_t data_handle(gpointer data) { return static_cast<uint32_t>(reinterpret_cast<uintptr_t>(data)); }

// Copies View's RGBA pixels (alpha 0 opaque) into a cairo RGB24 surface of the same size.
void copy_to_surface(const GtkLibrary& gtk, cairo_surface_t* surface,
                     const std::vector<uint8_t>& pixels, int64_t width, int64_t height) {
    gtk.cairo_surface_flush(surface);
    uint8_t* data = gtk.cairo_image_surface_get_data(surface);
    int stride = gtk.cairo_image_surface_get_stride(surface);
    for (int64_t row = 0; row < height; ++row) {
        auto* out = reinterpret_cast<uint32_t*>(data + row * stride);
        const uint8_t* in = pixels.data() + row * width * 4;
        for (int64_t column = 0; column < width; ++column, in += 4)
            out[column] = 0xFF000000u | uint32_t{in[0]} << 16 | uint32_t{in[1]} << 8 | in[2];
    }
    gtk.cairo_surface_mark_dirty(surface);
}

class GtkWindowSystem final : public WindowSystem {
public:
    explicit GtkWindowSystem(const GtkLibrary& gtk) : gtk_(gtk) {
        self_ = this;
        start_ = monotonic_ms();
        GtkCssProvider* provider = gtk_.gtk_css_provider_new();
        gtk_.gtk_css_provider_load_from_data(provider, CONTROL_CSS, -1, nullptr);
        gtk_.gtk_style_context_add_provider_for_screen(gtk_.gdk_screen_get_default(),
                                                       GTK_STYLE_PROVIDER(provider),
                                                       GTK_STYLE_PROVIDER_PRIORITY_APPLICATION);
        GtkSettings* settings = gtk_.gtk_settings_get_default();
        if (settings)
            gtk_.g_object_get(settings, "gtk-double-click-time", &double_click_ms_,
                              "gtk-double-click-distance", &double_click_distance_, nullptr);
    }

    void set_event_sink(WindowEvents* sink) override { sink_ = sink; }
    const char* name() const override { return "gtk"; }

    ClientSize screen_size() override {
        GdkDisplay* display = gtk_.gdk_display_get_default();
        GdkMonitor* monitor = display ? gtk_.gdk_display_get_primary_monitor(display) : nullptr;
        if (!monitor && display) monitor = gtk_.gdk_display_get_monitor(display, 0);
        if (!monitor) return {0, 0};
        GdkRectangle area{};
        gtk_.gdk_monitor_get_geometry(monitor, &area);
        return {area.width, area.height};
    }
    int64_t max_window_side() override { return GTK_MAX_SIDE; }

    WindowHandle create_window(std::string_view title, int64_t x, int64_t y, int64_t width,
                               int64_t height) override {
        WindowHandle handle = next_handle_++;
        GtkViewWindow& record = windows_[handle];
        record.width = clamp_side(width);
        record.height = clamp_side(height);
        record.window = gtk_.gtk_window_new(GTK_WINDOW_TOPLEVEL);
        record.layout = gtk_.gtk_layout_new(nullptr, nullptr);
        gtk_.gtk_container_add(GTK_CONTAINER(record.window), record.layout);
        set_window_title(handle, title);
        gtk_.gtk_window_move(GTK_WINDOW(record.window), static_cast<gint>(clamp_coordinate(x)),
                             static_cast<gint>(clamp_coordinate(y)));
        gtk_.gtk_window_set_default_size(GTK_WINDOW(record.window), static_cast<gint>(record.width),
                                         static_cast<gint>(record.height));
        gtk_.gtk_widget_add_events(record.window, GDK_KEY_PRESS_MASK);
        connect(record.window, "delete-event", G_CALLBACK(on_delete), handle);
        connect(record.window, "destroy", G_CALLBACK(on_window_destroy), handle);
        connect(record.window, "key-press-event", G_CALLBACK(on_key_press), handle);
        connect(record.window, "set-focus", G_CALLBACK(on_set_focus), handle);
        connect(record.layout, "draw", G_CALLBACK(on_draw_background), handle);
        connect(record.layout, "size-allocate", G_CALLBACK(on_layout_allocate), handle);
        gtk_.gtk_widget_show_all(record.window);
        gtk_.gtk_window_present(GTK_WINDOW(record.window));
        return handle;
    }

    void destroy_window(WindowHandle handle) override {
        GtkViewWindow* record = find_window(handle);
        if (!record) return;
        // The destroy signal forgets the window and tells View.
        gtk_.gtk_widget_destroy(record->window);
    }

    bool window_exists(WindowHandle handle) override { return windows_.count(handle) != 0; }

    void set_window_title(WindowHandle handle, std::string_view title) override {
        if (GtkViewWindow* record = find_window(handle)) {
            // View cuts long titles at 511 bytes, maybe inside a character.
            std::string text = gtk_text_from_bytes(gtk_text_without_split_end(title, 511));
            gtk_.gtk_window_set_title(GTK_WINDOW(record->window), text.c_str());
        }
    }

    ClientSize client_size(WindowHandle handle) override {
        GtkViewWindow* record = find_window(handle);
        return record ? ClientSize{record->width, record->height} : ClientSize{0, 0};
    }

    void set_client_size(WindowHandle handle, int64_t width, int64_t height) override {
        GtkViewWindow* record = find_window(handle);
        if (!record) return;
        record->width = clamp_side(width);
        record->height = clamp_side(height);
        gtk_.gtk_window_resize(GTK_WINDOW(record->window), static_cast<gint>(record->width),
                               static_cast<gint>(record->height));
        invalidate_window(handle);
    }

    void hide_window(WindowHandle handle) override {
        if (GtkViewWindow* record = find_window(handle)) gtk_.gtk_widget_hide(record->window);
    }

    void unhide_window(WindowHandle handle) override {
        GtkViewWindow* record = find_window(handle);
        if (record && !gtk_.gtk_widget_get_visible(record->window))
            gtk_.gtk_widget_show(record->window);
    }

    void activate_window(WindowHandle handle) override {
        if (GtkViewWindow* record = find_window(handle)) {
            gtk_.gtk_window_present(GTK_WINDOW(record->window));
            view_trace_activate(handle, handle, handle);
        }
    }

    // The focal face's window: raised the same way, but it is no new window's activation,
    // so no trace line (as on the headless system).
    void bring_forward(WindowHandle handle) override {
        if (GtkViewWindow* record = find_window(handle))
            gtk_.gtk_window_present(GTK_WINDOW(record->window));
    }

    void invalidate_window(WindowHandle handle) override {
        GtkViewWindow* record = find_window(handle);
        if (!record) return;
        record->background_dirty = true;
        gtk_.gtk_widget_queue_draw(record->layout);
        for (ControlHandle control : record->controls) invalidate_control(control);
    }

    ControlHandle create_control(WindowHandle handle, ControlKind kind, int64_t x, int64_t y,
                                 int64_t width, int64_t height,
                                 std::string_view caption) override {
        GtkViewWindow* record = find_window(handle);
        if (!record) return 0;
        ControlHandle control = next_handle_++;
        GtkWidget* widget = make_widget(*record, kind, caption, control);
        GtkWidget* body = widget;
        if (kind == ControlKind::Area) {
            body = gtk_.gtk_scrolled_window_new(nullptr, nullptr);
            gtk_.gtk_scrolled_window_set_policy(GTK_SCROLLED_WINDOW(body), GTK_POLICY_NEVER,
                                                GTK_POLICY_ALWAYS);
            mark_style(body);
            gtk_.gtk_container_add(GTK_CONTAINER(body), widget);
        }
        GtkWidget* outer = body;
        if (control_kind_is_native(kind) && kind != ControlKind::Button) {
            // A clipping layout of the face's size: whatever the theme asks for, the
            // control shows no more than its face.
            outer = gtk_.gtk_layout_new(nullptr, nullptr);
            gtk_.gtk_layout_put(GTK_LAYOUT(outer), body, 0, 0);
        }
        controls_[control] = GtkViewControl{handle, kind, outer, body, widget, 0, 0, 1, 1};
        widget_controls_[widget] = control;
        record->controls.push_back(control);
        gtk_.gtk_layout_put(GTK_LAYOUT(record->layout), outer, 0, 0);
        move_control(control, x, y, width, height);
        gtk_.gtk_widget_show_all(outer);
        return control;
    }

    // A style rule for the one widget that shows the text (a check's or radio's label);
    // buttons are painted by View with the face's font already. The face's font name is
    // written as a CSS string, so no name can end the rule.
    // A control's font is at most this tall: GTK sizes the widget for its text before View
    // clips it, and a face may name any size.
    static constexpr int64_t MAX_CONTROL_FONT = 1024;

    void set_control_font(ControlHandle handle, const Value& face) override {
        GtkViewControl* control = find_control(handle);
        if (!control || control->kind == ControlKind::Button) return;
        FaceFontSpec spec = face_font_spec(face);
        if (spec.name == "Arial" && spec.height == 12 && !spec.bold && !spec.italic &&
            !spec.underline)
            return;  // the rule every control has
        GtkWidget* target = control->widget;
        if (control->kind == ControlKind::Check || control->kind == ControlKind::Radio)
            target = gtk_.gtk_bin_get_child(GTK_BIN(control->widget));
        if (!target) return;
        std::string family;
        for (char c : gtk_text_from_bytes(spec.name)) {
            if (c == '"' || c == '\\') family += '\\';
            if (static_cast<unsigned char>(c) >= 0x20) family += c;
        }
        std::string rule = "* { font-family: \"" + family + "\"; font-size: " +
                           std::to_string(std::min<int64_t>(spec.height, MAX_CONTROL_FONT)) +
                           "px; font-weight: " +
                           (spec.bold ? "bold" : "normal") + "; font-style: " +
                           (spec.italic ? "italic" : "normal") + "; text-decoration-line: " +
                           (spec.underline ? "underline" : "none") + "; }";
        GtkCssProvider* provider = gtk_.gtk_css_provider_new();
        gtk_.gtk_css_provider_load_from_data(provider, rule.c_str(), -1, nullptr);
        gtk_.gtk_style_context_add_provider(gtk_.gtk_widget_get_style_context(target),
                                            GTK_STYLE_PROVIDER(provider),
                                            GTK_STYLE_PROVIDER_PRIORITY_APPLICATION + 1);
        gtk_.g_object_unref(provider);
    }

    void destroy_control(ControlHandle handle) override {
        auto found = controls_.find(handle);
        if (found == controls_.end()) return;
        GtkViewControl control = found->second;
        controls_.erase(found);
        widget_controls_.erase(control.widget);
        if (GtkViewWindow* record = find_window(control.window)) {
            auto& list = record->controls;
            list.erase(std::remove(list.begin(), list.end(), handle), list.end());
        }
        if (armed_canvas_ == handle) armed_canvas_ = 0;
        if (control.surface) gtk_.cairo_surface_destroy(control.surface);
        gtk_.gtk_widget_destroy(control.outer);
    }

    void move_control(ControlHandle handle, int64_t x, int64_t y, int64_t width,
                      int64_t height) override {
        GtkViewControl* control = find_control(handle);
        GtkViewWindow* record = control ? find_window(control->window) : nullptr;
        if (!record) return;
        int64_t new_width = clamp_side(width), new_height = clamp_side(height);
        if (new_width != control->width || new_height != control->height) {
            control->width = new_width;
            control->height = new_height;
            gtk_.gtk_widget_set_size_request(control->body, static_cast<gint>(new_width),
                                             static_cast<gint>(new_height));
            if (control->outer != control->widget)
                gtk_.gtk_widget_set_size_request(control->outer, static_cast<gint>(new_width),
                                                 static_cast<gint>(new_height));
            control->dirty = true;
        }
        int64_t new_x = clamp_coordinate(x), new_y = clamp_coordinate(y);
        if (new_x != control->x || new_y != control->y) {
            control->x = new_x;
            control->y = new_y;
            gtk_.gtk_layout_move(GTK_LAYOUT(record->layout), control->outer,
                                 static_cast<gint>(new_x), static_cast<gint>(new_y));
        }
    }

    void set_control_text(ControlHandle handle, std::string_view text) override {
        GtkViewControl* control = find_control(handle);
        if (!control) return;
        std::string utf8 = gtk_text_from_bytes(text);
        // Setting a control's text moves its caret: only a different text is set.
        if (control_kind_is_native(control->kind) && control->kind != ControlKind::Button &&
            control_text(handle) == utf8)
            return;
        switch (control->kind) {
            case ControlKind::Field:
                gtk_.gtk_entry_set_text(GTK_ENTRY(control->widget), entry_text(utf8).c_str());
                break;
            case ControlKind::Area:
                gtk_.gtk_text_buffer_set_text(
                    gtk_.gtk_text_view_get_buffer(GTK_TEXT_VIEW(control->widget)), utf8.data(),
                    static_cast<gint>(std::min<size_t>(utf8.size(), INT32_MAX)));
                break;
            case ControlKind::Check:
            case ControlKind::Radio:
                gtk_.gtk_button_set_label(GTK_BUTTON(control->widget), utf8.c_str());
                break;
            default:
                // Buttons and canvases show their face's text through the painter.
                control->dirty = true;
                gtk_.gtk_widget_queue_draw(control->widget);
                break;
        }
    }

    std::string control_text(ControlHandle handle) override {
        GtkViewControl* control = find_control(handle);
        if (!control) return {};
        switch (control->kind) {
            case ControlKind::Field:
                return std::string(gtk_text_cut(gtk_.gtk_entry_get_text(GTK_ENTRY(control->widget)),
                                                CONTROL_TEXT_LIMIT));
            case ControlKind::Area: {
                GtkTextBuffer* buffer = gtk_.gtk_text_view_get_buffer(GTK_TEXT_VIEW(control->widget));
                GtkTextIter start, end;
                gtk_.gtk_text_buffer_get_bounds(buffer, &start, &end);
                gchar* text = gtk_.gtk_text_buffer_get_text(buffer, &start, &end, FALSE);
                std::string result(gtk_text_cut(text, CONTROL_TEXT_LIMIT));
                gtk_.g_free(text);
                return result;
            }
            case ControlKind::Check:
            case ControlKind::Radio: {
                const gchar* label = gtk_.gtk_button_get_label(GTK_BUTTON(control->widget));
                return label ? std::string(label) : std::string();
            }
            default:
                return {};
        }
    }

    void set_control_checked(ControlHandle handle, bool checked) override {
        GtkViewControl* control = find_control(handle);
        if (!control || !control_kind_is_checkable(control->kind)) return;
        // Setting the state emits "clicked", which must not reach View as a user's click.
        ++setting_state_;
        if (checked || control->kind == ControlKind::Check) {
            gtk_.gtk_toggle_button_set_active(GTK_TOGGLE_BUTTON(control->widget), checked);
        } else if (gtk_.gtk_toggle_button_get_active(GTK_TOGGLE_BUTTON(control->widget))) {
            // A GTK radio group always has one member on: the hidden one takes it.
            if (GtkViewWindow* record = find_window(control->window))
                gtk_.gtk_toggle_button_set_active(GTK_TOGGLE_BUTTON(record->radio_anchor), TRUE);
        }
        --setting_state_;
    }

    bool control_checked(ControlHandle handle) override {
        GtkViewControl* control = find_control(handle);
        return control && control_kind_is_checkable(control->kind) &&
               gtk_.gtk_toggle_button_get_active(GTK_TOGGLE_BUTTON(control->widget));
    }

    void invalidate_control(ControlHandle handle) override {
        GtkViewControl* control = find_control(handle);
        if (!control) return;
        if (control->kind == ControlKind::Button || !control_kind_is_native(control->kind)) {
            control->dirty = true;
            schedule_paint();
        }
        gtk_.gtk_widget_queue_draw(control->widget);
    }

    ControlHandle focused_control() override {
        // The focus widget of the window that has the keyboard, else of the window that
        // last had it.
        WindowHandle window = 0;
        for (auto& [handle, record] : windows_)
            if (gtk_.gtk_window_is_active(GTK_WINDOW(record.window))) window = handle;
        if (!window) window = last_active_window_;
        GtkViewWindow* record = find_window(window);
        if (!record) return 0;
        GtkWidget* focus = gtk_.gtk_window_get_focus(GTK_WINDOW(record->window));
        auto found = widget_controls_.find(focus);
        return found == widget_controls_.end() ? 0 : found->second;
    }

    void focus_control(ControlHandle handle) override {
        if (handle == 0) {
            // The control that has the focus gives it up; its window keeps the keyboard.
            GtkViewControl* focused = find_control(focused_control());
            if (GtkViewWindow* record = focused ? find_window(focused->window) : nullptr)
                gtk_.gtk_window_set_focus(GTK_WINDOW(record->window), nullptr);
            return;
        }
        GtkViewControl* control = find_control(handle);
        if (!control) return;
        last_active_window_ = control->window;
        gtk_.gtk_widget_grab_focus(control->widget);
    }

    void start_timer(WindowHandle handle, int64_t period_ms) override {
        GtkViewWindow* record = find_window(handle);
        if (!record || period_ms <= 0) return;
        if (record->timer && record->timer_period == period_ms) return;
        if (record->timer) gtk_.g_source_remove(record->timer);
        record->timer_period = period_ms;
        record->timer = gtk_.g_timeout_add(static_cast<guint>(period_ms), on_timer_tick,
                                           handle_data(handle));
    }

    void stop_timer(WindowHandle handle) override {
        GtkViewWindow* record = find_window(handle);
        if (!record || !record->timer) return;
        gtk_.g_source_remove(record->timer);
        record->timer = 0;
        record->timer_period = 0;
    }

    int64_t now_ms() override { return monotonic_ms() - start_; }
    bool clock_is_virtual() const override { return false; }

    void pump() override {
        paint_marked();
        for (int handled = 0; handled < PUMP_EVENT_LIMIT; ++handled)
            if (!gtk_.g_main_context_iteration(nullptr, FALSE)) break;
        paint_marked();
    }

    bool wait_for_events(int64_t timeout_ms) override {
        paint_marked();
        if (timeout_ms < 0 && windows_.empty()) return false;
        guint wake = 0;
        if (timeout_ms >= 0)
            wake = gtk_.g_timeout_add(static_cast<guint>(std::min<int64_t>(timeout_ms, INT32_MAX)),
                                      on_wake, &wake);
        gtk_.g_main_context_iteration(nullptr, TRUE);
        if (wake) gtk_.g_source_remove(wake);
        return true;
    }

    void sleep_ms(int64_t ms) override {
        if (ms <= 0) return;
        timespec left{static_cast<time_t>(ms / 1000), static_cast<long>(ms % 1000) * 1000000L};
        nanosleep(&left, &left);
    }

    int text_line_height(const Value& face) override { return gtk_face_line_height(gtk_, face); }

    void draw_text_line(RasterTarget& target, int64_t x, int64_t y, std::string_view text,
                        const Value& face, RasterColour colour) override {
        gtk_draw_face_text(gtk_, target, x, y, text, face, colour);
    }

    void message_box(std::string_view caption, std::string_view text) override {
        GtkWindow* owner = nullptr;
        for (auto& [handle, record] : windows_)
            if (gtk_.gtk_window_is_active(GTK_WINDOW(record.window))) owner = GTK_WINDOW(record.window);
        std::string message = gtk_text_from_bytes(text);
        GtkWidget* dialog = gtk_.gtk_message_dialog_new(
            owner, static_cast<GtkDialogFlags>(GTK_DIALOG_MODAL | GTK_DIALOG_DESTROY_WITH_PARENT),
            GTK_MESSAGE_INFO, GTK_BUTTONS_OK, "%s", message.c_str());
        // The information icon beside the message (GTK shows none unless given one).
        GtkWidget* icon = gtk_.gtk_image_new_from_icon_name("dialog-information", GTK_ICON_SIZE_DIALOG);
        GtkWidget* row = gtk_.gtk_widget_get_parent(
            gtk_.gtk_message_dialog_get_message_area(GTK_MESSAGE_DIALOG(dialog)));
        if (row) {
            gtk_.gtk_box_pack_start(GTK_BOX(row), icon, FALSE, FALSE, 0);
            gtk_.gtk_box_reorder_child(GTK_BOX(row), icon, 0);
            gtk_.gtk_widget_show(icon);
        }
        std::string title = gtk_text_from_bytes(caption);
        gtk_.gtk_window_set_title(GTK_WINDOW(dialog), title.c_str());
        gtk_.gtk_dialog_run(GTK_DIALOG(dialog));
        gtk_.gtk_widget_destroy(dialog);
    }

    bool request_files(const FileRequest& request, std::vector<std::string>& chosen) override {
        return gtk_request_files(request, chosen);
    }

private:
    GtkViewWindow* find_window(WindowHandle handle) {
        auto found = windows_.find(handle);
        return found == windows_.end() ? nullptr : &found->second;
    }
    GtkViewControl* find_control(ControlHandle handle) {
        auto found = controls_.find(handle);
        return found == controls_.end() ? nullptr : &found->second;
    }

    void connect(GtkWidget* widget, const char* signal, GCallback callback, uint32_t handle) {
        gtk_.g_signal_connect_data(widget, signal, callback, handle_data(handle), nullptr,
                                   static_cast<GConnectFlags>(0));
    }

    void mark_style(GtkWidget* widget) {
        gtk_.gtk_style_context_add_class(gtk_.gtk_widget_get_style_context(widget), "daxel");
    }

    GtkWidget* make_widget(GtkViewWindow& record, ControlKind kind, std::string_view caption,
                           ControlHandle handle) {
        std::string text = gtk_text_from_bytes(caption);
        GtkWidget* widget = nullptr;
        switch (kind) {
            case ControlKind::Button:
                // Owner-drawn: the painter draws the whole button, GTK only reports clicks.
                widget = gtk_.gtk_button_new();
                connect(widget, "draw", G_CALLBACK(on_draw_button), handle);
                connect(widget, "clicked", G_CALLBACK(on_clicked), handle);
                break;
            case ControlKind::Field:
                widget = gtk_.gtk_entry_new();
                gtk_.gtk_entry_set_width_chars(GTK_ENTRY(widget), 0);
                break;
            case ControlKind::Area: {
                widget = gtk_.gtk_text_view_new();
                gtk_.gtk_text_view_set_wrap_mode(GTK_TEXT_VIEW(widget), GTK_WRAP_WORD_CHAR);
                break;
            }
            case ControlKind::Check:
                widget = gtk_.gtk_check_button_new_with_label(text.c_str());
                connect(widget, "clicked", G_CALLBACK(on_clicked), handle);
                break;
            case ControlKind::Radio:
                if (!record.radio_anchor) {
                    // Never shown and never in a container: held by a reference of ours.
                    record.radio_anchor = gtk_.gtk_radio_button_new(nullptr);
                    // (Called through parentheses: GLib defines a macro of the same name.)
                    (gtk_.g_object_ref_sink)(record.radio_anchor);
                }
                widget = gtk_.gtk_radio_button_new_with_label_from_widget(
                    GTK_RADIO_BUTTON(record.radio_anchor), text.c_str());
                ++setting_state_;
                gtk_.gtk_toggle_button_set_active(GTK_TOGGLE_BUTTON(record.radio_anchor), TRUE);
                --setting_state_;
                connect(widget, "clicked", G_CALLBACK(on_clicked), handle);
                break;
            default:
                widget = gtk_.gtk_drawing_area_new();
                gtk_.gtk_widget_add_events(widget, GDK_BUTTON_PRESS_MASK | GDK_BUTTON_RELEASE_MASK |
                                                       GDK_POINTER_MOTION_MASK |
                                                       GDK_LEAVE_NOTIFY_MASK);
                connect(widget, "draw", G_CALLBACK(on_draw_canvas), handle);
                connect(widget, "button-press-event", G_CALLBACK(on_button_event), handle);
                connect(widget, "button-release-event", G_CALLBACK(on_button_event), handle);
                connect(widget, "motion-notify-event", G_CALLBACK(on_motion), handle);
                connect(widget, "leave-notify-event", G_CALLBACK(on_leave), handle);
                return widget;
        }
        mark_style(widget);
        if (kind == ControlKind::Field || kind == ControlKind::Area) set_control_text_of(widget, kind, text);
        return widget;
    }

    void set_control_text_of(GtkWidget* widget, ControlKind kind, const std::string& utf8) {
        if (kind == ControlKind::Field)
            gtk_.gtk_entry_set_text(GTK_ENTRY(widget), entry_text(utf8).c_str());
        else
            gtk_.gtk_text_buffer_set_text(gtk_.gtk_text_view_get_buffer(GTK_TEXT_VIEW(widget)),
                                          utf8.data(), static_cast<gint>(std::min<size_t>(utf8.size(), INT32_MAX)));
    }

    // Painting runs View's painter, which runs language code (redraw feels, pane
    // functions): never inside a GTK draw signal, but from the pump and from an idle
    // callback of the main loop, with the draw signal only copying the result.
    void schedule_paint() {
        if (paint_scheduled_) return;
        paint_scheduled_ = true;
        gtk_.g_idle_add_full(G_PRIORITY_HIGH_IDLE + 10, on_paint_idle, nullptr, nullptr);
    }

    void paint_marked() {
        if (!sink_ || painting_) return;
        painting_ = true;
        std::vector<ControlHandle> marked;
        for (auto& [handle, control] : controls_)
            if (control.dirty && !control_kind_is_native(control.kind)) marked.push_back(handle);
        for (ControlHandle handle : marked) paint_canvas(handle);
        painting_ = false;
    }

    void paint_canvas(ControlHandle handle) {
        GtkViewControl* control = find_control(handle);
        if (!control) return;
        control->dirty = false;
        int64_t width = control->width, height = control->height;
        std::vector<uint8_t> pixels(static_cast<size_t>(width * height * 4), 0);
        RasterTarget target{pixels.data(), static_cast<int32_t>(width), static_cast<int32_t>(height), {}};
        sink_->on_paint_canvas(handle, target, width, height);
        // The paint ran language code: the canvas may be gone or resized.
        control = find_control(handle);
        if (!control || control->width != width || control->height != height) return;
        if (!control->surface || gtk_.cairo_image_surface_get_width(control->surface) != width ||
            gtk_.cairo_image_surface_get_height(control->surface) != height) {
            if (control->surface) gtk_.cairo_surface_destroy(control->surface);
            control->surface = gtk_.cairo_image_surface_create(
                CAIRO_FORMAT_RGB24, static_cast<int>(width), static_cast<int>(height));
        }
        copy_to_surface(gtk_, control->surface, pixels, width, height);
        gtk_.gtk_widget_queue_draw(control->widget);
    }

    // --- Signal handlers (static: GTK calls them with the handle as user data) ---

    static gboolean on_paint_idle(gpointer) {
        self_->paint_scheduled_ = false;
        self_->paint_marked();
        return G_SOURCE_REMOVE;
    }

    static gboolean on_wake(gpointer data) {
        *static_cast<guint*>(data) = 0;
        return G_SOURCE_REMOVE;
    }

    static gboolean on_timer_tick(gpointer data) {
        WindowHandle handle = data_handle(data);
        GtkViewWindow* record = self_->find_window(handle);
        if (!record) return G_SOURCE_REMOVE;
        if (self_->sink_) self_->sink_->on_timer(handle);
        return G_SOURCE_CONTINUE;
    }

    static gboolean on_delete(GtkWidget*, GdkEvent*, gpointer data) {
        // View decides: it destroys the window through destroy_window when it agrees.
        if (self_->sink_) self_->sink_->on_close(data_handle(data));
        return TRUE;
    }

    static void on_window_destroy(GtkWidget*, gpointer data) {
        GtkWindowSystem& system = *self_;
        WindowHandle handle = data_handle(data);
        auto found = system.windows_.find(handle);
        if (found == system.windows_.end()) return;
        GtkViewWindow record = found->second;
        system.windows_.erase(found);
        for (ControlHandle control : record.controls) {
            auto entry = system.controls_.find(control);
            if (entry == system.controls_.end()) continue;
            system.widget_controls_.erase(entry->second.widget);
            if (entry->second.surface) system.gtk_.cairo_surface_destroy(entry->second.surface);
            system.controls_.erase(entry);
            if (system.armed_canvas_ == control) system.armed_canvas_ = 0;
        }
        if (record.timer) system.gtk_.g_source_remove(record.timer);
        if (record.radio_anchor) system.gtk_.g_object_unref(record.radio_anchor);
        if (record.background) system.gtk_.cairo_surface_destroy(record.background);
        if (system.last_active_window_ == handle) system.last_active_window_ = 0;
        if (system.sink_) system.sink_->on_window_destroyed(handle);
    }

    static gboolean on_draw_background(GtkWidget*, cairo_t* cr, gpointer data) {
        GtkWindowSystem& system = *self_;
        GtkViewWindow* record = system.find_window(data_handle(data));
        if (!record || !system.sink_) return FALSE;
        const GtkLibrary& gtk = system.gtk_;
        if (record->background_dirty || !record->background ||
            gtk.cairo_image_surface_get_width(record->background) != record->width ||
            gtk.cairo_image_surface_get_height(record->background) != record->height) {
            std::vector<uint8_t> pixels(static_cast<size_t>(record->width * record->height * 4), 0);
            RasterTarget target{pixels.data(), static_cast<int32_t>(record->width),
                                static_cast<int32_t>(record->height), {}};
            // The background is plain pixels from the window face: no language code runs.
            system.sink_->on_paint_background(data_handle(data), target, record->width, record->height);
            if (record->background) gtk.cairo_surface_destroy(record->background);
            record->background = gtk.cairo_image_surface_create(
                CAIRO_FORMAT_RGB24, static_cast<int>(record->width), static_cast<int>(record->height));
            copy_to_surface(gtk, record->background, pixels, record->width, record->height);
            record->background_dirty = false;
        }
        gtk.cairo_set_source_surface(cr, record->background, 0, 0);
        gtk.cairo_paint(cr);
        return FALSE;  // the layout goes on to draw its children
    }

    static gboolean on_draw_canvas(GtkWidget*, cairo_t* cr, gpointer data) {
        GtkWindowSystem& system = *self_;
        GtkViewControl* control = system.find_control(data_handle(data));
        if (!control) return TRUE;
        if (control->surface) {
            system.gtk_.cairo_set_source_surface(cr, control->surface, 0, 0);
        } else {
            system.gtk_.cairo_set_source_rgb(cr, 224 / 255.0, 224 / 255.0, 224 / 255.0);
        }
        system.gtk_.cairo_paint(cr);
        if (control->dirty) system.schedule_paint();
        return TRUE;
    }

    static gboolean on_draw_button(GtkWidget* widget, cairo_t* cr, gpointer data) {
        GtkWindowSystem& system = *self_;
        GtkViewControl* control = system.find_control(data_handle(data));
        if (!control || !system.sink_) return TRUE;
        const GtkLibrary& gtk = system.gtk_;
        // The owner-drawn button paints plain pixels from its face: no language code runs,
        // so it is painted right here, in its pressed look while the pointer holds it.
        bool pressed = (gtk.gtk_widget_get_state_flags(widget) & GTK_STATE_FLAG_ACTIVE) != 0;
        int64_t width = control->width, height = control->height;
        std::vector<uint8_t> pixels(static_cast<size_t>(width * height * 4), 0);
        RasterTarget target{pixels.data(), static_cast<int32_t>(width), static_cast<int32_t>(height), {}};
        system.sink_->on_paint_button(data_handle(data), target, pressed);
        control = system.find_control(data_handle(data));
        if (!control || control->width != width || control->height != height) return TRUE;
        if (!control->surface || gtk.cairo_image_surface_get_width(control->surface) != width ||
            gtk.cairo_image_surface_get_height(control->surface) != height) {
            if (control->surface) gtk.cairo_surface_destroy(control->surface);
            control->surface = gtk.cairo_image_surface_create(CAIRO_FORMAT_RGB24, static_cast<int>(width),
                                                              static_cast<int>(height));
        }
        copy_to_surface(gtk, control->surface, pixels, width, height);
        control->dirty = false;
        gtk.cairo_set_source_surface(cr, control->surface, 0, 0);
        gtk.cairo_paint(cr);
        return TRUE;
    }

    static void on_clicked(GtkWidget*, gpointer data) {
        GtkWindowSystem& system = *self_;
        if (system.setting_state_ > 0 || !system.sink_) return;
        ControlHandle handle = data_handle(data);
        GtkViewControl* control = system.find_control(handle);
        if (!control) return;
        // Checking one radio unchecks the one that was on, which GTK also reports as a click;
        // only the radio the user clicked (on now) was clicked.
        if (control->kind == ControlKind::Radio &&
            !system.gtk_.gtk_toggle_button_get_active(GTK_TOGGLE_BUTTON(control->widget)))
            return;
        system.last_active_window_ = control->window;
        system.sink_->on_control_clicked(handle);
    }

    static void on_set_focus(GtkWindow*, GtkWidget* widget, gpointer data) {
        GtkWindowSystem& system = *self_;
        auto found = system.widget_controls_.find(widget);
        if (found == system.widget_controls_.end() || !system.sink_) return;
        system.last_active_window_ = data_handle(data);
        system.sink_->on_control_focused(found->second);
    }

    // The pointer in a canvas event, in its window's client coordinates.
    static void canvas_point(const GtkViewControl& control, double x, double y, int64_t& out_x,
                             int64_t& out_y) {
        out_x = control.x + static_cast<int64_t>(x);
        out_y = control.y + static_cast<int64_t>(y);
    }

    static gboolean on_button_event(GtkWidget*, GdkEventButton* event, gpointer data) {
        GtkWindowSystem& system = *self_;
        ControlHandle handle = data_handle(data);
        GtkViewControl* control = system.find_control(handle);
        if (!control || !system.sink_ || event->button != 1) return FALSE;
        // Only plain presses: the extra events GDK makes for double and triple clicks
        // carry nothing new.
        if (event->type != GDK_BUTTON_PRESS && event->type != GDK_BUTTON_RELEASE) return TRUE;
        MouseAction action = event->type == GDK_BUTTON_PRESS ? MouseAction::Down : MouseAction::Up;
        if (action == MouseAction::Down && system.second_press_of_double_click(*event)) return TRUE;
        int64_t x = 0, y = 0;
        canvas_point(*control, event->x, event->y, x, y);
        system.last_active_window_ = control->window;
        system.sink_->on_mouse(handle, action, x, y, gtk_key_modifiers(event->state));
        return TRUE;
    }

    // The second press of a double click is not a new press: a press soon after and near
    // an earlier one that was itself a first press is swallowed (its release still comes).
    bool second_press_of_double_click(const GdkEventButton& event) {
        bool second = last_press_counted_ && event.time - last_press_time_ <= static_cast<guint32>(double_click_ms_) &&
                      std::abs(event.x_root - last_press_x_) <= double_click_distance_ &&
                      std::abs(event.y_root - last_press_y_) <= double_click_distance_;
        last_press_time_ = event.time;
        last_press_x_ = event.x_root;
        last_press_y_ = event.y_root;
        last_press_counted_ = !second;
        return second;
    }

    static gboolean on_motion(GtkWidget*, GdkEventMotion* event, gpointer data) {
        GtkWindowSystem& system = *self_;
        ControlHandle handle = data_handle(data);
        GtkViewControl* control = system.find_control(handle);
        if (!control || !system.sink_) return FALSE;
        // Moving over a canvas other than the one last armed arms it for one leave notice.
        if (system.armed_canvas_ != handle) {
            system.armed_canvas_ = handle;
            system.leave_pending_ = true;
        }
        int64_t x = 0, y = 0;
        canvas_point(*control, event->x, event->y, x, y);
        system.sink_->on_mouse(handle, MouseAction::Over, x, y, gtk_key_modifiers(event->state));
        return TRUE;
    }

    static gboolean on_leave(GtkWidget*, GdkEventCrossing* event, gpointer data) {
        GtkWindowSystem& system = *self_;
        ControlHandle handle = data_handle(data);
        GtkViewControl* control = system.find_control(handle);
        if (!control || !system.sink_ || event->mode != GDK_CROSSING_NORMAL) return FALSE;
        if (system.armed_canvas_ != handle || !system.leave_pending_) return FALSE;
        system.leave_pending_ = false;
        int64_t x = 0, y = 0;
        canvas_point(*control, event->x, event->y, x, y);
        system.sink_->on_mouse(handle, MouseAction::Away, x, y, gtk_key_modifiers(event->state));
        return TRUE;
    }

    // Every key reaches the window first: View takes what it gives meaning to, and the
    // rest goes on to the focused control. A printable character (the key's Unicode value,
    // after shift) is first offered to View when the window's focus is on no entry or text
    // view: a focal canvas text face takes it as a key event.
    static gboolean on_key_press(GtkWidget*, GdkEventKey* event, gpointer data) {
        GtkWindowSystem& system = *self_;
        WindowHandle handle = data_handle(data);
        GtkViewWindow* record = system.find_window(handle);
        if (!record || !system.sink_) return FALSE;
        int key = gtk_key_number(event->keyval);
        KeyModifiers modifiers = gtk_key_modifiers(event->state);
        system.last_active_window_ = handle;
        int64_t x = 0, y = 0;
        system.pointer_in(*record, x, y);
        if (key != 0 && system.sink_->on_key(handle, key, modifiers, x, y)) return TRUE;
        if (modifiers.control || modifiers.alt) return FALSE;
        std::string typed = gtk_typed_character(system.gtk_.gdk_keyval_to_unicode(event->keyval));
        // The handlers of the key may have closed the window.
        record = system.find_window(handle);
        if (typed.empty() || !record || system.edit_has_focus(*record)) return FALSE;
        return system.sink_->on_char(handle, typed, modifiers, x, y) ? TRUE : FALSE;
    }

    // Whether the window's focus widget is one of its fields or areas.
    bool edit_has_focus(GtkViewWindow& record) {
        GtkWidget* focus = gtk_.gtk_window_get_focus(GTK_WINDOW(record.window));
        auto found = widget_controls_.find(focus);
        if (found == widget_controls_.end()) return false;
        GtkViewControl* control = find_control(found->second);
        return control && control_kind_is_edit(control->kind);
    }

    void pointer_in(GtkViewWindow& record, int64_t& x, int64_t& y) {
        GdkWindow* window = gtk_.gtk_widget_get_window(record.layout);
        GdkDisplay* display = gtk_.gdk_display_get_default();
        if (!window || !display) return;
        GdkDevice* pointer = gtk_.gdk_seat_get_pointer(gtk_.gdk_display_get_default_seat(display));
        int px = 0, py = 0;
        gtk_.gdk_window_get_device_position(window, pointer, &px, &py, nullptr);
        x = px;
        y = py;
    }

    // The user resized the window: the layout gets the new client area.
    static void on_layout_allocate(GtkWidget*, GdkRectangle* allocation, gpointer data) {
        GtkWindowSystem& system = *self_;
        WindowHandle handle = data_handle(data);
        GtkViewWindow* record = system.find_window(handle);
        if (!record || allocation->width < 2 || allocation->height < 2) return;
        if (allocation->width == record->width && allocation->height == record->height) return;
        record->width = allocation->width;
        record->height = allocation->height;
        record->background_dirty = true;
        if (system.sink_) system.sink_->on_resize(handle, record->width, record->height);
    }

    const GtkLibrary& gtk_;
    WindowEvents* sink_ = nullptr;
    std::map<WindowHandle, GtkViewWindow> windows_;
    std::map<ControlHandle, GtkViewControl> controls_;
    std::unordered_map<GtkWidget*, ControlHandle> widget_controls_;
    uint32_t next_handle_ = 1;
    WindowHandle last_active_window_ = 0;
    ControlHandle armed_canvas_ = 0;
    bool leave_pending_ = false;
    int setting_state_ = 0;
    bool paint_scheduled_ = false;
    bool painting_ = false;
    int64_t start_ = 0;
    int double_click_ms_ = 400, double_click_distance_ = 5;
    guint32 last_press_time_ = 0;
    double last_press_x_ = 0, last_press_y_ = 0;
    bool last_press_counted_ = false;

    static GtkWindowSystem* self_;
};

GtkWindowSystem* GtkWindowSystem::self_ = nullptr;

}  // namespace

WindowSystem* window_gtk_create(const GtkLibrary& gtk) { return new GtkWindowSystem(gtk); }
