// The window system View runs on: top-level windows, the child controls inside them,
// timers, the event pump and the blocking wait, keyboard focus, and modal dialogs.
//
// Everything above this header (the registry, `show`, event dispatch, `wait`) talks only to
// `WindowSystem` and hears back through `WindowEvents`, so it never knows which
// implementation runs: the headless one (in-memory windows, scripted events) or a real
// toolkit. The contract is shaped for a real toolkit: paint requests are asynchronous
// (`invalidate` only marks; painting happens later in the pump), edit controls keep their
// own text and check state until asked, and a dialog runs a nested loop of its own.
#pragma once

#include <cstdint>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

#include "core/value.h"
#include "view/raster.h"

// Handles are small numbers the window system hands out; 0 is never a live handle.
using WindowHandle = uint32_t;
using ControlHandle = uint32_t;

// The native control kinds, numbered as a face's style classifies them.
enum class ControlKind : int {
    Canvas = 0,
    Button = 1,
    Field = 2,
    Area = 3,
    Check = 4,
    Radio = 5,
    Slider = 6,
    Progress = 7,
};

// True for the kinds the window system draws itself as native controls (all but canvases,
// which View paints).
inline bool control_kind_is_native(ControlKind kind) {
    return kind >= ControlKind::Button && kind <= ControlKind::Radio;
}
inline bool control_kind_is_edit(ControlKind kind) {
    return kind == ControlKind::Field || kind == ControlKind::Area;
}
inline bool control_kind_is_checkable(ControlKind kind) {
    return kind == ControlKind::Check || kind == ControlKind::Radio;
}

// What a file chooser is asked for: the fields of the parameter block of `local-request-file`,
// already read as texts.
struct FileRequest {
    std::string title;
    std::string directory;  // where it starts; empty leaves it to the window system
    std::string file_name;  // the name it proposes; may be empty
    std::vector<std::pair<std::string, std::string>> filters;  // (name, pattern), in order
    bool single = false;    // only one file may be chosen
    bool save = false;      // a save dialog rather than an open one
};

struct ClientSize {
    int64_t width;
    int64_t height;
};

// Modifier keys held when an input event was made.
struct KeyModifiers {
    bool shift = false;
    bool control = false;
    bool alt = false;
};

enum class MouseAction { Down, Up, Over, Away };

// Keys are reported by number: letters 'A'..'Z' as 65..90, digits as 48..57, and the keys
// View names by these codes (a toolkit maps its own key symbols onto them).
enum KeyNumber : int {
    KEY_BACKSPACE = 8,
    KEY_TAB = 9,
    KEY_RETURN = 13,
    KEY_ESCAPE = 27,
    KEY_SPACE = 32,
    KEY_PAGE_UP = 33,
    KEY_PAGE_DOWN = 34,
    KEY_END = 35,
    KEY_HOME = 36,
    KEY_LEFT = 37,
    KEY_UP = 38,
    KEY_RIGHT = 39,
    KEY_DOWN = 40,
    KEY_INSERT = 45,
    KEY_DELETE = 46,
    KEY_F1 = 112,
    KEY_F12 = 123,
};

// What the window system reports to View. Every call arrives on the interpreter's thread
// from inside `pump` or `wait_for_events` (or a dialog's nested loop).
struct WindowEvents {
    virtual ~WindowEvents() = default;
    // The pointer in a canvas, at (x, y) in its window's client coordinates.
    virtual void on_mouse(ControlHandle canvas, MouseAction action, int64_t x, int64_t y,
                          KeyModifiers modifiers) = 0;
    // A key went down while `window` (or a control in it) had the focus; (x, y) is the
    // pointer in the window's client area. True when View consumed it: the window system then
    // drops the character the key would type. False lets the key reach the focused control.
    virtual bool on_key(WindowHandle window, int key, KeyModifiers modifiers, int64_t x,
                        int64_t y) = 0;
    // A printable character typed while no native edit control has the keyboard focus:
    // `character` is what the key produced after shift, as UTF-8 (one to four bytes). True
    // when View delivered it as key events (a canvas text face has the focus); false keeps
    // the rule that printable characters are no key events, and the window system lets
    // the character go where it would have gone.
    virtual bool on_char(WindowHandle window, std::string_view character, KeyModifiers modifiers,
                         int64_t x, int64_t y) = 0;
    // The user asked to close the window; View decides (and destroys it through
    // `destroy_window` when it agrees).
    virtual void on_close(WindowHandle window) = 0;
    // The user resized the window's client area.
    virtual void on_resize(WindowHandle window, int64_t width, int64_t height) = 0;
    // The window's timer fired.
    virtual void on_timer(WindowHandle window) = 0;
    // A button was clicked or a check or radio toggled by the user.
    virtual void on_control_clicked(ControlHandle control) = 0;
    // An edit control received the keyboard focus.
    virtual void on_control_focused(ControlHandle control) = 0;
    // The window is gone (destroyed by View or by the window system).
    virtual void on_window_destroyed(WindowHandle window) = 0;
    // Paints a canvas (the whole of it, width × height) into `target`.
    virtual void on_paint_canvas(ControlHandle canvas, RasterTarget& target, int64_t width,
                                 int64_t height) = 0;
    // Paints an owner-drawn button into `target` (its own size).
    virtual void on_paint_button(ControlHandle button, RasterTarget& target, bool pressed) = 0;
    // The centre of the first face (depth first, below the window face) showing `text`, in
    // the window's client coordinates; false when none does. Serves scripted input.
    virtual bool locate_face(WindowHandle window, std::string_view text, int64_t& x,
                             int64_t& y) = 0;
    // Fills a window's client background (behind its controls).
    virtual void on_paint_background(WindowHandle window, RasterTarget& target, int64_t width,
                                     int64_t height) = 0;
};

class WindowSystem {
public:
    virtual ~WindowSystem() = default;

    // Where events go; set once by View before the first window.
    virtual void set_event_sink(WindowEvents* sink) = 0;
    // A short name of the implementation ("headless", ...).
    virtual const char* name() const = 0;

    // Size of the primary screen.
    virtual ClientSize screen_size() = 0;
    // The largest client side a window may have; View clamps sizes to it.
    virtual int64_t max_window_side() = 0;

    // A new top-level window with the client size, its outer top-left at (x, y), shown and
    // raised; 0 when it could not be made.
    virtual WindowHandle create_window(std::string_view title, int64_t x, int64_t y,
                                       int64_t width, int64_t height) = 0;
    // Destroys the window and its controls; `on_window_destroyed` follows.
    virtual void destroy_window(WindowHandle window) = 0;
    virtual bool window_exists(WindowHandle window) = 0;
    virtual void set_window_title(WindowHandle window, std::string_view title) = 0;
    virtual ClientSize client_size(WindowHandle window) = 0;
    virtual void set_client_size(WindowHandle window, int64_t width, int64_t height) = 0;
    // Hides the window without destroying it.
    virtual void hide_window(WindowHandle window) = 0;
    // Shows a hidden window again (a shown one is left as it is, not raised).
    virtual void unhide_window(WindowHandle window) = 0;
    // Raises and activates the window, as a message the pump carries out (a new window's
    // activation comes after what is already queued).
    virtual void activate_window(WindowHandle window) = 0;
    // Raises and activates the window at once (the focal face's window, whose control
    // takes the focus right after). By default the same as activate_window.
    virtual void bring_forward(WindowHandle window) { activate_window(window); }
    // Requests a repaint of the window background and every control (asynchronous).
    virtual void invalidate_window(WindowHandle window) = 0;

    // A child control of `kind` at (x, y) in the window's client area; canvases are blank
    // until painted. 0 when it could not be made.
    virtual ControlHandle create_control(WindowHandle window, ControlKind kind, int64_t x,
                                         int64_t y, int64_t width, int64_t height,
                                         std::string_view caption) = 0;
    // Gives a new native control the font of its face (`font` as face text is drawn with).
    // Window systems whose controls use the face text fonts already ignore it.
    virtual void set_control_font(ControlHandle /*control*/, const Value& /*face*/) {}
    // Destroys a control. A control whose own event is being handled stays valid until
    // that handling returns.
    virtual void destroy_control(ControlHandle control) = 0;
    virtual void move_control(ControlHandle control, int64_t x, int64_t y, int64_t width,
                              int64_t height) = 0;
    // Caption of a button or check, contents of a field or area.
    virtual void set_control_text(ControlHandle control, std::string_view text) = 0;
    virtual std::string control_text(ControlHandle control) = 0;
    virtual void set_control_checked(ControlHandle control, bool checked) = 0;
    virtual bool control_checked(ControlHandle control) = 0;
    // Requests a repaint of one control (asynchronous; the pump paints later).
    virtual void invalidate_control(ControlHandle control) = 0;

    // Keyboard focus: the control that has it (0 for none) and moving it. Moving it to 0
    // takes it from the control that has it and leaves it with that control's window, so
    // that its keys and typed characters reach View and no native control.
    virtual ControlHandle focused_control() = 0;
    virtual void focus_control(ControlHandle control) = 0;

    // One-shot-free periodic timer of a window (one per window): every `period_ms`.
    virtual void start_timer(WindowHandle window, int64_t period_ms) = 0;
    virtual void stop_timer(WindowHandle window) = 0;

    // Milliseconds on the window system's clock (virtual in a scripted headless run).
    virtual int64_t now_ms() = 0;
    // True when the clock moves only by sleep_ms (a scripted headless run). A real clock
    // read in whole milliseconds can show n ms passed when only n - 1 and a bit have.
    virtual bool clock_is_virtual() const = 0;
    // Handles every pending event and paint request without blocking.
    virtual void pump() = 0;
    // Blocks until an event may be pending or `timeout_ms` passed (negative: no time
    // limit). False when no event can ever come (nothing left to wait for).
    virtual bool wait_for_events(int64_t timeout_ms) = 0;
    // Lets `ms` of the clock pass (a real sleep, or the virtual clock moving on).
    virtual void sleep_ms(int64_t ms) = 0;

    // Fonts for face text: the line height (font height plus leading) of a face's font, and
    // one line of text drawn with its top-left at (x, y) in that font.
    virtual int text_line_height(const Value& face) = 0;
    virtual void draw_text_line(RasterTarget& target, int64_t x, int64_t y,
                                std::string_view text, const Value& face,
                                RasterColour colour) = 0;

    // A modal message box with one OK button; returns when the user dismissed it. Events
    // of other windows keep being delivered meanwhile.
    virtual void message_box(std::string_view caption, std::string_view text) = 0;

    // A modal file chooser: true when the user confirmed, with the full paths chosen (in
    // the chooser's order) in `chosen`; false when cancelled. Without a chooser of its own
    // a window system answers as if cancelled.
    virtual bool request_files(const FileRequest& request, std::vector<std::string>& chosen) {
        (void)request;
        (void)chosen;
        return false;
    }
};

// The window system of this process, chosen at first use: the headless one when there is
// no display or DX_VIEW_BACKEND=headless.
WindowSystem& window_system();
