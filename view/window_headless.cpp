// The headless window system: windows and controls are records in memory, canvases and
// owner-drawn buttons are painted into pixel buffers when the pump finds them marked, and
// native controls (fields, areas, checks, radios) keep their text and check state as a
// toolkit's would. Input comes from the event script; with a script the clock is virtual
// and moves only when the script ticks or the program waits, so timer counts are exact.
#include "view/window_headless.h"

#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <ctime>
#include <map>
#include <optional>
#include <vector>

#include <unistd.h>

#include "codecs/png_write.h"
#include "core/value.h"
#include "view/event_script.h"
#include "view/face_paint.h"
#include "view/view_trace.h"

namespace {

// Largest client side a headless window takes: a 4096 x 4096 buffer is 64 MB.
constexpr int64_t HEADLESS_MAX_SIDE = 4096;
constexpr RasterColour FIELD_BACKGROUND{255, 255, 255};
constexpr RasterColour CONTROL_FRAME{128, 128, 128};
constexpr RasterColour CONTROL_TEXT{0, 0, 0};

struct HeadlessControl {
    WindowHandle window;
    ControlKind kind;
    int64_t x, y, width, height;
    std::string text;
    bool checked = false;
    bool dirty = true;
    std::vector<uint8_t> pixels;  // painted canvases and buttons: width x height RGBA
};

struct HeadlessWindow {
    std::string title;
    int64_t x, y, width, height;
    bool visible = true;
    std::vector<ControlHandle> controls;  // in creation order (the later is on top)
    int64_t timer_period = 0;             // 0: no timer
    int64_t timer_due = 0;
};

int64_t clamp_side(int64_t side) { return std::clamp<int64_t>(side, 1, HEADLESS_MAX_SIDE); }
int64_t clamp_coordinate(int64_t c) {
    return std::clamp<int64_t>(c, -HEADLESS_MAX_SIDE * 4, HEADLESS_MAX_SIDE * 4);
}

int64_t monotonic_ms() {
    timespec now{};
    clock_gettime(CLOCK_MONOTONIC, &now);
    return static_cast<int64_t>(now.tv_sec) * 1000 + now.tv_nsec / 1000000;
}

RasterTarget buffer_target(std::vector<uint8_t>& pixels, int64_t width, int64_t height) {
    return {pixels.data(), static_cast<int32_t>(width), static_cast<int32_t>(height), {}};
}

class HeadlessWindowSystem final : public WindowSystem {
public:
    HeadlessWindowSystem() {
        const char* path = std::getenv("DX_VIEW_EVENTS");
        if (path && *path) {
            scripted_ = true;
            if (!event_script_read(path, script_))
                std::fprintf(stderr, "event script %s cannot be opened\n", path);
        }
        real_start_ = monotonic_ms();
    }

    void set_event_sink(WindowEvents* sink) override { sink_ = sink; }
    const char* name() const override { return "headless"; }
    ClientSize screen_size() override { return {1024, 768}; }
    int64_t max_window_side() override { return HEADLESS_MAX_SIDE; }

    WindowHandle create_window(std::string_view title, int64_t x, int64_t y, int64_t width,
                               int64_t height) override {
        WindowHandle handle = next_handle_++;
        HeadlessWindow& window = windows_[handle];
        window.title = title;
        window.x = clamp_coordinate(x);
        window.y = clamp_coordinate(y);
        window.width = clamp_side(width);
        window.height = clamp_side(height);
        return handle;
    }

    void destroy_window(WindowHandle handle) override {
        auto found = windows_.find(handle);
        if (found == windows_.end()) return;
        for (ControlHandle control : found->second.controls) controls_.erase(control);
        if (std::find(found->second.controls.begin(), found->second.controls.end(), focus_) !=
            found->second.controls.end())
            focus_ = 0;
        windows_.erase(found);
        if (pointer_canvas_ && !controls_.count(pointer_canvas_)) pointer_canvas_ = 0;
        if (sink_) sink_->on_window_destroyed(handle);
    }

    bool window_exists(WindowHandle handle) override { return windows_.count(handle) != 0; }

    void set_window_title(WindowHandle handle, std::string_view title) override {
        if (HeadlessWindow* window = find_window(handle)) window->title = title;
    }

    ClientSize client_size(WindowHandle handle) override {
        HeadlessWindow* window = find_window(handle);
        return window ? ClientSize{window->width, window->height} : ClientSize{0, 0};
    }

    void set_client_size(WindowHandle handle, int64_t width, int64_t height) override {
        if (HeadlessWindow* window = find_window(handle)) {
            window->width = clamp_side(width);
            window->height = clamp_side(height);
            invalidate_window(handle);
        }
    }

    void hide_window(WindowHandle handle) override {
        if (HeadlessWindow* window = find_window(handle)) window->visible = false;
    }

    void unhide_window(WindowHandle handle) override {
        if (HeadlessWindow* window = find_window(handle)) window->visible = true;
    }

    void activate_window(WindowHandle handle) override {
        if (HeadlessWindow* window = find_window(handle)) window->visible = true;
        active_ = handle;
        // Like a posted message, the rest (focus, the trace line) waits for the pump.
        supersede_queued_activations();
        pending_activations_.push_back({handle, true});
    }

    void bring_forward(WindowHandle handle) override {
        if (HeadlessWindow* window = find_window(handle)) window->visible = true;
        active_ = handle;
        supersede_queued_activations();
    }

    void invalidate_window(WindowHandle handle) override {
        if (HeadlessWindow* window = find_window(handle))
            for (ControlHandle control : window->controls) invalidate_control(control);
    }

    ControlHandle create_control(WindowHandle handle, ControlKind kind, int64_t x, int64_t y,
                                 int64_t width, int64_t height,
                                 std::string_view caption) override {
        HeadlessWindow* window = find_window(handle);
        if (!window) return 0;
        ControlHandle control = next_handle_++;
        controls_[control] = HeadlessControl{handle, kind, 0, 0, 1, 1, std::string(caption), false, true, {}};
        window->controls.push_back(control);
        move_control(control, x, y, width, height);
        return control;
    }

    void destroy_control(ControlHandle handle) override {
        auto found = controls_.find(handle);
        if (found == controls_.end()) return;
        if (HeadlessWindow* window = find_window(found->second.window)) {
            auto& list = window->controls;
            list.erase(std::remove(list.begin(), list.end(), handle), list.end());
        }
        controls_.erase(found);
        if (focus_ == handle) focus_ = 0;
        if (pointer_canvas_ == handle) pointer_canvas_ = 0;
    }

    void move_control(ControlHandle handle, int64_t x, int64_t y, int64_t width,
                      int64_t height) override {
        HeadlessControl* control = find_control(handle);
        if (!control) return;
        control->x = clamp_coordinate(x);
        control->y = clamp_coordinate(y);
        control->width = clamp_side(width);
        control->height = clamp_side(height);
        control->dirty = true;
    }

    void set_control_text(ControlHandle handle, std::string_view text) override {
        if (HeadlessControl* control = find_control(handle)) {
            control->text = text;
            control->dirty = true;
        }
    }

    std::string control_text(ControlHandle handle) override {
        HeadlessControl* control = find_control(handle);
        return control ? control->text : std::string();
    }

    void set_control_checked(ControlHandle handle, bool checked) override {
        if (HeadlessControl* control = find_control(handle)) control->checked = checked;
    }

    bool control_checked(ControlHandle handle) override {
        HeadlessControl* control = find_control(handle);
        return control && control->checked;
    }

    void invalidate_control(ControlHandle handle) override {
        if (HeadlessControl* control = find_control(handle)) control->dirty = true;
    }

    ControlHandle focused_control() override { return focus_; }

    void focus_control(ControlHandle handle) override {
        if (handle == 0) {
            focus_ = 0;  // the window keeps the keyboard; no control has it
            return;
        }
        if (!find_control(handle) || focus_ == handle) return;
        focus_ = handle;
        if (sink_) sink_->on_control_focused(handle);
    }

    void start_timer(WindowHandle handle, int64_t period_ms) override {
        HeadlessWindow* window = find_window(handle);
        if (!window) return;
        if (window->timer_period == period_ms) return;
        window->timer_period = period_ms;
        window->timer_due = now_ms() + period_ms;
    }

    void stop_timer(WindowHandle handle) override {
        if (HeadlessWindow* window = find_window(handle)) window->timer_period = 0;
    }

    int64_t now_ms() override { return scripted_ ? virtual_now_ : monotonic_ms() - real_start_; }
    bool clock_is_virtual() const override { return scripted_; }

    void pump() override {
        carry_out_activations();
        fire_due_timers();
        paint_marked();
    }

    bool wait_for_events(int64_t timeout_ms) override {
        pump();
        if (scripted_) {
            if (next_command_ >= script_.size()) return false;
            run_command(script_[next_command_++]);
            return true;
        }
        // Without a script only timers can bring events: sleep until the next is due.
        int64_t due = next_timer_due();
        if (due < 0) {
            if (timeout_ms > 0) sleep_ms(timeout_ms);
            return timeout_ms > 0;
        }
        int64_t wait = due - now_ms();
        if (timeout_ms >= 0) wait = std::min(wait, timeout_ms);
        if (wait > 0) sleep_ms(wait);
        return true;
    }

    void sleep_ms(int64_t ms) override {
        if (ms <= 0) return;
        if (!scripted_) {
            timespec left{static_cast<time_t>(ms / 1000), static_cast<long>(ms % 1000) * 1000000L};
            // A signal (Ctrl-C) ends the sleep early; the loop above decides what follows.
            nanosleep(&left, &left);
            return;
        }
        advance_clock(ms);
    }

    int text_line_height(const Value& face) override { return headless_line_height(face); }

    void draw_text_line(RasterTarget& target, int64_t x, int64_t y, std::string_view text,
                        const Value& face, RasterColour colour) override {
        headless_draw_text_line(target, x, y, text, face, colour);
    }

    void message_box(std::string_view caption, std::string_view text) override {
        if (!scripted_) {
            show_box_on_terminal(text);
            return;
        }
        // The box stays up while the script plays; `answer` (or the script's end) closes it.
        HeadlessDialog box;
        box.caption = caption;
        box.text = text;
        run_dialog(box);
    }

    bool request_files(const FileRequest& request, std::vector<std::string>& chosen) override {
        // Without a script there is nobody to choose: the dialog answers cancelled.
        if (!scripted_) return false;
        HeadlessDialog dialog;
        dialog.file = true;
        dialog.request = request;
        if (early_file_answer_) {
            answer_file_dialog(dialog, *early_file_answer_);
            early_file_answer_.reset();
        } else {
            run_dialog(dialog);
        }
        if (!dialog.accepted) return false;
        chosen = std::move(dialog.chosen);
        return true;
    }

private:
    // A message box or file dialog that is up, with the answer the script gave it.
    struct HeadlessDialog {
        bool file = false;
        std::string caption, text;  // a message box
        FileRequest request;        // a file dialog
        bool closed = false;
        bool accepted = false;
        std::vector<std::string> chosen;
    };

    // Plays the script inside the dialog until it is answered or the script ends.
    void run_dialog(HeadlessDialog& dialog) {
        dialogs_.push_back(&dialog);
        struct Pop {
            std::vector<HeadlessDialog*>& stack;
            ~Pop() { stack.pop_back(); }
        } pop{dialogs_};
        while (!dialog.closed && next_command_ < script_.size()) {
            pump();
            run_command(script_[next_command_++]);
        }
    }

    // A box with nobody scripted to answer it: its text goes to standard error, and a
    // person at a terminal dismisses it with Enter, as they would click OK.
    static void show_box_on_terminal(std::string_view text) {
        std::fflush(stdout);
        std::fprintf(stderr, "Daxel/View: %.*s\n", static_cast<int>(text.size()), text.data());
        if (isatty(STDIN_FILENO) && isatty(STDERR_FILENO)) {
            std::fputs("(press Enter) ", stderr);
            std::fflush(stderr);
            int c;
            while ((c = std::getchar()) != EOF && c != '\n') {
            }
            if (c == EOF) std::clearerr(stdin);
        }
        std::fflush(stderr);
    }

    // A `choose` or `cancel` given to a file dialog.
    static void answer_file_dialog(HeadlessDialog& dialog, const ScriptCommand& command) {
        dialog.closed = true;
        if (command.kind != ScriptCommandKind::Choose) return;
        dialog.accepted = true;
        for (const std::string& name : command.files) {
            dialog.chosen.push_back(path_in_folder(dialog.request.directory, name));
            if (dialog.request.single) break;
        }
        if (dialog.request.single && command.files.size() > 1)
            std::fprintf(stderr, "event script line %d: the dialog takes one file; %s kept\n",
                         command.line, dialog.chosen.front().c_str());
    }

    // A name typed into a dialog: one with a slash is a path of its own; a bare name lies
    // in the dialog's folder.
    static std::string path_in_folder(const std::string& folder, const std::string& name) {
        if (name.find('/') != std::string::npos || folder.empty()) return name;
        return folder.back() == '/' ? folder + name : folder + "/" + name;
    }

    static void describe(const HeadlessDialog* dialog) {
        if (!dialog) {
            std::printf("[dialog] none\n");
        } else if (!dialog->file) {
            std::printf("[message-box] caption=\"%s\" text=\"%s\"\n", dialog->caption.c_str(),
                        dialog->text.c_str());
        } else {
            const FileRequest& request = dialog->request;
            std::string filters;
            for (const auto& [shown, pattern] : request.filters)
                filters += (filters.empty() ? "\"" : ",\"") + shown + "\"=" + pattern;
            std::printf("[file-dialog] %s %s title=\"%s\" folder=\"%s\" file=\"%s\" filters=%s\n",
                        request.save ? "save" : "open", request.single ? "single" : "multiple",
                        request.title.c_str(), request.directory.c_str(),
                        request.file_name.c_str(), filters.c_str());
        }
        std::fflush(stdout);
    }

    HeadlessWindow* find_window(WindowHandle handle) {
        auto found = windows_.find(handle);
        return found == windows_.end() ? nullptr : &found->second;
    }
    HeadlessControl* find_control(ControlHandle handle) {
        auto found = controls_.find(handle);
        return found == controls_.end() ? nullptr : &found->second;
    }

    // The newest window still shown: the one scripted input goes to.
    WindowHandle current_window() {
        for (auto it = windows_.rbegin(); it != windows_.rend(); ++it)
            if (it->second.visible) return it->first;
        return 0;
    }

    // A window brought forward later wins the focus: activations queued before it no
    // longer take the focus when the pump carries them out (a window shown and then a
    // pop-up whose field was focused, before any pump, would otherwise lose what is typed
    // into that field to the window below).
    void supersede_queued_activations() {
        for (QueuedActivation& queued : pending_activations_) queued.takes_focus = false;
    }

    // Activations queued since the last pump, in order; those of windows gone meanwhile
    // are dropped. The newest activated window takes the keyboard focus from any other
    // window.
    void carry_out_activations() {
        std::vector<QueuedActivation> queued;
        queued.swap(pending_activations_);
        for (const QueuedActivation& activation : queued) {
            if (!find_window(activation.window)) continue;
            if (HeadlessControl* focused = find_control(focus_);
                activation.takes_focus && focused && focused->window != activation.window)
                focus_ = 0;
            view_trace_activate(activation.window, activation.window, activation.window);
        }
    }

    int64_t next_timer_due() {
        int64_t due = -1;
        for (auto& [handle, window] : windows_)
            if (window.timer_period > 0 && (due < 0 || window.timer_due < due)) due = window.timer_due;
        return due;
    }

    // Fires each timer whose time has come, once (ticks that fell behind are merged, as a
    // toolkit's timer queue merges them).
    void fire_due_timers() {
        int64_t now = now_ms();
        std::vector<WindowHandle> due;
        for (auto& [handle, window] : windows_) {
            if (window.timer_period <= 0 || window.timer_due > now) continue;
            window.timer_due = std::max(window.timer_due + window.timer_period,
                                        now - (now - window.timer_due) % window.timer_period +
                                            window.timer_period);
            due.push_back(handle);
        }
        for (WindowHandle handle : due)
            if (sink_ && windows_.count(handle)) sink_->on_timer(handle);
    }

    // Moves the virtual clock on, stopping at every timer's due time so that each tick of
    // every window fires in order.
    void advance_clock(int64_t ms) {
        int64_t end = virtual_now_ + ms;
        for (;;) {
            int64_t due = next_timer_due();
            if (due < 0 || due > end) break;
            virtual_now_ = std::max(virtual_now_, due);
            pump();
        }
        virtual_now_ = end;
    }

    void paint_marked() {
        if (!sink_) return;
        // Painting runs language code that may add or remove controls: walk a copy.
        std::vector<ControlHandle> marked;
        for (auto& [handle, control] : controls_)
            if (control.dirty && (control.kind == ControlKind::Button ||
                                  !control_kind_is_native(control.kind)))
                marked.push_back(handle);
        for (ControlHandle handle : marked) paint_control(handle);
    }

    void paint_control(ControlHandle handle) {
        HeadlessControl* control = find_control(handle);
        if (!control) return;
        control->dirty = false;
        int64_t width = control->width, height = control->height;
        std::vector<uint8_t> pixels(static_cast<size_t>(width * height * 4), 0);
        RasterTarget target = buffer_target(pixels, width, height);
        if (control->kind == ControlKind::Button)
            sink_->on_paint_button(handle, target, false);
        else
            sink_->on_paint_canvas(handle, target, width, height);
        // The control may be gone, or resized, after the paint ran language code.
        control = find_control(handle);
        if (control && control->width == width && control->height == height)
            control->pixels = std::move(pixels);
    }

    // The window's pixels as a snapshot shows them: background, then each control.
    bool snapshot(WindowHandle handle, const std::string& path) {
        HeadlessWindow* window = find_window(handle);
        if (!window) return false;
        pump();
        window = find_window(handle);
        if (!window) return false;
        Value image = make_image(static_cast<int32_t>(window->width),
                                 static_cast<int32_t>(window->height));
        RasterTarget target = raster_target(image.image);
        if (sink_) sink_->on_paint_background(handle, target, window->width, window->height);
        for (ControlHandle control_handle : window->controls) {
            HeadlessControl* control = find_control(control_handle);
            if (control) draw_control(target, *control);
        }
        return png_write_image(path.c_str(), image.image);
    }

    void draw_control(RasterTarget& target, HeadlessControl& control) {
        if (!control_kind_is_native(control.kind) || control.kind == ControlKind::Button) {
            copy_pixels(target, control);
            return;
        }
        RasterTarget clipped = target;
        clipped.clip = {true, control.x, control.y, control.x + control.width - 1,
                        control.y + control.height - 1};
        int64_t right = control.x + control.width - 1, bottom = control.y + control.height - 1;
        Value no_face = make_none();
        if (control_kind_is_edit(control.kind)) {
            raster_fill_rect(clipped, control.x, control.y, right, bottom, FIELD_BACKGROUND);
            frame(clipped, control.x, control.y, right, bottom);
            int line_height = headless_line_height(no_face);
            int64_t top = control.y + 3;
            size_t start = 0;
            while (start <= control.text.size()) {
                size_t end = control.text.find('\n', start);
                if (end == std::string::npos) end = control.text.size();
                headless_draw_text_line(clipped, control.x + 3, top,
                                        std::string_view(control.text).substr(start, end - start),
                                        no_face, CONTROL_TEXT);
                if (control.kind == ControlKind::Field) break;
                top += line_height;
                start = end + 1;
            }
            return;
        }
        // Check boxes and radio buttons: a 12 x 12 mark at the left, the caption beside it.
        int64_t box_top = control.y + (control.height - 12) / 2;
        raster_fill_rect(clipped, control.x, box_top, control.x + 11, box_top + 11,
                         FIELD_BACKGROUND);
        frame(clipped, control.x, box_top, control.x + 11, box_top + 11);
        if (control.checked)
            raster_fill_rect(clipped, control.x + 3, box_top + 3, control.x + 8, box_top + 8,
                             CONTROL_TEXT);
        headless_draw_text_line(clipped, control.x + 16,
                                control.y + (control.height - headless_line_height(no_face)) / 2,
                                control.text, no_face, CONTROL_TEXT);
    }

    static void frame(RasterTarget& target, int64_t x1, int64_t y1, int64_t x2, int64_t y2) {
        raster_fill_rect(target, x1, y1, x2, y1, CONTROL_FRAME);
        raster_fill_rect(target, x1, y2, x2, y2, CONTROL_FRAME);
        raster_fill_rect(target, x1, y1, x1, y2, CONTROL_FRAME);
        raster_fill_rect(target, x2, y1, x2, y2, CONTROL_FRAME);
    }

    static void copy_pixels(RasterTarget& target, const HeadlessControl& control) {
        if (control.pixels.empty()) return;
        for (int64_t row = 0; row < control.height; ++row) {
            int64_t y = control.y + row;
            if (y < 0 || y >= target.height) continue;
            int64_t from = std::max<int64_t>(0, -control.x);
            int64_t to = std::min<int64_t>(control.width, target.width - control.x);
            if (from >= to) continue;
            std::copy_n(control.pixels.data() + (row * control.width + from) * 4, (to - from) * 4,
                        target.pixels + (y * target.width + control.x + from) * 4);
        }
    }

    // The topmost control of the window under a client point, or 0.
    ControlHandle control_at(WindowHandle handle, int64_t x, int64_t y) {
        HeadlessWindow* window = find_window(handle);
        if (!window) return 0;
        for (auto it = window->controls.rbegin(); it != window->controls.rend(); ++it) {
            HeadlessControl* control = find_control(*it);
            if (control && x >= control->x && y >= control->y && x < control->x + control->width &&
                y < control->y + control->height)
                return *it;
        }
        return 0;
    }

    void pointer(MouseAction action, int64_t x, int64_t y, KeyModifiers modifiers) {
        WindowHandle window = current_window();
        if (!window || !sink_) return;
        pointer_x_ = x;
        pointer_y_ = y;
        ControlHandle under = control_at(window, x, y);
        if (pointer_canvas_ && pointer_canvas_ != under && find_control(pointer_canvas_)) {
            ControlHandle left = pointer_canvas_;
            pointer_canvas_ = 0;
            sink_->on_mouse(left, MouseAction::Away, x, y, modifiers);
        }
        HeadlessControl* control = find_control(under);
        if (!control) return;
        if (!control_kind_is_native(control->kind)) {
            pointer_canvas_ = under;
            sink_->on_mouse(under, action, x, y, modifiers);
            return;
        }
        if (action != MouseAction::Up) return;
        // A release over a native control is what the control acts on.
        if (control_kind_is_edit(control->kind)) {
            focus_control(under);
        } else {
            if (control->kind == ControlKind::Check) control->checked = !control->checked;
            if (control->kind == ControlKind::Radio) check_radio(*control, under);
            sink_->on_control_clicked(under);
        }
    }

    // A radio button checks itself and unchecks the other radios of its window.
    void check_radio(HeadlessControl& control, ControlHandle handle) {
        HeadlessWindow* window = find_window(control.window);
        if (!window) return;
        for (ControlHandle other : window->controls) {
            HeadlessControl* sibling = find_control(other);
            if (sibling && sibling->kind == ControlKind::Radio) sibling->checked = other == handle;
        }
    }

    void key(const ScriptCommand& command) {
        WindowHandle window = current_window();
        if (!window || !sink_) return;
        if (sink_->on_key(window, command.key, command.modifiers, pointer_x_, pointer_y_)) return;
        // Not taken by View: the key reaches the focused edit control, or the character it
        // types is offered to View when no edit control has the focus.
        HeadlessControl* control = find_control(focus_);
        if (!control || !control_kind_is_edit(control->kind)) {
            char typed = printable_of(command);
            if (typed && window_exists(window))
                sink_->on_char(window, std::string_view(&typed, 1), command.modifiers,
                               pointer_x_, pointer_y_);
            return;
        }
        if (control->window != window) return;
        if (command.key == KEY_BACKSPACE && !control->text.empty()) control->text.pop_back();
        if (command.key == KEY_RETURN && control->kind == ControlKind::Area) control->text += '\n';
        if (char typed = printable_of(command)) control->text += typed;
        control->dirty = true;
    }

    // The character a key command types (a letter after shift, a digit, a blank), or 0.
    static char printable_of(const ScriptCommand& command) {
        if (command.modifiers.control || command.modifiers.alt) return 0;
        int key = command.key;
        if (key == KEY_SPACE || (key >= '0' && key <= '9')) return static_cast<char>(key);
        if (key >= 'A' && key <= 'Z')
            return static_cast<char>(command.modifiers.shift ? key : key - 'A' + 'a');
        return 0;
    }

    // Typed text: into the focused edit control as it is, or, with none focused, offered
    // to View one character at a time (a UTF-8 sequence stays one character).
    void type_text(const std::string& text) {
        if (HeadlessControl* control = find_control(focus_);
            control && control_kind_is_edit(control->kind)) {
            control->text += text;
            control->dirty = true;
            return;
        }
        size_t at = 0;
        while (at < text.size()) {
            size_t length = utf8_sequence_length(text, at);
            WindowHandle window = current_window();
            if (!window || !sink_) return;
            sink_->on_char(window, std::string_view(text).substr(at, length), {}, pointer_x_,
                           pointer_y_);
            at += length;
            // A handler may have given an edit control the focus: the rest goes there.
            if (HeadlessControl* control = find_control(focus_);
                control && control_kind_is_edit(control->kind)) {
                type_text(text.substr(at));
                return;
            }
        }
    }

    // Bytes of the UTF-8 character at `at`; a byte that starts no well-formed sequence is
    // a character of its own.
    static size_t utf8_sequence_length(const std::string& text, size_t at) {
        unsigned char lead = static_cast<unsigned char>(text[at]);
        size_t length = lead >= 0xF0 && lead <= 0xF4   ? 4
                        : lead >= 0xE0                 ? (lead < 0xF0 ? 3 : 1)
                        : lead >= 0xC2                 ? 2
                                                       : 1;
        if (at + length > text.size()) return 1;
        for (size_t i = 1; i < length; ++i)
            if ((static_cast<unsigned char>(text[at + i]) & 0xC0) != 0x80) return 1;
        return length;
    }

    void run_command(const ScriptCommand& command) {
        WindowHandle window = current_window();
        switch (command.kind) {
            case ScriptCommandKind::Move:
                pointer(MouseAction::Over, command.x, command.y, command.modifiers);
                break;
            case ScriptCommandKind::Down:
                pointer(MouseAction::Down, command.x, command.y, command.modifiers);
                break;
            case ScriptCommandKind::Up:
                pointer(MouseAction::Up, command.x, command.y, command.modifiers);
                break;
            case ScriptCommandKind::Click:
                pointer(MouseAction::Down, command.x, command.y, command.modifiers);
                pointer(MouseAction::Up, command.x, command.y, command.modifiers);
                break;
            case ScriptCommandKind::ClickText: {
                int64_t x = 0, y = 0;
                if (!sink_ || !sink_->locate_face(window, command.text, x, y)) {
                    std::fprintf(stderr, "event script line %d: no face shows \"%s\"\n",
                                 command.line, command.text.c_str());
                    break;
                }
                pointer(MouseAction::Down, x, y, command.modifiers);
                pointer(MouseAction::Up, x, y, command.modifiers);
                break;
            }
            case ScriptCommandKind::Key:
                key(command);
                break;
            case ScriptCommandKind::Type:
                type_text(command.text);
                break;
            case ScriptCommandKind::Focus:
                if (HeadlessWindow* found = find_window(window);
                    found && command.x >= 1 && command.x <= static_cast<int64_t>(found->controls.size()))
                    focus_control(found->controls[command.x - 1]);
                break;
            case ScriptCommandKind::Close:
                if (window && sink_) sink_->on_close(window);
                break;
            case ScriptCommandKind::Resize:
                if (HeadlessWindow* found = find_window(window)) {
                    found->width = clamp_side(command.x);
                    found->height = clamp_side(command.y);
                    invalidate_window(window);
                    if (sink_) sink_->on_resize(window, found->width, found->height);
                }
                break;
            case ScriptCommandKind::Tick:
                advance_clock(command.x);
                break;
            case ScriptCommandKind::Snapshot:
                if (!snapshot(window, command.text))
                    std::fprintf(stderr, "event script line %d: snapshot %s failed\n", command.line,
                                 command.text.c_str());
                break;
            case ScriptCommandKind::Answer:
                if (!dialogs_.empty() && !dialogs_.back()->file) dialogs_.back()->closed = true;
                break;
            case ScriptCommandKind::Choose:
            case ScriptCommandKind::Cancel:
                if (!dialogs_.empty() && dialogs_.back()->file)
                    answer_file_dialog(*dialogs_.back(), command);
                else
                    early_file_answer_ = command;
                break;
            case ScriptCommandKind::Describe:
                describe(dialogs_.empty() ? nullptr : dialogs_.back());
                break;
            case ScriptCommandKind::Echo:
                std::printf("%s\n", command.text.c_str());
                std::fflush(stdout);
                break;
        }
        pump();
    }

    WindowEvents* sink_ = nullptr;
    std::map<WindowHandle, HeadlessWindow> windows_;
    std::map<ControlHandle, HeadlessControl> controls_;
    uint32_t next_handle_ = 1;
    ControlHandle focus_ = 0;
    WindowHandle active_ = 0;
    ControlHandle pointer_canvas_ = 0;
    int64_t pointer_x_ = 0, pointer_y_ = 0;
    bool scripted_ = false;
    std::vector<ScriptCommand> script_;
    size_t next_command_ = 0;
    int64_t virtual_now_ = 0;
    int64_t real_start_ = 0;
    std::vector<HeadlessDialog*> dialogs_;              // the dialogs up, innermost last
    std::optional<ScriptCommand> early_file_answer_;   // played before its dialog was up
    struct QueuedActivation {
        WindowHandle window;
        bool takes_focus;  // false once another window was brought forward after it
    };
    std::vector<QueuedActivation> pending_activations_;  // activations the pump carries out
};

}  // namespace

WindowSystem* window_headless_create() { return new HeadlessWindowSystem(); }
