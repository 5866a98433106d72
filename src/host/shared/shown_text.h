// Text from outside the program (a file's line, a name a file gives) as a message shows it.
#pragma once

#include <cstddef>
#include <string>
#include <string_view>

namespace gx {

// Text from a file as a message shows it: cut to `longest` characters, every byte that is not
// printable (control characters, escapes, DEL) as \xNN, so that nothing a file holds can reach a
// terminal or the picture as anything but plain text.
std::string shownText(std::string_view raw, size_t longest = 80);

}  // namespace gx
