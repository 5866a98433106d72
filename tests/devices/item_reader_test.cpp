/*
 * Checks how ItemReader splits a data file's bytes into text and number items, and that asking for
 * more items than there are throws a FatalError.
 */
#include "devices/item_reader.h"

#include <gtest/gtest.h>

#include "devices/errors.h"

namespace gx {
namespace {

// Only a view: the string must outlive the reader made from it.
std::span<const uint8_t> bytesOf(const std::string& s) {
    return {reinterpret_cast<const uint8_t*>(s.data()), s.size()};
}

// Reads items by a pattern of kinds: 't' for text, 'n' for number; gives them as texts.
std::vector<std::string> readItems(const std::string& input, const std::string& kinds) {
    ItemReader r(bytesOf(input), "f");
    std::vector<std::string> out;
    for (char k : kinds) {
        if (k == 't') {
            out.push_back(r.text("test"));
        } else {
            const double v = r.number("test");
            char buf[32];
            // %g drops needless zeros, so 1.0 compares as "1" while 2.5 stays "2.5".
            std::snprintf(buf, sizeof buf, "%g", v);
            out.push_back(buf);
        }
    }
    return out;
}

// In "1,\r\n2" the comma ends the first item and the line end closes an empty one, which reads as
// 0 before the 2. Text that does not start with a number also gives 0, while "7x" gives 7. Input
// beyond the items asked for is left alone.
TEST(ItemReader, ReadsItemsAsTheOriginalDid) {
    using V = std::vector<std::string>;
    struct Case {
        const char* name;
        std::string input, kinds;
        V want;
    } cases[] = {
        {"one a line", "1\r\n2\r\n3\r\n", "nnn", V{"1", "2", "3"}},
        {"all on one line", "1,2,3", "nnn", V{"1", "2", "3"}},
        {"line feeds alone", "4\n5\n", "nn", V{"4", "5"}},
        {"blanks before and between", "  7   8 ,9", "nnn", V{"7", "8", "9"}},
        {"comma before a line end leaves an empty item", "1,\r\n2", "nnn", V{"1", "0", "2"}},
        {"empty text item", "a,\r\nb", "ttt", V{"a", "", "b"}},
        {"digit then letter", "7x,x,-3,2.5", "nnnn", V{"7", "0", "-3", "2.5"}},
        {"text keeps inner blanks, drops trailing", "  pawn two   ,x", "tt", V{"pawn two", "x"}},
        {"quoted text keeps commas", "\"a, b\",c", "tt", V{"a, b", "c"}},
        {"quoted text ends the item at its delimiter", "\"q\"junk,5", "tn", V{"q", "5"}},
        {"the end of the file ends an item", "12", "n", V{"12"}},
        {"the 205th item is never read", "1,2,garbage", "nn", V{"1", "2"}},
    };
    for (const Case& c : cases) EXPECT_EQ(readItems(c.input, c.kinds), c.want) << c.name;
}

TEST(ItemReader, AskingPastTheEndIsAnError) {
    for (const std::string input : {"", "   ", "1,2\r\n", "1,2  "}) {
        ItemReader r(bytesOf(input), "chessdat.dat");
        try {
            // No input here holds more than two numbers, so the third read at the latest must
            // throw; blanks or a line end after the 2 do not count as another item.
            for (int i = 0; i < 3; ++i) r.number("loadGameData");
            ADD_FAILURE() << "no error for \"" << input << '"';
        } catch (const FatalError& e) {
            EXPECT_STREQ(e.what(), kInputPastEnd);
            // The name given to the reader must come back in the error, since runGames compares it
            // to choose its hint.
            EXPECT_EQ(e.file(), "chessdat.dat");
        }
    }
}

}  // namespace
}  // namespace gx
