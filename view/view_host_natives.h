// The natives of View's window host: showing and closing windows, the faces' values, the
// event loop and the message box.
#pragma once

#include "core/value.h"

// init-view-system: system/view made an object holding screen-gob, screen-size and
// screen-offset (each only when absent).
void native_init_view_system(Value& result, Value* args, int count);
// show face: shows a face or a block of faces; answers its argument.
void native_show(Value& result, Value* args, int count);
// unview /all /only face: removes a window face from the screen pane and hides or closes it.
void native_unview(Value& result, Value* args, int count);
// get-face face: the face's text, or none.
void native_get_face(Value& result, Value* args, int count);
// set-face face value: sets the face's text (nothing is refreshed); answers value.
void native_set_face(Value& result, Value* args, int count);
// do-events: runs the event loop until the running flag is cleared or nothing can come.
void native_do_events(Value& result, Value* args, int count);
// alert message: the formed message in a modal box; timers are held meanwhile.
void native_alert(Value& result, Value* args, int count);

// Records the screen size in system/view/screen-face/size, asking the window system (when
// the View library first runs, and again once GTK is chosen).
void view_record_screen_size();
// Start-up's stand-in until the View library first runs: the size a screen is assumed to
// have, written without asking the display (a display can be slow to answer, and most
// programs never show a window).
void view_record_assumed_screen_size();
