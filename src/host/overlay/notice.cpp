/*
 * Breaks a message into lines and draws them as a centred band over the frame. drawNotice does not
 * wrap: it takes the lines as given, so noticeLines has to run first with a width that fits the
 * picture.
 */
#include "host/overlay/notice.h"

#include <algorithm>

#include "machine/screen.h"

namespace gx {

std::vector<std::string> noticeLines(const std::string& text, int columns) {
    std::vector<std::string> lines;
    std::string rest = text;
    // At least 1, since a width of 0 would cut nothing off and the loop would never end.
    const size_t width = static_cast<size_t>(std::max(columns, 1));
    while (rest.size() > width) {
        // The search includes the position just after a full line, so "hello world" at 5 columns
        // gives "hello" and "world".
        size_t cut = rest.rfind(' ', width);
        // A word too long for the line is split at the width. A blank at position 0 counts as
        // none, or it would yield an empty line.
        if (cut == std::string::npos || cut == 0) cut = width;
        lines.push_back(rest.substr(0, cut));
        rest = rest.substr(rest[cut] == ' ' ? cut + 1 : cut);
    }
    if (!rest.empty()) lines.push_back(rest);
    return lines;
}

void drawNotice(std::span<uint32_t> frame, const std::vector<std::string>& lines,
                const HelpColours& colours) {
    if (lines.empty() || frame.size() < static_cast<size_t>(Screen::kWidth) * Screen::kHeight)
        return;
    size_t widest = 0;
    for (const std::string& l : lines) widest = std::max(widest, l.size());
    // A margin of half a glyph around the text, and a line and a half a line.
    const int lineHeight = 12;
    // Clamped to the picture so that the fill below stays inside the frame however long the text
    // is.
    const int w = std::min(static_cast<int>(widest) * 8 + 8, int{Screen::kWidth});
    const int h = std::min(static_cast<int>(lines.size()) * lineHeight + 4, int{Screen::kHeight});
    const int x0 = (Screen::kWidth - w) / 2, y0 = (Screen::kHeight - h) / 2;
    for (int y = y0; y < y0 + h; ++y)
        std::fill_n(frame.begin() + y * Screen::kWidth + x0, w, colours.paper);
    for (size_t i = 0; i < lines.size(); ++i) {
        const int x = x0 + 4 + (static_cast<int>(widest - lines[i].size()) * 8) / 2;
        drawText(frame, lines[i], x, y0 + 4 + static_cast<int>(i) * lineHeight, colours.ink);
    }
}

}  // namespace gx
