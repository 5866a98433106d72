// A code asked for over the picture: what typing and pasting put in it, and its page read back
// from a frame glyph by glyph, whole, as a player sees it.
#include <gtest/gtest.h>

#include <string>
#include <utility>
#include <vector>

#include "host/overlay/code_prompt.h"
#include "machine/png_image.h"
#include "machine/screen.h"
#include "support/help_reading.h"

namespace gx {
namespace {

RgbImage drawn(const CodePrompt& prompt) {
    std::vector<uint32_t> frame(Screen::kWidth * Screen::kHeight, 0xDEADBEEF);
    drawCodePrompt(frame, prompt);
    RgbImage picture{Screen::kWidth, Screen::kHeight,
                     std::vector<uint8_t>(Screen::kWidth * Screen::kHeight * 3)};
    for (size_t i = 0; i < frame.size(); ++i)
        for (int k = 0; k < 3; ++k) picture.rgb[3 * i + k] = (frame[i] >> (16 - 8 * k)) & 0xFF;
    return picture;
}

CodePrompt joining(std::string typed, bool refused) {
    CodePrompt p;
    p.title = "Join a room";
    p.question = "The room's code:";
    p.enter = "join";
    p.refusal =
        "That is no room code: a room's code is 24 letters and digits, as the room shows it.";
    p.typed = std::move(typed);
    p.refused = refused;
    return p;
}

TEST(CodePrompt, TakesLettersDigitsAndDashesUpToItsLine) {
    const std::string full(CodePrompt::kMaxChars, 'A');
    struct Case {
        std::string before;
        const char* typed;  // nullptr: Backspace
        std::string after;
        bool changed;
    } cases[] = {
        {"", "7kq3-M0", "7kq3-M0", true},
        // A paste as it comes: blanks, a line's end and other characters are left out.
        {"7KQ3", " -m0zd\r\n", "7KQ3-m0zd", true},
        {"7KQ3", "#\t\xc3\xa9 ", "7KQ3", false},
        {"7KQ3", nullptr, "7KQ", true},
        {"", nullptr, "", false},
        // No more than the line holds, however much is pasted.
        {full.substr(1), "BCD", full.substr(1) + "B", true},
        {full, "B", full, false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.before + (c.typed ? std::string(" + ") + c.typed : " + Backspace"));
        CodePrompt p = joining(c.before, false);
        EXPECT_EQ(c.typed ? p.type(c.typed) : p.erase(), c.changed);
        EXPECT_EQ(p.typed, c.after);
    }
}

// The page as a player reads it: each line whole, in its place, the title and the refusal in the
// accent colour; a code as long as the line takes, and its cursor, within the margin.
TEST(CodePrompt, ThePageReadsBackWholeWithTheCodeAndTheRefusal) {
    const test::HelpReading refused = test::expectWholeLines(drawn(joining("7KQ3-M0", true)));
    std::vector<std::pair<int, std::string>> lines;
    for (const test::HelpReadLine& l : refused.lines) lines.emplace_back(l.top, l.text);
    const std::vector<std::pair<int, std::string>> expected = {
        {5, " Join a room"},
        {25, " The room's code:"},
        {35, " > 7KQ3-M0_"},
        {55, " That is no room code: a room's code is"},
        {65, " 24 letters and digits, as the room"},
        {75, " shows it."},
        {165, " Enter  join"},
        {175, " Esc    leave"},
        {185, " Ctrl+V paste"},
    };
    EXPECT_EQ(lines, expected);
    ASSERT_EQ(refused.lines.size(), expected.size());
    for (size_t i : {0, 3, 4, 5})
        EXPECT_EQ(refused.lines[i].colours.find('i'), std::string::npos)
            << "not in the accent colour: " << refused.lines[i].text;
    EXPECT_EQ(refused.lines[2].colours, " a iiiiiiii");
    EXPECT_EQ(refused.lines[6].label(), "Enter");

    // Before a code was refused, none is said; a full line stays within the margin.
    const std::string longest(CodePrompt::kMaxChars, 'W');
    const test::HelpReading fresh = test::expectWholeLines(drawn(joining(longest, false)));
    std::string texts;
    for (const test::HelpReadLine& l : fresh.lines) texts += l.text + "\n";
    EXPECT_EQ(texts, " Join a room\n The room's code:\n > " + longest +
                         "_\n Enter  join\n Esc    leave\n Ctrl+V paste\n");
}

}  // namespace
}  // namespace gx
