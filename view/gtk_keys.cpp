// GDK key symbols onto View's key numbers. Only keys View gives meaning to need a number;
// every other key goes on to the focused control, and a printable character is offered to
// View as typed text first (it becomes a key event only for a canvas text face).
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

std::string gtk_typed_character(uint32_t code) {
    // C0 and C1 controls, DEL, surrogates and values past Unicode type nothing.
    if (code < 0x20 || (code >= 0x7F && code < 0xA0) || (code >= 0xD800 && code < 0xE000) ||
        code > 0x10FFFF)
        return {};
    std::string bytes;
    if (code < 0x80) {
        bytes += static_cast<char>(code);
    } else if (code < 0x800) {
        bytes += static_cast<char>(0xC0 | (code >> 6));
        bytes += static_cast<char>(0x80 | (code & 0x3F));
    } else if (code < 0x10000) {
        bytes += static_cast<char>(0xE0 | (code >> 12));
        bytes += static_cast<char>(0x80 | ((code >> 6) & 0x3F));
        bytes += static_cast<char>(0x80 | (code & 0x3F));
    } else {
        bytes += static_cast<char>(0xF0 | (code >> 18));
        bytes += static_cast<char>(0x80 | ((code >> 12) & 0x3F));
        bytes += static_cast<char>(0x80 | ((code >> 6) & 0x3F));
        bytes += static_cast<char>(0x80 | (code & 0x3F));
    }
    return bytes;
}
