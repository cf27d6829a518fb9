// Choosing the window system. Start-up asks for the screen size, and nothing else, before a
// script runs; loading and initialising GTK would cost every script that never opens a
// window, so the choice waits for the first real use of View:
//   - DX_VIEW_BACKEND=headless, an event script (DX_VIEW_EVENTS, which only the headless
//     system plays), or no display GTK can open: the headless system;
//   - DX_VIEW_BACKEND=gtk: GTK, and a clear failure when it cannot open the display;
//   - otherwise GTK when it opens the display.
// Until then the screen size comes from the X server's greeting (no library loaded), and
// it is recorded again once GTK runs.
#include <cstdio>
#include <cstdlib>
#include <cstring>

#include "view/gtk_support.h"
#include "view/view_host_natives.h"
#include "view/window_headless.h"

namespace {

const char* backend_setting() {
    const char* setting = std::getenv("DX_VIEW_BACKEND");
    return setting ? setting : "";
}

bool headless_wanted() {
    if (std::strcmp(backend_setting(), "headless") == 0) return true;
    if (std::strcmp(backend_setting(), "gtk") == 0) return false;
    const char* events = std::getenv("DX_VIEW_EVENTS");
    if (events && *events) return true;
    const char* display = std::getenv("DISPLAY");
    return !display || !*display;
}

WindowSystem* choose_window_system() {
    if (headless_wanted()) return window_headless_create();
    if (const GtkLibrary* gtk = gtk_library()) return window_gtk_create(*gtk);
    if (std::strcmp(backend_setting(), "gtk") == 0) {
        const char* display = std::getenv("DISPLAY");
        std::fprintf(stderr, "** View: DX_VIEW_BACKEND is gtk, but GTK cannot open the display \"%s\"\n",
                     display ? display : "");
        std::exit(1);
    }
    return window_headless_create();
}

// Forwards every call to the window system chosen at its first use; the screen size alone
// is answered before that without choosing.
class DeferredWindowSystem final : public WindowSystem {
public:
    WindowSystem& chosen() {
        if (!chosen_) {
            chosen_ = choose_window_system();
            if (sink_) chosen_->set_event_sink(sink_);
            // The greeting's size may have been a guess (no answer, or a remote display).
            if (screen_recorded_ && std::strcmp(chosen_->name(), "gtk") == 0)
                view_record_screen_size();
        }
        return *chosen_;
    }

    void set_event_sink(WindowEvents* sink) override {
        sink_ = sink;
        chosen().set_event_sink(sink);
    }
    const char* name() const override { return chosen_ ? chosen_->name() : "undecided"; }

    ClientSize screen_size() override {
        if (chosen_) return chosen_->screen_size();
        screen_recorded_ = true;
        int64_t width = 0, height = 0;
        if (!headless_wanted() && x11_probe_screen_size(width, height)) return {width, height};
        return {1024, 768};
    }
    int64_t max_window_side() override { return chosen().max_window_side(); }
    WindowHandle create_window(std::string_view title, int64_t x, int64_t y, int64_t width,
                               int64_t height) override {
        return chosen().create_window(title, x, y, width, height);
    }
    void destroy_window(WindowHandle window) override { chosen().destroy_window(window); }
    bool window_exists(WindowHandle window) override { return chosen().window_exists(window); }
    void set_window_title(WindowHandle window, std::string_view title) override {
        chosen().set_window_title(window, title);
    }
    ClientSize client_size(WindowHandle window) override { return chosen().client_size(window); }
    void set_client_size(WindowHandle window, int64_t width, int64_t height) override {
        chosen().set_client_size(window, width, height);
    }
    void hide_window(WindowHandle window) override { chosen().hide_window(window); }
    void unhide_window(WindowHandle window) override { chosen().unhide_window(window); }
    void activate_window(WindowHandle window) override { chosen().activate_window(window); }
    void bring_forward(WindowHandle window) override { chosen().bring_forward(window); }
    void invalidate_window(WindowHandle window) override { chosen().invalidate_window(window); }
    ControlHandle create_control(WindowHandle window, ControlKind kind, int64_t x, int64_t y,
                                 int64_t width, int64_t height,
                                 std::string_view caption) override {
        return chosen().create_control(window, kind, x, y, width, height, caption);
    }
    void set_control_font(ControlHandle control, const Value& face) override {
        chosen().set_control_font(control, face);
    }
    void destroy_control(ControlHandle control) override { chosen().destroy_control(control); }
    void move_control(ControlHandle control, int64_t x, int64_t y, int64_t width,
                      int64_t height) override {
        chosen().move_control(control, x, y, width, height);
    }
    void set_control_text(ControlHandle control, std::string_view text) override {
        chosen().set_control_text(control, text);
    }
    std::string control_text(ControlHandle control) override { return chosen().control_text(control); }
    void set_control_checked(ControlHandle control, bool checked) override {
        chosen().set_control_checked(control, checked);
    }
    bool control_checked(ControlHandle control) override { return chosen().control_checked(control); }
    void invalidate_control(ControlHandle control) override { chosen().invalidate_control(control); }
    ControlHandle focused_control() override { return chosen().focused_control(); }
    void focus_control(ControlHandle control) override { chosen().focus_control(control); }
    void start_timer(WindowHandle window, int64_t period_ms) override {
        chosen().start_timer(window, period_ms);
    }
    void stop_timer(WindowHandle window) override { chosen().stop_timer(window); }
    int64_t now_ms() override { return chosen().now_ms(); }
    bool clock_is_virtual() const override {
        return const_cast<DeferredWindowSystem*>(this)->chosen().clock_is_virtual();
    }
    void pump() override { chosen().pump(); }
    bool wait_for_events(int64_t timeout_ms) override { return chosen().wait_for_events(timeout_ms); }
    void sleep_ms(int64_t ms) override { chosen().sleep_ms(ms); }
    int text_line_height(const Value& face) override { return chosen().text_line_height(face); }
    void draw_text_line(RasterTarget& target, int64_t x, int64_t y, std::string_view text,
                        const Value& face, RasterColour colour) override {
        chosen().draw_text_line(target, x, y, text, face, colour);
    }
    void message_box(std::string_view caption, std::string_view text) override {
        chosen().message_box(caption, text);
    }
    bool request_files(const FileRequest& request, std::vector<std::string>& chosen_files) override {
        return chosen().request_files(request, chosen_files);
    }

private:
    WindowSystem* chosen_ = nullptr;
    WindowEvents* sink_ = nullptr;
    bool screen_recorded_ = false;
};

}  // namespace

WindowSystem& window_system() {
    static DeferredWindowSystem deferred;
    return deferred;
}
