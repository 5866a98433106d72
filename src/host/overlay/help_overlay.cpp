#include "host/overlay/help_overlay.h"

#include <filesystem>
#include <fstream>
#include <system_error>

#include "host/files/folders.h"
#include "host/overlay/notice.h"
#include "machine/font.h"
#include "machine/screen.h"

namespace gx {

namespace {

// The longest text of a labelled line: from its column to the page's right margin.
constexpr size_t kLongestText = 39 - kHelpTextColumn;
// The longest key name a page too long for the whole list still shows.
constexpr size_t kShortKeyName = 9;

// The items a line is made of, those of a key or button that has none left out, `between` each.
std::string joined(const std::vector<std::pair<std::string, std::string>>& items,
                   const std::string& between) {
    std::string text;
    for (const auto& [name, what] : items) {
        if (name.empty()) continue;
        if (!text.empty()) text += between;
        text += name + what;
    }
    return text;
}

// Adds a line, carried on into the lines after it (without a label) where it is too long for the
// page.
void add(std::vector<HelpLine>& lines, const std::string& label, const std::string& text,
         bool windowOnly = false) {
    if (text.empty()) return;  // every key of the line has none
    if (text.size() <= kLongestText) {
        lines.push_back({label, text, kHelpTextColumn, windowOnly});
        return;
    }
    const std::vector<std::string> parts = noticeLines(text, static_cast<int>(kLongestText));
    for (size_t i = 0; i < parts.size(); ++i)
        lines.push_back({i == 0 ? label : "", parts[i], kHelpTextColumn, windowOnly});
}

// The page by the keys given; `shortened`: some keys left out, the options screen named for them.
std::vector<HelpLine> pageLines(const HelpKeys& k, bool shortened) {
    std::vector<HelpLine> lines;
    add(lines, "Mouse", "left: pick up a piece");
    add(lines, "", "right: drop it, judged");
    add(lines, "Keys", "5 or q: pick up    n: new game");
    add(lines, "", "Enter or e: drop, not judged");
    add(lines, "", "y or n: castle?    Esc: leave");
    // The keyboard pointer's lines go by its key, when the label's room holds it.
    if (!k.keyboardPointer.empty() && k.keyboardPointer.size() < kHelpTextColumn - 1)
        add(lines, k.keyboardPointer, "keyboard pointer on and off:");
    else if (k.keyboardPointer.empty() && shortened)
        add(lines, "", "keyboard pointer by its key:");
    else
        add(lines, "",
            (k.keyboardPointer.empty() ? "no key" : k.keyboardPointer) +
                ": keyboard pointer on and off:");
    add(lines, "", "arrows: a square (Shift: pixel)");
    add(lines, "", "Space: left    Enter: right");
    add(lines, "Pad", joined({{"stick, d-pad", ": move"}, {k.padLeft, ": left"}}, "    "));
    add(lines, "", joined({{k.padRight, ": right"}, {k.padDrop, ": drop, not judged"}}, "   "));
    const std::string castle = joined({{k.padYes, ""}, {k.padNo, ""}}, ", ");
    add(lines, "",
        joined({{castle, k.padYes.empty()  ? ": castle? no"
                         : k.padNo.empty() ? ": castle? yes"
                                           : ": castle?"},
                {k.padHelp, ": this help"}},
               "    "));
    const std::string hold = joined({{k.padNewGame, ": new"}, {k.padLeave, ": leave"}}, ", ");
    if (!hold.empty()) add(lines, "", "hold " + hold);
    add(lines, "Touch", "tap: left   hold still: right");
    add(lines, "Undo", joined({{k.undo, ""}, {k.redo.empty() ? "" : "redo: ", k.redo}}, "    "));
    add(lines, "Screen", joined({{k.fullscreen, ": full screen on, off"}}, ""));
    add(lines, "Sound",
        joined({{k.mute, ": mute"},
                {joined({{k.volumeDown, ""}, {k.volumeUp, ""}}, ", "), ": volume"}},
               "    "),
        true);
    const std::string options = joined({{k.options, ""}, {k.padOptions, ""}}, ", ");
    add(lines, "Window", joined({{k.screenshot, ": a PNG"}, {options, ": options"}}, "   "), true);
    if (shortened) add(lines, "", "other keys: as the options show", true);
    add(lines, "Help", joined({{k.help, ": this page; any key closes"}}, ""));
    lines.push_back({"", "No turns, no check: kings are taken.", 1});
    return lines;
}

}  // namespace

const std::vector<HelpLine>& helpLines() {
    static const std::vector<HelpLine> lines = helpLines(HelpKeys{});
    return lines;
}

std::vector<HelpLine> helpLines(const HelpKeys& k) {
    std::vector<HelpLine> lines = pageLines(k, false);
    if (lines.size() <= static_cast<size_t>(kHelpMostLines)) return lines;
    // Too many lines for the page, as long names carry theirs on: the window's keys with a long
    // name are left out, for the options screen to show.
    HelpKeys shorter = k;
    for (std::string* name : {&shorter.help, &shorter.options, &shorter.keyboardPointer,
                              &shorter.fullscreen, &shorter.screenshot, &shorter.mute,
                              &shorter.volumeDown, &shorter.volumeUp, &shorter.undo, &shorter.redo})
        if (name->size() > kShortKeyName) name->clear();
    return pageLines(shorter, true);
}

void drawText(std::span<uint32_t> frame, const std::string& text, int x, int y, uint32_t ink) {
    size_t pos = 0;
    for (int left = x; pos < text.size() && left + 8 <= Screen::kWidth; left += 8) {
        const Glyph& g = glyphFor(nextCodePoint(text, pos));
        if (left < 0 || y < 0 || y + 8 > Screen::kHeight) continue;
        for (int row = 0; row < 8; ++row)
            for (int col = 0; col < 8; ++col)
                if (g[row] & (0x80 >> col))
                    frame[static_cast<size_t>(y + row) * Screen::kWidth + left + col] = ink;
    }
}

void drawPage(std::span<uint32_t> frame, const std::vector<HelpLine>& lines,
              const HelpColours& colours) {
    if (frame.size() < static_cast<size_t>(Screen::kWidth) * Screen::kHeight) return;
    std::fill(frame.begin(), frame.begin() + Screen::kWidth * Screen::kHeight, colours.paper);
    for (size_t row = 0; row < lines.size(); ++row) {
        const HelpLine& line = lines[row];
        const int y = kHelpTop + static_cast<int>(row) * helpLinePitch(lines.size());
        drawText(frame, line.label, 8, y, colours.accent);
        drawText(frame, line.text, line.column * 8, y, colours.ink);
    }
}

void drawPageLines(std::span<uint32_t> frame, const std::vector<PageLine>& lines,
                   const HelpColours& colours) {
    if (frame.size() < static_cast<size_t>(Screen::kWidth) * Screen::kHeight) return;
    std::fill(frame.begin(), frame.begin() + Screen::kWidth * Screen::kHeight, colours.paper);
    const int pitch = helpLinePitch(lines.size());
    for (size_t i = 0; i < lines.size(); ++i)
        for (const PageLine::Part& p : lines[i].parts)
            drawText(frame, p.text, p.column * 8, kHelpTop + static_cast<int>(i) * pitch,
                     p.accent ? colours.accent : colours.ink);
}

void drawHelpOverlay(std::span<uint32_t> frame, const HelpKeys& keys, const HelpColours& colours) {
    drawPage(frame, keys == HelpKeys{} ? helpLines() : helpLines(keys), colours);
}

std::optional<std::string> helpSeenFile() {
    const std::string folder = userFolder(UserFolder::Config);
    if (folder.empty()) return std::nullopt;
    return folder + "/seen-help";
}

bool helpDueOnce(const std::optional<std::string>& seenFile) {
    if (!seenFile) return false;
    namespace fs = std::filesystem;
    std::error_code ec;
    const fs::path file(*seenFile);
    if (fs::exists(file, ec) || ec) return false;
    fs::create_directories(file.parent_path(), ec);
    std::ofstream(file) << "The help was shown once; F1 in the game shows it again.\n";
    return true;
}

}  // namespace gx
