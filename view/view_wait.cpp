// The event loop. Handlers run inside it (and may wait again: a nested `wait []` runs a
// nested loop on the same queue); it ends when the windows close, when the running flag
// is cleared, or, for `wait []` with a pop-up up, when the pop-up leaves the screen pane.
#include "view/view_wait.h"

#include "core/checked_math.h"
#include "core/context.h"
#include "eval/error.h"
#include "view/view_events.h"
#include "view/view_registry.h"

namespace {

// Ctrl-C stops a running loop as it stops any evaluation, also while no handler runs.
void stop_when_interrupted() {
    if (interrupt_pending) interrupt_raise();
}

// The face a `wait []` waits for: the last pane face whose feel has pop-detect, else the
// last of two or more windows; none when it should not wait that way.
Value pop_up_face(const Value& pane) {
    CellRange cells = block_cells(pane);
    for (int64_t i = cells.count - 1; i >= 0; --i) {
        Value feel = object_field(cells.cells[i], "feel");
        if (feel.type == TypeCode::Object && context_find(feel.context, "pop-detect"))
            return cells.cells[i];
    }
    if (cells.count < 2) return make_none();
    return cells.cells[cells.count - 1];
}

// Runs the loop until the pop-up face leaves the screen pane; false when there was none
// to wait for.
bool wait_for_pop_up() {
    Value pane = object_field(screen_face(), "pane");
    if (pane.type != TypeCode::Block) return false;
    Value pop_up = pop_up_face(pane);
    if (pop_up.type != TypeCode::Object) return false;
    WindowSystem& system = window_system();
    for (;;) {
        system.pump();
        CellRange cells = block_cells(object_field(screen_face(), "pane"));
        if (!any_window_open() || cells.count == 0 || !face_in_screen_pane(pop_up)) break;
        stop_when_interrupted();
        if (!system.wait_for_events(10)) break;
    }
    return true;
}

}  // namespace

void view_wait(int64_t ms) {
    view_host_install();
    WindowSystem& system = window_system();
    if (ms == 0) {
        system.pump();
    } else if (ms > 0) {
        // On a real clock read in whole milliseconds, one more makes sure the whole time
        // has passed: a wait never ends early.
        int64_t span = system.clock_is_virtual() ? ms : saturating_add(ms, 1);
        int64_t start = system.now_ms();
        while (system.now_ms() - start < span) {
            stop_when_interrupted();
            system.pump();
            system.sleep_ms(std::min<int64_t>(10, span - (system.now_ms() - start)));
        }
        system.pump();
    } else if (any_window_open()) {
        view_state.running = true;
        for (;;) {
            system.pump();
            if (!view_state.running || !any_window_open()) break;
            stop_when_interrupted();
            if (!system.wait_for_events(-1)) break;
        }
        view_state.running = false;
    }
}

int64_t requested_wait_ms(const Value& value) {
    switch (value.type) {
        case TypeCode::Integer:
            return value.integer > 0 ? saturating_multiply(value.integer, 1000) : 0;
        case TypeCode::Decimal: {
            double ms = value.decimal * 1000.0;
            if (!(ms > 0)) return 0;  // also NaN
            return ms >= 0x1p62 ? int64_t{1} << 62 : static_cast<int64_t>(ms);
        }
        case TypeCode::Time: {
            int64_t ms = saturating_add(saturating_multiply(value.time.seconds, 1000),
                                        value.time.nanoseconds / 1000000);
            return ms > 0 ? ms : 0;
        }
        default:
            return 0;
    }
}

void view_wait_for(const Value& value) {
    if (value.type == TypeCode::Object) {
        const Value* port = value.context ? context_find(value.context, "__port") : nullptr;
        if (!port || port->type != TypeCode::Logic || !port->logic) return;
        Value state = object_field(value, "state");
        if (state.type == TypeCode::Integer && state.integer > 0) view_wait(state.integer);
        return;
    }
    switch (value.type) {
        case TypeCode::None:
        case TypeCode::Unset:
            view_wait(0);
            return;
        case TypeCode::Block:
            if (block_cells(value).count == 0 && !wait_for_pop_up()) view_wait(-1);
            return;
        default:
            if (int64_t ms = requested_wait_ms(value); ms > 0) view_wait(ms);
    }
}
