// The help overlay: its page read back from a frame glyph by glyph, whole, and the file that
// remembers it was shown.
#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <set>
#include <vector>

#include "host/overlay/help_overlay.h"
#include "machine/font.h"
#include "machine/png_image.h"
#include "machine/screen.h"
#include "support/help_reading.h"
#include "support/temp_dir.h"

namespace gx {
namespace {

namespace fs = std::filesystem;

RgbImage pictureOf(const std::vector<uint32_t>& frame) {
    RgbImage picture{Screen::kWidth, Screen::kHeight,
                     std::vector<uint8_t>(Screen::kWidth * Screen::kHeight * 3)};
    for (size_t i = 0; i < frame.size(); ++i)
        for (int k = 0; k < 3; ++k) picture.rgb[3 * i + k] = (frame[i] >> (16 - 8 * k)) & 0xFF;
    return picture;
}

TEST(HelpOverlay, TheWholePageReadsBackWithGapsAndMargins) {
    std::vector<uint32_t> frame(Screen::kWidth * Screen::kHeight, 0xDEADBEEF);
    drawHelpOverlay(frame);
    const RgbImage picture = pictureOf(frame);
    test::expectAWholeHelpPage(picture);
    // Each line as it is listed, labels in the accent colour.
    const test::HelpReading page = test::readHelp(picture);
    ASSERT_EQ(page.lines.size(), helpLines().size());
    for (size_t i = 0; i < page.lines.size(); ++i)
        EXPECT_EQ(page.lines[i].label(), helpLines()[i].label) << page.lines[i].text;
}

// The player's own keys take the table's places: a long name carries its line on into the next,
// one that has none leaves its words out; where the long names would carry the page past its foot,
// they are left out for the options screen, and the page still reads back whole.
TEST(HelpOverlay, ThePlayersKeysAreNamedAndALongOneCarriesOn) {
    HelpKeys some;
    some.help = "F4";
    some.keyboardPointer = "Ctrl+Shift+P";  // too long for a label
    some.fullscreen = "Ctrl+Alt+Shift+KeypadEnter";
    some.padHelp = "";
    some.padOptions = "RS";
    some.padNo = "";
    HelpKeys all = some;  // and every window's key long
    all.undo = "Ctrl+Alt+Shift+Backspace";
    all.mute = "Ctrl+Alt+Shift+F9";
    all.volumeDown = "Ctrl+Alt+Shift+F10";
    all.volumeUp = "Ctrl+Alt+Shift+F11";
    all.screenshot = "Ctrl+Alt+Shift+PrintScreen";
    const struct {
        const char* what;
        HelpKeys keys;
        std::vector<const char*> shown, gone;
    } cases[] = {
        {"some long",
         some,
         {"F4: this page", "Ctrl+Shift+P: keyboard pointer", "KeypadEnter:", "F3, RS: options",
          "Y: castle? yes", "Ctrl+Z    redo: Ctrl+Y"},
         {"F1:", "LB", "this help", "Guide", "as the options show"}},
        {"all long",
         all,
         {"F4: this page", "keyboard pointer by its key:", "F3, RS: options",
          "other keys: as the options show", "redo: Ctrl+Y", "kings are taken"},
         {"Ctrl+Shift+P", "KeypadEnter", "Backspace", "PrintScreen", "F9", "F1:", "LB"}},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        std::vector<uint32_t> frame(Screen::kWidth * Screen::kHeight, 0xDEADBEEF);
        drawHelpOverlay(frame, c.keys);
        const test::HelpReading page = test::expectWholeLines(pictureOf(frame));
        EXPECT_EQ(page.lines.size(), helpLines(c.keys).size()) << "every line drawn";
        std::string text;
        for (const test::HelpReadLine& line : page.lines) text += line.text + "\n";
        for (const char* shown : c.shown)
            EXPECT_NE(text.find(shown), std::string::npos) << shown << "\n" << text;
        for (const char* gone : c.gone)
            EXPECT_EQ(text.find(gone), std::string::npos) << gone << "\n" << text;
    }
}

// A page drawn a pixel too low, or with lines a row apart, is caught.
TEST(HelpOverlay, TheReaderCatchesACutGlyphAndTouchingLines) {
    std::vector<uint32_t> frame(Screen::kWidth * Screen::kHeight, HelpColours::argb(kHelpPaper));
    // A line whose last row is lost at the edge, as a window too small for the page would lose it.
    drawText(frame, "Mouse gyp;", 8, 190, HelpColours::argb(kHelpAccent));
    std::fill_n(frame.begin() + 197 * Screen::kWidth, Screen::kWidth,
                HelpColours::argb(kHelpPaper));
    drawText(frame, "Keys gyp;", 8, 20, HelpColours::argb(kHelpAccent));
    drawText(frame, "Pad", 8, 28, HelpColours::argb(kHelpAccent));  // touching the line above
    RgbImage picture{Screen::kWidth, Screen::kHeight,
                     std::vector<uint8_t>(Screen::kWidth * Screen::kHeight * 3)};
    for (size_t i = 0; i < frame.size(); ++i)
        for (int k = 0; k < 3; ++k) picture.rgb[3 * i + k] = (frame[i] >> (16 - 8 * k)) & 0xFF;
    const test::HelpReading page = test::readHelp(picture);
    std::string lines;
    for (const auto& l : page.lines) lines += std::to_string(l.top) + ":" + l.text + "\n";
    EXPECT_EQ(lines, "20: Keys gyp;\n28: Pad\n") << "the cut line is no line";
    EXPECT_FALSE(page.faults.empty());
}

class HelpSeenFile : public ::testing::Test {
  protected:
    test::TempDir scratch;
    const fs::path dir = scratch.path();
};

TEST_F(HelpSeenFile, TheFirstStartShowsItAndTheNextDoNot) {
    const std::string file = (dir / "config/gambolix/seen-help").string();
    EXPECT_TRUE(helpDueOnce(file));
    EXPECT_TRUE(fs::is_regular_file(file));
    EXPECT_FALSE(helpDueOnce(file));
    EXPECT_FALSE(helpDueOnce(file));
    // Without a file to remember it by, the help never comes by itself.
    EXPECT_FALSE(helpDueOnce(std::nullopt));
}

TEST_F(HelpSeenFile, AFileThatCannotBeWrittenShowsItAgainNextTime) {
    std::ofstream(dir / "config") << "a file where the folder should be\n";
    const std::string file = (dir / "config/gambolix/seen-help").string();
    EXPECT_TRUE(helpDueOnce(file));
    EXPECT_TRUE(helpDueOnce(file));
}

}  // namespace
}  // namespace gx
