// GDK key symbols onto View's key numbers. Only keys View gives meaning to need a number;
// every other key (and every printable character) goes on to the focused control.
#include "view/gtk_support.h"

namespace {

struct KeyMapping {
    unsigned symbol;
    int number;
};

constexpr KeyMapping NAMED_KEYS[] = {
    {GDK_KEY_BackSpace, KEY_BACKSPACE}, {GDK_KEY_Tab, KEY_TAB},
    {GDK_KEY_ISO_Left_Tab, KEY_TAB},    {GDK_KEY_Return, KEY_RETURN},
    {GDK_KEY_KP_Enter, KEY_RETURN},     {GDK_KEY_Escape, KEY_ESCAPE},
    {GDK_KEY_space, KEY_SPACE},         {GDK_KEY_Page_Up, KEY_PAGE_UP},
    {GDK_KEY_KP_Page_Up, KEY_PAGE_UP},  {GDK_KEY_Page_Down, KEY_PAGE_DOWN},
    {GDK_KEY_KP_Page_Down, KEY_PAGE_DOWN}, {GDK_KEY_End, KEY_END},
    {GDK_KEY_KP_End, KEY_END},          {GDK_KEY_Home, KEY_HOME},
    {GDK_KEY_KP_Home, KEY_HOME},        {GDK_KEY_Left, KEY_LEFT},
    {GDK_KEY_KP_Left, KEY_LEFT},        {GDK_KEY_Up, KEY_UP},
    {GDK_KEY_KP_Up, KEY_UP},            {GDK_KEY_Right, KEY_RIGHT},
    {GDK_KEY_KP_Right, KEY_RIGHT},      {GDK_KEY_Down, KEY_DOWN},
    {GDK_KEY_KP_Down, KEY_DOWN},        {GDK_KEY_Insert, KEY_INSERT},
    {GDK_KEY_KP_Insert, KEY_INSERT},    {GDK_KEY_Delete, KEY_DELETE},
    {GDK_KEY_KP_Delete, KEY_DELETE},
};

}  // namespace

int gtk_key_number(unsigned symbol) {
    if (symbol >= GDK_KEY_a && symbol <= GDK_KEY_z) return static_cast<int>(symbol - GDK_KEY_a) + 'A';
    if (symbol >= GDK_KEY_A && symbol <= GDK_KEY_Z) return static_cast<int>(symbol - GDK_KEY_A) + 'A';
    if (symbol >= GDK_KEY_0 && symbol <= GDK_KEY_9) return static_cast<int>(symbol - GDK_KEY_0) + '0';
    if (symbol >= GDK_KEY_F1 && symbol <= GDK_KEY_F12)
        return static_cast<int>(symbol - GDK_KEY_F1) + KEY_F1;
    for (const KeyMapping& mapping : NAMED_KEYS)
        if (mapping.symbol == symbol) return mapping.number;
    return 0;
}

KeyModifiers gtk_key_modifiers(unsigned state) {
    KeyModifiers modifiers;
    modifiers.shift = (state & GDK_SHIFT_MASK) != 0;
    modifiers.control = (state & GDK_CONTROL_MASK) != 0;
    modifiers.alt = (state & GDK_MOD1_MASK) != 0;
    return modifiers;
}
