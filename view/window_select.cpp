// Choosing the window system at first use. Only the headless one exists so far; a toolkit
// implementation will be chosen here when a display is present and DX_VIEW_BACKEND is not
// "headless".
#include "view/window_headless.h"

WindowSystem& window_system() {
    static WindowSystem* chosen = window_headless_create();
    return *chosen;
}
