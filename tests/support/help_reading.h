// Reading the help page back from a 320x200 picture of it, without knowing its layout: its lines
// are found where a row of the 8-pixel grid's cells reads as glyphs of the machine's font and
// accounts for every pixel of ink around it. A glyph cut, squeezed or touched by another line
// reads as no glyph at all.
#pragma once

#include <gtest/gtest.h>

#include <cstdint>
#include <set>
#include <string>
#include <vector>

#include "host/overlay/help_overlay.h"
#include "machine/font.h"
#include "machine/png_image.h"

namespace gx::test {

struct HelpReadLine {
    int top = 0;          // the pixel row of its glyphs' top
    std::string text;     // a character a cell, from column 0
    std::string colours;  // a letter a cell: 'a' accent, 'i' ink, ' ' blank
    // The words in the accent colour at its start: the line's label ("" for none).
    std::string label() const {
        size_t end = 0;
        while (end < colours.size() && (colours[end] == 'a' || (colours[end] == ' ' && end == 0)))
            ++end;
        std::string l = text.substr(0, end);
        while (!l.empty() && l.front() == ' ') l.erase(l.begin());
        while (!l.empty() && l.back() == ' ') l.pop_back();
        return l;
    }
};

struct HelpReading {
    std::vector<HelpReadLine> lines;
    std::vector<std::string> faults;  // pixels of no line, of no colour of the page's
};

inline HelpReading readHelp(const RgbImage& picture) {
    constexpr int W = 320, H = 200;
    HelpReading r;
    if (picture.width != W || picture.height != H) {
        r.faults.push_back("the picture is not 320x200");
        return r;
    }
    // Each pixel as the page's colour it is: '.' paper, 'i' ink, 'a' accent, '!' none of them.
    std::vector<char> kind(W * H);
    auto is = [&](size_t i, HelpRgb c) {
        return picture.rgb[3 * i] == c.r && picture.rgb[3 * i + 1] == c.g &&
               picture.rgb[3 * i + 2] == c.b;
    };
    for (size_t i = 0; i < kind.size(); ++i)
        kind[i] = is(i, kHelpPaper) ? '.' : is(i, kHelpInk) ? 'i' : is(i, kHelpAccent) ? 'a' : '!';
    auto at = [&](int x, int y) { return kind[static_cast<size_t>(y) * W + x]; };
    // A cell read as a character and its colour; 0 when it is no glyph.
    auto cell = [&](int col, int top, char* colour) -> char {
        *colour = ' ';
        for (int dy = 0; dy < 8; ++dy)
            for (int dx = 0; dx < 8; ++dx) {
                const char k = at(8 * col + dx, top + dy);
                if (k == '.') continue;
                if (k == '!' || (*colour != ' ' && k != *colour)) return 0;
                *colour = k;
            }
        for (char32_t c = 32; c < 127; ++c) {
            const Glyph& g = glyphFor(c);
            bool same = true;
            for (int dy = 0; dy < 8 && same; ++dy)
                for (int dx = 0; dx < 8 && same; ++dx)
                    same = ((g[dy] & (0x80 >> dx)) != 0) == (at(8 * col + dx, top + dy) != '.');
            if (same) return static_cast<char>(c);
        }
        return 0;
    };
    std::vector<bool> covered(H, false);
    for (int y = 0; y < H; ++y) {
        bool ink = false;
        for (int x = 0; x < W && !ink; ++x) ink = at(x, y) != '.';
        if (!ink || covered[y]) continue;
        // The line this row belongs to starts at most 7 rows up: the first top from which every
        // cell of the row reads as a glyph.
        bool found = false;
        for (int top = std::max(0, y - 7); top <= y && top + 8 <= H && !found; ++top) {
            if (!r.lines.empty() && top < r.lines.back().top + 8) continue;
            HelpReadLine line{top, "", ""};
            bool whole = true;
            for (int col = 0; col < W / 8 && whole; ++col) {
                char colour = ' ';
                const char c = cell(col, top, &colour);
                whole = c != 0;
                line.text += c;
                line.colours += colour;
            }
            // Every cell a glyph: a cell that reads as none makes it no line.
            if (!whole) continue;
            found = true;
            while (!line.text.empty() && line.text.back() == ' ') {
                line.text.pop_back();
                line.colours.pop_back();
            }
            for (int k = top; k < top + 8; ++k) covered[k] = true;
            r.lines.push_back(line);
        }
        if (!found) {
            r.faults.push_back("row " + std::to_string(y) +
                               " holds ink of no whole line of glyphs");
            covered[y] = true;
        }
    }
    for (int y = 0; y < H; ++y)
        for (int x = 0; x < W; ++x)
            if (at(x, y) == '!') {
                r.faults.push_back("pixel (" + std::to_string(x) + ", " + std::to_string(y) +
                                   ") is of no colour of the page");
                return r;
            }
    return r;
}

// The checks a picture of a page in the help's look must pass, whatever draws it: every line
// read back whole, a gap of paper between lines and a margin all round. Returns what it read.
inline HelpReading expectWholeLines(const RgbImage& picture) {
    const HelpReading page = readHelp(picture);
    for (const std::string& f : page.faults) ADD_FAILURE() << f;
    if (page.lines.empty()) {
        ADD_FAILURE() << "no line on the page";
        return page;
    }
    for (size_t i = 1; i < page.lines.size(); ++i)
        EXPECT_GE(page.lines[i].top, page.lines[i - 1].top + 9)
            << "no gap above the line: " << page.lines[i].text;
    // A margin of paper all round: nothing reaches, or is cut at, an edge.
    EXPECT_GE(page.lines.front().top, 3);
    EXPECT_LE(page.lines.back().top + 8, 200 - 3);
    for (const HelpReadLine& line : page.lines) {
        EXPECT_EQ(line.text[0], ' ') << "ink in the left margin: " << line.text;
        EXPECT_LE(line.text.size(), 39u) << "ink in the right margin: " << line.text;
    }
    return page;
}

// The checks a picture of the help's page must pass, whatever draws it: its lines whole (above),
// every control's label and key present, and no line that runs on into the next. The window tests
// put its captures through the same.
inline void expectAWholeHelpPage(const RgbImage& picture) {
    const HelpReading page = expectWholeLines(picture);
    ASSERT_FALSE(page.lines.empty());
    std::set<std::string> labels;
    std::string all;
    for (const HelpReadLine& line : page.lines) {
        SCOPED_TRACE(line.text);
        if (!line.label().empty()) labels.insert(line.label());
        // A line reads whole: it does not stop on a word the next line would have to finish.
        const std::string last = line.text.substr(line.text.find_last_of(' ') + 1);
        for (const char* dangling : {"the", "a", "and", "or", "with", "to", "of", "is"})
            EXPECT_NE(last, dangling) << "runs on into the next line";
        EXPECT_NE(line.text.back(), ',') << "runs on into the next line";
        all += line.text + "\n";
    }
    const std::set<std::string> controls = {"Mouse", "Keys",   "F2",    "Pad",    "Touch",
                                            "Undo",  "Screen", "Sound", "Window", "Help"};
    EXPECT_EQ(labels, controls);
    for (const char* key : {"left",  "right", "5 or q", "Enter",  "Esc",    "y or n",    "arrows",
                            "Shift", "Space", "stick",  "d-pad",  "RB",     "LB",        "Start",
                            "Back",  "tap",   "hold",   "Ctrl+Z", "Ctrl+Y", "Alt+Enter", "F12",
                            "F9",    "F10",   "F11",    "F1",     "F3",     "Guide",     "options"})
        EXPECT_NE(all.find(key), std::string::npos) << key << " is not on the page:\n" << all;
}

}  // namespace gx::test
