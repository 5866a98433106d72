/*
 * Paints the state marks into the frame about to be presented, as boxes stacked down the strip
 * right of the board. drawIndicators takes the state in a fixed order with one running `y`: each
 * box lays its paper, draws over it, then moves `y` past itself and a gap of three, so an absent
 * mark leaves no hole. Boxes, art and small letters go through put, which clips to the screen but
 * relies on the frame size checked once at the start. lastGameMark prepares the strings and the
 * key that the last-game box prints.
 */
#include "host/overlay/indicators.h"

#include <algorithm>
#include <cctype>
#include <cstring>
#include <initializer_list>
#include <vector>

#include "host/keys/window_keys.h"
#include "machine/screen.h"

namespace gx {
namespace {

using Art = std::initializer_list<const char*>;

// '#' is drawn, '.' lets what is beneath show.
constexpr Art kKeyboard = {
    "################",  //
    "#..............#",  //
    "#.#.#.#.#.#.#..#",  //
    "#..............#",  //
    "#..#.#.#.#.#.#.#",  //
    "#..............#",  //
    "#...########...#",  //
    "#..............#",  //
    "################",  //
};
constexpr Art kSpeaker = {
    "....##..",  //
    "...#.#..",  //
    "###..#..",  //
    "#....#..",  //
    "#....#..",  //
    "#....#..",  //
    "###..#..",  //
    "...#.#..",  //
    "....##..",  //
};
constexpr Art kWaves = {
    "..#..",  //
    "#..#.",  //
    ".#..#",  //
    ".#..#",  //
    ".#..#",  //
    ".#..#",  //
    ".#..#",  //
    "#..#.",  //
    "..#..",  //
};
// Nine rows like the other art, the first and last blank, so that drawn at the same top as the
// keyboard or the speaker it crosses the middle of their height.
constexpr Art kCross = {
    ".......",  //
    "#.....#",  //
    ".#...#.",  //
    "..#.#..",  //
    "...#...",  //
    "..#.#..",  //
    ".#...#.",  //
    "#.....#",  //
    ".......",  //
};
constexpr Art kPlaying = {
    "##.......",  //
    "####.....",  //
    "######...",  //
    "########.",  //
    "#########",  //
    "########.",  //
    "######...",  //
    "####.....",  //
    "##.......",  //
};
constexpr Art kPaused = {
    "###...###",  //
    "###...###",  //
    "###...###",  //
    "###...###",  //
    "###...###",  //
    "###...###",  //
    "###...###",  //
    "###...###",  //
    "###...###",  //
};
constexpr Art kEnded = {
    "#########",  //
    "#########",  //
    "#########",  //
    "#########",  //
    "#########",  //
    "#########",  //
    "#########",  //
    "#########",  //
    "#########",  //
};

// Both edges belong to the margin, hence the + 1: 319 - 293 + 1 = 27 pixels.
constexpr int kBoxWidth = kIndicatorRight - kIndicatorLeft + 1;

// Clips against the screen, not against the span: a frame shorter than width times height would be
// written past its end, so callers must have checked its size.
void put(std::span<uint32_t> frame, int x, int y, uint32_t colour) {
    if (x < 0 || y < 0 || x >= Screen::kWidth || y >= Screen::kHeight) return;
    frame[static_cast<size_t>(y) * Screen::kWidth + x] = colour;
}

void fill(std::span<uint32_t> frame, int x0, int y0, int w, int h, uint32_t colour) {
    for (int y = y0; y < y0 + h; ++y)
        for (int x = x0; x < x0 + w; ++x) put(frame, x, y, colour);
}

void drawArt(std::span<uint32_t> frame, const Art& art, int x0, int y0, uint32_t colour) {
    int y = y0;
    for (const char* row : art) {
        for (int x = 0; row[x] != '\0'; ++x)
            if (row[x] == '#') put(frame, x0 + x, y, colour);
        ++y;
    }
}

// Measures the first row only, so an art needs at least one row, and the rows must be equally long
// for it to be centred properly.
int widthOf(const Art& art) {
    int w = 0;
    while ((*art.begin())[w] != '\0') ++w;
    return w;
}

// Letters three pixels wide and five high, a pixel apart, for words in the narrow margin: each
// row a number of three bits, the left pixel the highest.
constexpr char kSmallChars[] = "ABCDEFGHIJKLMNOPQRSTUVWXYZ0123456789:";
// Runs parallel to kSmallChars: a character's index there picks its glyph here, so both must grow
// together and in the same order. A's first row, 2, is binary 010 and gives ".#."; its second, 5,
// is 101 and gives "#.#".
constexpr uint8_t kSmallGlyphs[][5] = {
    {2, 5, 7, 5, 5}, {6, 5, 6, 5, 6}, {3, 4, 4, 4, 3}, {6, 5, 5, 5, 6}, {7, 4, 6, 4, 7},  // A-E
    {7, 4, 6, 4, 4}, {3, 4, 5, 5, 3}, {5, 5, 7, 5, 5}, {7, 2, 2, 2, 7}, {1, 1, 1, 5, 2},  // F-J
    {5, 5, 6, 5, 5}, {4, 4, 4, 4, 7}, {5, 7, 5, 5, 5}, {6, 5, 5, 5, 5}, {2, 5, 5, 5, 2},  // K-O
    {6, 5, 6, 4, 4}, {2, 5, 5, 6, 3}, {6, 5, 6, 5, 5}, {3, 4, 2, 1, 6}, {7, 2, 2, 2, 2},  // P-T
    {5, 5, 5, 5, 7}, {5, 5, 5, 5, 2}, {5, 5, 5, 7, 5}, {5, 5, 2, 5, 5}, {5, 5, 2, 2, 2},  // U-Y
    {7, 1, 2, 4, 7}, {7, 5, 5, 5, 7}, {2, 6, 2, 2, 7}, {6, 1, 2, 4, 7}, {6, 1, 2, 1, 6},  // Z-3
    {5, 5, 7, 1, 1}, {7, 4, 6, 1, 6}, {3, 4, 7, 5, 7}, {7, 1, 2, 2, 2}, {7, 5, 7, 5, 7},  // 4-8
    {7, 5, 7, 1, 6}, {0, 2, 0, 2, 0},                                                     // 9, :
};
constexpr int kSmallAdvance = 4, kSmallLine = 6;

// A line of the small letters centred in the margin at `y`; what they lack is left blank.
void drawSmall(std::span<uint32_t> frame, const std::string& text, int y, uint32_t colour) {
    // The last letter needs no gap after it, hence the - 1. "DEC 21" takes 6 * 4 - 1 = 23 pixels
    // and starts at 293 + (27 - 23) / 2 = 295; seven characters, 27 pixels, are the most that fit
    // the box.
    const int width = static_cast<int>(text.size()) * kSmallAdvance - 1;
    int x = kIndicatorLeft + (kBoxWidth - width) / 2;
    for (const char ch : text) {
        const char* at = std::strchr(kSmallChars, std::toupper(static_cast<unsigned char>(ch)));
        // strchr also finds the terminating zero, which would index one past the last glyph, so a
        // zero character is ruled out here.
        if (ch != '\0' && at) {
            const uint8_t* glyph = kSmallGlyphs[at - kSmallChars];
            for (int row = 0; row < 5; ++row)
                for (int col = 0; col < 3; ++col)
                    if (glyph[row] & (4 >> col)) put(frame, x + col, y + row, colour);
        }
        // Advances for characters without a glyph too, which is how a blank gets its width.
        x += kSmallAdvance;
    }
}

}  // namespace

LastGameMark lastGameMark(std::time_t written, int moves, std::time_t now) {
    LastGameMark mark;
    std::tm at{}, today{};
    localtime_r(&written, &at);
    localtime_r(&now, &today);
    char text[16];
    std::strftime(text, sizeof text, "%H:%M", &at);
    mark.time = text;
    // The day of the year alone would take the same day of another year for today, so the year is
    // compared as well. Both times are local, so the day changes at local midnight.
    if (at.tm_year != today.tm_year || at.tm_yday != today.tm_yday) {
        static constexpr const char* kMonths[] = {"JAN", "FEB", "MAR", "APR", "MAY", "JUN",
                                                  "JUL", "AUG", "SEP", "OCT", "NOV", "DEC"};
        // The month comes from this table and not from strftime, whose names follow the locale and
        // could hold letters the small font lacks.
        mark.day = std::string(kMonths[at.tm_mon]) + " " + std::to_string(at.tm_mday);
    }
    mark.moves = moves;
    // The first row for this action that has a letter wins. If there is none, the mark keeps the
    // default key of its struct.
    for (const WindowKey& row : kWindowKeys)
        if (row.key == HostKey::TakeUpLastGame && row.letter != 0) {
            mark.key = static_cast<char>(std::toupper(static_cast<unsigned char>(row.letter)));
            break;
        }
    return mark;
}

void drawIndicators(std::span<uint32_t> frame, const IndicatorState& s, const HelpColours& c) {
    // The one size check that the unchecked writes in put depend on; a frame too small is left
    // untouched.
    if (frame.size() < static_cast<size_t>(Screen::kWidth) * Screen::kHeight) return;
    // The marks, from the board's top down.
    int y = kIndicatorTop + 2;
    // Captures `y` by reference, so each call places its box below the one before. Art of nine
    // rows makes a box of 9 + 6 = 15, three pixels of paper above and below, and moves `y` on by
    // 18. `over` is centred by its own width and drawn last, so it lies on top of the art.
    auto boxed = [&](const Art& art, uint32_t colour, const Art* over = nullptr) {
        const int h = static_cast<int>(art.size()) + 6;
        fill(frame, kIndicatorLeft, y, kBoxWidth, h, c.paper);
        const int x = kIndicatorLeft + (kBoxWidth - widthOf(art)) / 2;
        drawArt(frame, art, x, y + 3, colour);
        if (over)
            drawArt(frame, *over, kIndicatorLeft + (kBoxWidth - widthOf(*over)) / 2, y + 3,
                    c.accent);
        y += h + 3;
    };
    if (s.replay == ReplayMark::Playing) boxed(kPlaying, c.accent);
    if (s.replay == ReplayMark::Paused) boxed(kPaused, c.accent);
    if (s.replay == ReplayMark::Ended) boxed(kEnded, c.accent);
    if (s.keyboardPointer) boxed(kKeyboard, c.ink);
    // A pointer that is on takes precedence, so the plain and the crossed keyboard never show
    // together.
    if (!s.keyboardPointer && s.keyboardPointerOff) boxed(kKeyboard, c.dim, &kCross);
    // A volume shown while muted still gets the box with its meter, only dimmed.
    if (s.muted || s.volumeShown) {
        // The speaker, crossed out when muted; under it, for a moment, the meter and percent.
        const int h = 15 + (s.volumeShown ? 44 : 0);
        fill(frame, kIndicatorLeft, y, kBoxWidth, h, c.paper);
        const int sx = kIndicatorLeft + 4;
        drawArt(frame, kSpeaker, sx, y + 3, c.ink);
        // The speaker's art is 8 wide, so starting 10 further right leaves two pixels between it
        // and the waves or the cross.
        drawArt(frame, s.muted ? kCross : kWaves, sx + 10, y + 3, s.muted ? c.accent : c.ink);
        if (s.volumeShown) {
            // Ten steps from the bottom up, each a tenth of the level.
            const int lit = (std::clamp(s.volume, 0, 100) + 5) / 10;
            const int meterX = kIndicatorLeft + (kBoxWidth - 12) / 2;
            // Step 0 is the lowest bar, at y + 42, and step 9 the highest, at y + 15: two rows
            // drawn, one left as a gap. `lit` rounds to the nearest ten, so a volume of 4 lights
            // none, 5 lights one and 95 lights all ten. Muted, no step is lit.
            for (int step = 0; step < 10; ++step)
                fill(frame, meterX, y + 15 + 27 - 3 * step, 12, 2,
                     step < lit && !s.muted ? c.accent : c.dim);
            const std::string percent = std::to_string(std::clamp(s.volume, 0, 100));
            drawText(frame, percent,
                     kIndicatorLeft + (kBoxWidth - 8 * static_cast<int>(percent.size())) / 2,
                     y + 15 + 32, s.muted ? c.dim : c.ink);
        }
        y += h + 3;
    }
    if (s.lastGame) {
        // "Last game", when, the moves; the key, as a key cap; "takes it up".
        const LastGameMark& g = *s.lastGame;
        // Gathered first because the number of lines, five or six with the day, sets where the key
        // cap stands and how high the box is.
        std::vector<std::string> above = {"LAST", "GAME"};
        if (!g.day.empty()) above.push_back(g.day);
        above.push_back(g.time);
        above.push_back(std::to_string(g.moves));
        above.push_back(g.moves == 1 ? "MOVE" : "MOVES");
        const char* const below[] = {"TAKES", "IT UP"};
        const int capTop = y + 3 + kSmallLine * static_cast<int>(above.size()) + 1;
        // With six lines the cap starts 3 + 36 + 1 = 40 below `y` and the box is 40 + 12 + 3 + 12
        // + 1 = 68 high. With each other mark at its tallest above it, it covers rows 120 to 187,
        // just clear of the saved line that starts at 188. A taller mark would run into that line.
        const int h = capTop - y + 12 + 3 + kSmallLine * 2 + 1;
        fill(frame, kIndicatorLeft, y, kBoxWidth, h, c.paper);
        int line = y + 3;
        for (const std::string& text : above) {
            drawSmall(frame, text, line, c.ink);
            line += kSmallLine;
        }
        const int capLeft = kIndicatorLeft + (kBoxWidth - 12) / 2;
        // A filled square with a smaller one of paper inside leaves an outline one pixel thick.
        fill(frame, capLeft, capTop, 12, 12, c.accent);
        fill(frame, capLeft + 1, capTop + 1, 10, 10, c.paper);
        drawText(frame, std::string(1, g.key), capLeft + 2, capTop + 2, c.accent);
        line = capTop + 12 + 3;
        for (const char* text : below) {
            drawSmall(frame, text, line, c.ink);
            line += kSmallLine;
        }
        y += h + 3;
    }
    if (!s.savedShot.empty()) {
        // Along the bottom, below the game's last text line.
        std::string text = "Saved " + s.savedShot;
        // 35 characters and three dots make 38, which at eight pixels each plus the margins is 312
        // of the 320 across.
        if (text.size() > 38) text = text.substr(0, 35) + "...";
        const int w = static_cast<int>(text.size()) * 8 + 8;
        const int x0 = (Screen::kWidth - w) / 2;
        fill(frame, x0, Screen::kHeight - 12, w, 12, c.paper);
        drawText(frame, text, x0 + 4, Screen::kHeight - 10, c.ink);
    }
}

}  // namespace gx
