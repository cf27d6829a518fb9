// Small pieces the GTK window system is built from, each without windows of its own: key
// symbols mapped onto View's key numbers, face text drawn with Pango into a pixel buffer,
// the screen size read at start-up (and, from gtk_text_bytes.h, texts made fit for GTK).
#pragma once

#include <cstdint>
#include <string>
#include <string_view>

#include "core/value.h"
#include "view/gtk_library.h"
#include "view/gtk_text_bytes.h"
#include "view/window_system.h"

// --- Keys (gtk_keys.cpp) ---

// View's key number for a GDK key symbol (letters as capitals, digits, the named keys of
// KeyNumber); 0 for a key View has no number for.
int gtk_key_number(unsigned key_symbol);
// The Shift, Ctrl and Alt flags of a GDK modifier state.
KeyModifiers gtk_key_modifiers(unsigned state);
// The UTF-8 of a character a key typed (a key symbol's Unicode value, 0 for none); empty
// for no character or a control character.
std::string gtk_typed_character(uint32_t code_point);

// --- Face fonts (gtk_face_text.cpp) ---

// The line height of the face's font in the platform's fonts: ascent plus descent, whole
// pixels.
int gtk_face_line_height(const GtkLibrary& gtk, const Value& face);
// One line of face text drawn with Pango, its top-left at (x, y), blended into `target`
// by each pixel's glyph coverage (the target's clip honoured).
void gtk_draw_face_text(const GtkLibrary& gtk, RasterTarget& target, int64_t x, int64_t y,
                        std::string_view text, const Value& face, RasterColour colour);
// A font description for the face's font (for native controls); the caller frees it.
PangoFontDescription* gtk_face_font_description(const GtkLibrary& gtk, const Value& face);

// --- Screen (gtk_screen_probe.cpp) ---

// The size of the display's first screen as the X server states it when a client
// connects, read without loading any library; false when there is no local display to
// ask or it does not answer at once.
bool x11_probe_screen_size(int64_t& width, int64_t& height);

// --- The window system (backend_gtk.cpp) ---

// The GTK window system over an initialised GTK.
WindowSystem* window_gtk_create(const GtkLibrary& gtk);
