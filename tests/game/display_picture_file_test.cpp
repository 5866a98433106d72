// The picture files: the bounds file that sizes the buffer, the image file read into it, and
// the checks that end the program, in their order.
#include <gtest/gtest.h>

#include "game/display/picture_file.h"
#include "support/test_machine.h"

namespace gx {
namespace {

using test::TempDir;

// Each case writes a bounds file and an image file into a temporary folder, loads them through
// loadPictureFiles and compares the outcome as one string. loadFailure turns a FatalError into its
// text, a blank and the file it names, and gives "none" when the load succeeds, so a table row
// states both the message and the file at fault. The bounds file comes first because it sizes the
// buffer the image data must fit. Other exceptions are not caught here and fail the test.
std::string loadFailure(const TempDir& dir, const std::string& name,
                        std::vector<uint8_t>* buffer = nullptr) {
    Files files(dir.path().string());
    std::vector<uint8_t> local;
    try {
        loadPictureFiles(files, name, buffer ? *buffer : local, "loadPicture");
    } catch (const FatalError& e) {
        return std::string(e.text()) + " " + e.file();
    }
    return "none";
}

// The size comes from the second to fifth numbers, taken as two low and high pairs: the product of
// the differences times 4 bytes. 19 * 19 * 4 gives 1444, and 20.4 * 20 * 4 gives 1632, so a
// fraction counts. The first number and a sixth one change nothing. 128 * 128 = 16384 elements
// still pass, 16385 do not, and a zero or negative product is refused.
TEST(PictureFiles, BoundsGiveTheBufferSize) {
    struct Case {
        std::string bounds;
        std::string failure;
        size_t capacity;
    } cases[] = {
        {"0,0,19,0,19", "none", 1444},
        {"0\r\n0\r\n19\r\n0\r\n19\r\n", "none", 1444},
        {"5 0 19 0 19 999", "none", 1444},
        {"0,0,20.4,0,20", "none", 1632},
        {"0,0,128,0,128", "none", 65536},
        {"0,0,19,0", "Eingabe nach Dateiende p.tpc", 0},
        {"0,5,5,0,19", "Index außerhalb des Bereichs p.tpc", 0},
        {"0,0,-19,0,19", "Index außerhalb des Bereichs p.tpc", 0},
        {"0,0,16385,0,1", "Index außerhalb des Bereichs p.tpc", 0},
        {"0,0,32767,0,1", "Index außerhalb des Bereichs p.tpc", 0},
        {"0,0,40000,0,1", "Index außerhalb des Bereichs p.tpc", 0},
        {"0,-10,10,-10,10", "none", 1600},
        {"0,10,-10,0,10", "Index außerhalb des Bereichs p.tpc", 0},
    };
    for (const Case& c : cases) {
        TempDir dir;
        dir.write("p.tpc", c.bounds);
        dir.write("p.PIC", test::imageFile(test::recordOf(20, 20, 9)));
        std::vector<uint8_t> buffer;
        EXPECT_EQ(loadFailure(dir, "p", &buffer), c.failure) << c.bounds;
        if (c.failure == "none") {
            // The buffer keeps the size the bounds gave, not the smaller length of the image data
            // read into it.
            EXPECT_EQ(buffer.size(), c.capacity) << c.bounds;
        }
    }
}

TEST(PictureFiles, ImageFileFailures) {
    const auto good = test::imageFile(test::recordOf(20, 20, 9));  // L = 404
    // The data length stands in bytes 5 and 6, low byte first: 409 is 0x199, stored as 0x99 and
    // 0x01.
    auto withLength = [&](size_t length) {
        auto f = good;
        f[5] = static_cast<uint8_t>(length & 0xFF);
        f[6] = static_cast<uint8_t>(length >> 8);
        return f;
    };
    auto cut = [&](size_t n) { return std::vector<uint8_t>(good.begin(), good.begin() + n); };
    std::vector<uint8_t> longer = good;
    longer.insert(longer.end(), 50, 3);
    std::vector<uint8_t> otherHeader = good;
    otherHeader[0] = 0x42;
    otherHeader[1] = otherHeader[3] = 0x77;
    auto tooLong = withLength(409);  // one byte more than 102 elements hold
    // The file really holds the 7 header bytes and 409 data bytes. A shorter one would end in the
    // file mode failure before showing anything about the buffer.
    tooLong.resize(7 + 409, 1);
    struct Case {
        const char* name;
        std::vector<uint8_t> image;
        int elements;
        std::string failure;
    } cases[] = {
        {"good", good, 101, "none"},
        {"empty", {}, 101, "Falscher Dateimodus p.PIC"},
        {"six bytes", cut(6), 101, "Falscher Dateimodus p.PIC"},
        {"one data byte short", cut(good.size() - 1), 101, "Falscher Dateimodus p.PIC"},
        {"bytes after the data are never read", longer, 101, "none"},
        {"any type byte, segment and offset", otherHeader, 101, "none"},
        {"length larger than the buffer", tooLong, 102, "Index außerhalb des Bereichs p.PIC"},
        {"length exactly the buffer", withLength(404), 101, "none"},
    };
    for (const Case& c : cases) {
        TempDir dir;
        dir.write("p.tpc", test::boundsText(c.elements));
        dir.write("p.PIC", c.image);
        EXPECT_EQ(loadFailure(dir, "p"), c.failure) << c.name;
    }
}

TEST(PictureFiles, MissingFilesAndTheOrderOfTheChecks) {
    TempDir dir;
    EXPECT_EQ(loadFailure(dir, "p"), "Datei nicht gefunden p.tpc");
    dir.write("p.tpc", test::boundsText(101));
    EXPECT_EQ(loadFailure(dir, "p"), "Datei nicht gefunden p.PIC");
    // Bounds that give no buffer stop the load before the image file is opened.
    dir.write("p.tpc", "0,3,3,0,10");
    // p.PIC is still missing here, so opening it first would have given the not-found text.
    EXPECT_EQ(loadFailure(dir, "p"), "Index außerhalb des Bereichs p.tpc");
    // A directory where a file should be counts as missing.
    std::filesystem::create_directory(dir.path() / "d.tpc");
    EXPECT_EQ(loadFailure(dir, "d"), "Datei nicht gefunden d.tpc");
}

TEST(PictureFiles, NamesAreMatchedWithoutRegardToCaseWhenNotFoundExactly) {
    TempDir dir;
    dir.write("KNIGHT10.TPC", test::boundsText(101));
    dir.write("Knight10.pic", test::imageFile(test::recordOf(20, 20, 9)));
    EXPECT_EQ(loadFailure(dir, "knight10"), "none");
    // The exact name wins over one that differs only in case.
    dir.write("knight10.tpc", "0,0,0,0,0");
    // The zero bounds fail, while KNIGHT10.TPC would still load, so the failure shows which of the
    // two was read.
    EXPECT_EQ(loadFailure(dir, "knight10"), "Index außerhalb des Bereichs knight10.tpc");
}

}  // namespace
}  // namespace gx
