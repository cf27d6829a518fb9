// The headless window system: windows and controls in memory, every canvas painted into a
// pixel buffer, input played from an event script (DX_VIEW_EVENTS) on a virtual clock.
#pragma once

#include "view/window_system.h"

// A new headless window system; it reads the event script DX_VIEW_EVENTS names, if any.
WindowSystem* window_headless_create();
