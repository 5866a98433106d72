// Broken data sets, each played through the whole program: a copy of the built data folder with
// one thing broken, the real gambolix run headless in it, and what it must end with: status 1,
// one report line with the fault's text and the file at fault, and no sanitizer report. A few
// near misses of each rule load and play, and end with status 0.
#include <gtest/gtest.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cstdio>
#include <filesystem>
#include <functional>
#include <sstream>
#include <string>
#include <vector>

#include "machine/errors.h"
#include "machine/item_reader.h"
#include "machine/png_image.h"
#include "support/expectations.h"
#include "support/files.h"
#include "support/picture_bytes.h"
#include "support/run.h"
#include "support/test_machine.h"

namespace gx {
namespace {

namespace fs = std::filesystem;
using test::Bytes;
using test::imageFile;
using test::record;
using test::recordOf;
using test::slurp;
using test::spit;
using test::writePicture;

// ---- making broken files ----

// Where each item of a data file of commas and line ends stands: [start, end) byte offsets.
std::vector<std::pair<size_t, size_t>> itemSpans(const std::string& text) {
    std::vector<std::pair<size_t, size_t>> spans;
    size_t start = 0;
    for (size_t i = 0; i < text.size(); ++i) {
        if (text[i] != ',' && text[i] != '\r' && text[i] != '\n') continue;
        spans.push_back({start, i});
        if (text[i] == '\r' && i + 1 < text.size() && text[i + 1] == '\n') ++i;
        start = i + 1;
    }
    if (start < text.size()) spans.push_back({start, text.size()});
    return spans;
}

// The byte offset just after item n, counted from 1.
size_t endOfItem(const std::string& text, int n) {
    return itemSpans(text).at(static_cast<size_t>(n - 1)).second;
}

// Items 13 to 76 are the shades, row by row; the pair of square (c, r) is items 77 + 2(8r + c)
// and the one after it.
std::string replaceItems(const std::string& text, const std::vector<int>& items,
                         const std::string& with) {
    std::string out = text;
    const auto spans = itemSpans(text);
    for (auto it = items.rbegin(); it != items.rend(); ++it) {
        const auto [start, end] = spans.at(static_cast<size_t>(*it - 1));
        out.replace(start, end - start, with);
    }
    return out;
}

// Keeps the first `items` items of the data file (none: an empty file) and appends `tail`.
void cutDataFile(const fs::path& dir, int items, const std::string& tail) {
    const std::string text = slurp(dir / "chessdat.dat");
    spit(dir / "chessdat.dat", text.substr(0, items == 0 ? 0 : endOfItem(text, items)) + tail);
}

void removeFile(const fs::path& dir, const std::string& name) {
    ASSERT_TRUE(fs::remove(dir / name)) << name << " is not in the data set";
}

void replaceByFolder(const fs::path& dir, const std::string& name) {
    removeFile(dir, name);
    fs::create_directory(dir / name);
}

// ---- the table ----

enum class Reader { Owner, Stranger };

struct BadInput {
    std::string name;
    std::function<void(const fs::path&)> breakIt;
    int status = 1;
    std::string text;    // the fault's text; empty for a data set that must play
    std::string file;    // the file the report names; empty when it names none
    std::string script;  // what the player does; empty: nothing, the run ends at once
    Reader reader = Reader::Owner;
    std::function<void(const fs::path&)> check;  // more to check after a run that played
};

// Player moves, in driver units (two a pixel across). The side-2 pawn of a7 goes to c2 by the
// keyboard, which judges nothing, then takes the side-1 queen on the light square d1 with the
// right button and becomes a side-2 queen there: "queen21", a picture no start position shows.
const std::string kPromoteOnLight =
    "move 282 50\nkey 5\nmove 362 150\nkey e\nmove 402 170\nclick right\n";
// Picks the top right square (h8) with the left button.
const std::string kPickTopRight = "move 562 30\nclick left\n";

// The board a screenshot shows, square by square, against the pictures of the same data folder.
void expectSquareShows(const RgbImage& shot, int c, int r, const std::string& picture,
                       const fs::path& dir) {
    const test::StoredPicture stored = test::readImageFile(dir / (picture + ".PIC"));
    for (int y = 0; y < 20; ++y)
        for (int x = 0; x < 20; ++x) {
            const uint8_t* got = &shot.rgb[3 * ((20 + 20 * r + y) * 320 + 131 + 20 * c + x)];
            const auto want = test::shotColour(stored.at(x, y));
            ASSERT_TRUE(got[0] == want[0] && got[1] == want[1] && got[2] == want[2])
                << "square " << c << "," << r << " should show " << picture;
        }
}

std::vector<BadInput> badInputs() {
    std::vector<BadInput> t;
    auto fails = [&](std::string name, std::function<void(const fs::path&)> breakIt,
                     std::string text, std::string file, std::string script = "") {
        t.push_back({std::move(name),
                     std::move(breakIt),
                     1,
                     std::move(text),
                     std::move(file),
                     std::move(script),
                     Reader::Owner,
                     {}});
    };
    auto plays = [&](std::string name, std::function<void(const fs::path&)> breakIt,
                     std::string script = "") {
        t.push_back(
            {std::move(name), std::move(breakIt), 0, "", "", std::move(script), Reader::Owner, {}});
    };
    auto bounds = [](std::string picture, std::string text) {
        return [=](const fs::path& d) { spit(d / (picture + ".tpc"), text); };
    };
    auto image = [](std::string picture, Bytes bytes) {
        return [=](const fs::path& d) { spit(d / (picture + ".PIC"), bytes); };
    };
    auto without = [](std::string name) { return [=](const fs::path& d) { removeFile(d, name); }; };
    auto asFolder = [](std::string name) {
        return [=](const fs::path& d) { replaceByFolder(d, name); };
    };
    auto unreadable = [](std::string name) {
        return [=](const fs::path& d) { ::chmod((d / name).c_str(), 0); };
    };
    auto cutAfter = [](int items, std::string tail) {
        return [=](const fs::path& d) { cutDataFile(d, items, tail); };
    };
    auto untouched = [](const fs::path&) {};
    auto prepend = [](std::string name, std::string head) {
        return [=](const fs::path& d) { spit(d / name, head + slurp(d / name)); };
    };
    auto firstItem = [](std::string with) {
        return [=](const fs::path& d) {
            spit(d / "chessdat.dat", replaceItems(slurp(d / "chessdat.dat"), {1}, with));
        };
    };
    const Bytes square = recordOf(20, 20);  // 404 bytes; the data set's bounds give 1,600

    // The game data file.
    fails("DataFileMissing", without("chessdat.dat"), kFileNotFound, "chessdat.dat");
    fails("DataFileIsAFolder", asFolder("chessdat.dat"), kFileNotFound, "chessdat.dat");
    fails("DataFileUnreadable", unreadable("chessdat.dat"), kFileNotFound, "chessdat.dat");
    t.back().reader = Reader::Stranger;
    fails("DataFileEmpty", cutAfter(0, ""), kInputPastEnd, "chessdat.dat");
    fails("DataFileEndsInItem1", cutAfter(1, ""), kInputPastEnd, "chessdat.dat");
    fails("DataFileEndsAfterItem100AndAComma", cutAfter(100, ","), kInputPastEnd, "chessdat.dat");
    fails("DataFileEndsAfterItem203AndALineEnd", cutAfter(203, "\r\n"), kInputPastEnd,
          "chessdat.dat");
    plays("DataFileEndsInItem204", cutAfter(204, ""));
    // The file is read item by item, however long it is; only an item longer than the reader
    // keeps is refused.
    plays("DataFileAfter16MiBOfBlanks", prepend("chessdat.dat", std::string(16 << 20, ' ')));
    plays("DataFileTextItemAtTheLimit", firstItem(std::string(ItemReader::kMaxItemChars, 'p')));
    fails("DataFileTextItemPastTheLimit",
          firstItem(std::string(ItemReader::kMaxItemChars + 1, 'p')), kSubscriptOutOfRange,
          "chessdat.dat");
    {
        // Letters for every shade and for the start codes of the top row: all read as 0, so
        // the top row shows dark empty squares and every piece its dark-square picture, and
        // playing over them (pick-ups, drops, a refusal, new games) goes on as usual.
        BadInput letters;
        letters.name = "DataFileLettersReadAsZero";
        letters.status = 0;
        letters.breakIt = [](const fs::path& d) {
            std::vector<int> shades, topRow;
            for (int i = 13; i <= 76; ++i) shades.push_back(i);
            for (int c = 0; c < 8; ++c) topRow.push_back(78 + 2 * c);
            std::string text = slurp(d / "chessdat.dat");
            text = replaceItems(text, topRow, "x");
            text = replaceItems(text, shades, "dark");
            spit(d / "chessdat.dat", text);
        };
        letters.script =
            "wait 30\nshot start.png\n"
            "move 282 30\nclick left\nmove 322 30\nclick right\n"    // empty a8 onto empty b8
            "move 282 50\nkey 5\nmove 302 30\nkey e\n"               // a7 pawn onto a8 by key
            "move 322 170\nclick left\nmove 342 130\nclick right\n"  // b1 knight to c3
            "move 362 30\nkey q\nmove 382 30\nkey 5\nmove 402 30\nkey e\n"
            "move 300 100\nkey n\nmove 310 100\nclick left\nmove 300 30\nclick right\n"
            "key n\nmove 320 100\n";
        letters.check = [](const fs::path& d) {
            std::string error;
            const auto shot = readPng((d / "start.png").string(), &error);
            ASSERT_TRUE(shot) << error;
            test::TestMachine tm{d};
            Game g(tm.machine);
            g.loadGameData();
            // Every shade dark and the top row empty; the other squares hold their start codes.
            for (int r = 0; r < 8; ++r)
                for (int c = 0; c < 8; ++c) {
                    ASSERT_EQ(g.squareShade[c][r], 0);
                    const int code = r == 0 ? kDarkSquare : test::startCode(c, r);
                    ASSERT_EQ(g.startPosition[c][r], code);
                    expectSquareShows(*shot, c, r, test::squarePicture(code, 0), d);
                }
        };
        t.push_back(letters);
    }

    // Missing pictures: one the start board shows, one of the side panel, one needed only
    // once a promotion puts a side-2 queen on a light square.
    fails("BoardBoundsMissing", without("rook21.tpc"), kFileNotFound, "rook21.tpc");
    fails("BoardImageMissing", without("knight20.PIC"), kFileNotFound, "knight20.PIC");
    fails("PanelBoundsMissing", without("bishop.tpc"), kFileNotFound, "bishop.tpc");
    fails("PanelImageMissing", without("queen.PIC"), kFileNotFound, "queen.PIC");
    fails("PromotionBoundsMissing", without("queen21.tpc"), kFileNotFound, "queen21.tpc",
          kPromoteOnLight);
    fails("PromotionImageMissing", without("queen21.PIC"), kFileNotFound, "queen21.PIC",
          kPromoteOnLight);
    plays("PromotionPicturesPresent", untouched, kPromoteOnLight);
    fails("BoundsFileIsAFolder", asFolder("king.tpc"), kFileNotFound, "king.tpc");
    fails("ImageFileIsAFolder", asFolder("wsq.PIC"), kFileNotFound, "wsq.PIC");
    fails("ImageFileUnreadable", unreadable("wsq.PIC"), kFileNotFound, "wsq.PIC");
    t.back().reader = Reader::Stranger;

    // Bounds files.
    fails("BoundsFourNumbers", bounds("bsq", "0,0,20,0\r\n"), kInputPastEnd, "bsq.tpc");
    fails("BoundsEmpty", bounds("pawn", ""), kInputPastEnd, "pawn.tpc");
    plays("BoundsAfter2MiBOfBlanks", prepend("king.tpc", std::string(2 << 20, ' ')));
    // The panel king's 30 by 30, its third number written with leading zeros to the limit and
    // one past it.
    plays("BoundsNumberAtTheLimit",
          bounds("king", "0,0," + std::string(ItemReader::kMaxItemChars - 2, '0') + "30,0,30\r\n"));
    fails("BoundsNumberPastTheLimit",
          bounds("king", "0,0," + std::string(ItemReader::kMaxItemChars - 1, '0') + "30,0,30\r\n"),
          kSubscriptOutOfRange, "king.tpc");
    fails("BoundsFourNumbersAndAComma", bounds("bsq", "0,0,20,0,\r\n"), kSubscriptOutOfRange,
          "bsq.tpc");
    fails("BoundsEqualPair", bounds("wsq", "0,0,20,5,5\r\n"), kSubscriptOutOfRange, "wsq.tpc");
    plays("BoundsProduct16384", bounds("wsq", "0,0,128,0,128\r\n"));
    fails("BoundsProduct16385", bounds("wsq", "0,0,16385,0,1\r\n"), kSubscriptOutOfRange,
          "wsq.tpc");
    fails("BoundsProduct32768", bounds("king", "0,0,256,0,128\r\n"), kSubscriptOutOfRange,
          "king.tpc");
    // 65,936 would be 400 in a 16-bit count: still refused.
    fails("BoundsProductPast16Bits", bounds("bsq", "0,0,65936,0,1\r\n"), kSubscriptOutOfRange,
          "bsq.tpc");
    fails("BoundsHuge", bounds("bsq", "0,0,99999999999999999999,0,99999999999999999999\r\n"),
          kSubscriptOutOfRange, "bsq.tpc");
    fails("BoundsNegativeProduct", bounds("queen", "0,30,0,0,30\r\n"), kSubscriptOutOfRange,
          "queen.tpc");
    plays("BoundsNegativeNumbersPositiveProduct", bounds("queen", "-5,30,0,0,-30\r\n"));

    // Image files.
    fails("ImageEmpty", image("wsq", {}), kBadFileMode, "wsq.PIC");
    fails("ImageSixBytes", image("pawn", Bytes(6, 0)), kBadFileMode, "pawn.PIC");
    {
        Bytes shortByOne = imageFile(square);
        shortByOne.pop_back();
        fails("ImageOneByteShort", image("rook11", shortByOne), kBadFileMode, "rook11.PIC");
    }
    {
        Bytes fills = square;
        fills.resize(1600, 0);
        plays("ImageLengthFillsTheBuffer", image("bsq", imageFile(fills)));
        fills.push_back(0);
        fails("ImageLengthPastTheBuffer", image("bsq", imageFile(fills)), kSubscriptOutOfRange,
              "bsq.PIC");
        fails("ImageLengthFFFF", image("bsq", imageFile(Bytes(0xFFFF, 1))), kSubscriptOutOfRange,
              "bsq.PIC");
    }

    // Image records, as the put finds them. The put names the picture's image file.
    fails("RecordWidthZero", image("wsq", imageFile(record(0, 20, 400))), kIllegalFunctionCall,
          "wsq.PIC");
    fails("RecordHeightZero", image("bsq", imageFile(record(160, 0, 400))), kIllegalFunctionCall,
          "bsq.PIC");
    fails("RecordWidthNegative", image("pawn", imageFile(record(0x10000 - 240, 30, 900))),
          kIllegalFunctionCall, "pawn.PIC");
    fails("RecordHeightNegative", image("king", imageFile(record(240, 0x10000 - 30, 900))),
          kIllegalFunctionCall, "king.PIC");
    // 20 x 80 needs 1,604 bytes: more than the 404 of data and the buffer's 1,600.
    fails("RecordPastDataAndBuffer", image("knight21", imageFile(record(160, 80, 400))),
          kIllegalFunctionCall, "knight21.PIC");
    // 20 x 21 needs 424 bytes: past the data but within the buffer, whose spare bytes are 0.
    plays("RecordPastDataWithinBuffer", image("knight21", imageFile(record(160, 21, 400))));

    // Pictures put past the screen's edge: a 41 x 41 square in the bottom right corner at
    // start-up, a 50 x 20 one in the top right corner once the pointer picks it, a panel picture
    // wider than the screen.
    fails(
        "SquarePastBottomEdge", [](auto& d) { writePicture(d, "rook11", recordOf(41, 41)); },
        kIllegalFunctionCall, "rook11.PIC");
    fails(
        "SquarePastRightEdgeInPlay", [](auto& d) { writePicture(d, "rook20", recordOf(50, 20)); },
        kIllegalFunctionCall, "rook20.PIC", kPickTopRight);
    plays("SquareWideButInsideUntilPicked",
          [](auto& d) { writePicture(d, "rook20", recordOf(50, 20)); });
    fails(
        "PanelWiderThanTheScreen", [](auto& d) { writePicture(d, "king", recordOf(321, 1)); },
        kIllegalFunctionCall, "king.PIC");
    return t;
}

// ---- running ----

using test::Outcome;

bool onPath(const char* tool) {
    return std::system(("command -v " + std::string(tool) + " >/dev/null 2>&1").c_str()) == 0;
}

Outcome runGame(const fs::path& dir, const std::string& script, Reader reader) {
    std::string cmd = "timeout 120 ";
    if (reader == Reader::Stranger && ::geteuid() == 0)
        cmd += "setpriv --reuid=65534 --regid=65534 --clear-groups ";
    cmd += "'" GX_GAME "' --headless";
    if (!script.empty()) {
        spit(dir / "player.script", script);
        cmd += " --script player.script";
    }
    return test::runIn(dir, cmd);
}

void PrintTo(const BadInput& c, std::ostream* os) {
    *os << c.name;
}

class BadInputs : public ::testing::TestWithParam<BadInput> {};

TEST_P(BadInputs, EndAsTheyShould) {
    const BadInput& c = GetParam();
    if (c.reader == Reader::Stranger && ::geteuid() == 0 && !onPath("setpriv"))
        GTEST_SKIP() << "running as root, where permission bits do not stop a read, and there "
                        "is no setpriv to run the game as another user";

    test::TempDir dir;
    fs::copy(GX_DATA_DIR, dir.path(), fs::copy_options::recursive);
    // The game may run as another user: it must be able to enter the folder.
    fs::permissions(dir.path(), fs::perms::owner_all | fs::perms::group_read |
                                    fs::perms::group_exec | fs::perms::others_read |
                                    fs::perms::others_exec);
    c.breakIt(dir.path());
    const Outcome got = runGame(dir.path(), c.script, c.reader);

    for (const char* report :
         {"ERROR: AddressSanitizer", "ERROR: LeakSanitizer", "runtime error:", "Sanitizer"})
        EXPECT_EQ(got.err.find(report), std::string::npos) << got.err;
    ASSERT_NE(got.status, 124) << "the game hung";
    EXPECT_EQ(got.status, c.status) << got.err;

    std::vector<std::string> reports;
    std::istringstream lines(got.err);
    for (std::string l; std::getline(lines, l);)
        if (l.rfind("gambolix: ", 0) == 0) reports.push_back(l);
    if (c.text.empty()) {
        EXPECT_TRUE(reports.empty()) << got.err;
        if (c.check) c.check(dir.path());
        return;
    }
    ASSERT_EQ(reports.size(), 1u) << got.err;
    // The text, then the file at fault (when there is one), then where it arose.
    const std::string want = "gambolix: " + c.text + (c.file.empty() ? "" : ": " + c.file);
    const std::string& line = reports[0];
    EXPECT_TRUE(line == want || line.rfind(want + " (in ", 0) == 0)
        << "report: " << line << "\nwanted: " << want << " (in ...)";
}

INSTANTIATE_TEST_SUITE_P(Table, BadInputs, ::testing::ValuesIn(badInputs()),
                         [](const auto& info) { return info.param.name; });

}  // namespace
}  // namespace gx
