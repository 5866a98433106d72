// Key names as scripts and options write them, and the key texts the program receives.
#pragma once

#include <optional>
#include <string>
#include <string_view>

namespace gx {

// PC scan codes of the keys without a character.
namespace scan {
inline constexpr int kUp = 72, kDown = 80, kLeft = 75, kRight = 77, kHome = 71, kEnd = 79,
                     kPgUp = 73, kPgDn = 81, kIns = 82, kDel = 83, kF1 = 59, kF11 = 133, kF12 = 134;
}

// The key text for a name: a single character stands for itself; Enter, Esc, Space, Tab,
// Backspace, Up, Down, Left, Right, Home, End, PgUp, PgDn, Ins, Del and F1..F12 (any case) for
// their keys; U+ and four to six hex digits for any other character (U+00E4 is "ä", the key's
// text in UTF-8). Nothing for an unknown name.
std::optional<std::string> keyTextForName(std::string_view name);

// A character's UTF-8 bytes, as the window's text input gives it; nothing for a control
// character, a surrogate or a value past U+10FFFF.
std::optional<std::string> utf8For(char32_t cp);

// The name a script writes for a key text (the inverse of keyTextForName).
std::optional<std::string> nameForKeyText(std::string_view text);

}  // namespace gx
