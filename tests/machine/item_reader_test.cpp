#include "machine/item_reader.h"

#include <gtest/gtest.h>

#include "machine/errors.h"

namespace gx {
namespace {

std::span<const uint8_t> bytesOf(const std::string& s) {
    return {reinterpret_cast<const uint8_t*>(s.data()), s.size()};
}

// Hands out its bytes `chunk` at a time, as a file comes in buffers: every place an item, a
// blank run or a CR LF can be split between two buffers is met with small chunks.
class ChunkedSource : public ByteSource {
  public:
    ChunkedSource(const std::string& s, size_t chunk) : bytes_(bytesOf(s)), chunk_(chunk) {}
    std::span<const uint8_t> next() override {
        const auto got = bytes_.subspan(0, std::min(chunk_, bytes_.size()));
        bytes_ = bytes_.subspan(got.size());
        return got;
    }

  private:
    std::span<const uint8_t> bytes_;
    size_t chunk_;
};

// Reads items by a pattern of kinds: 't' for text, 'n' for number; gives them as texts. A chunk
// of 0 reads the input as one span.
std::vector<std::string> readItems(const std::string& input, const std::string& kinds,
                                   size_t chunk = 0) {
    ChunkedSource source(input, chunk);
    ItemReader r = chunk ? ItemReader(source, "f") : ItemReader(bytesOf(input), "f");
    std::vector<std::string> out;
    for (char k : kinds) {
        if (k == 't') {
            out.push_back(r.text("test"));
        } else {
            const double v = r.number("test");
            char buf[32];
            std::snprintf(buf, sizeof buf, "%g", v);
            out.push_back(buf);
        }
    }
    return out;
}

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
        {"carriage returns alone", "4\r5\r\r", "nnn", V{"4", "5", "0"}},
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
    for (const Case& c : cases)
        for (size_t chunk : {0, 1, 2, 3})
            EXPECT_EQ(readItems(c.input, c.kinds, chunk), c.want) << c.name << ", chunk " << chunk;
}

TEST(ItemReader, AskingPastTheEndIsAnError) {
    for (const std::string input : {"", "   ", "1,2\r\n", "1,2  "})
        for (size_t chunk : {0, 1}) {
            ChunkedSource source(input, chunk);
            ItemReader r = chunk ? ItemReader(source, "chessdat.dat")
                                 : ItemReader(bytesOf(input), "chessdat.dat");
            try {
                for (int i = 0; i < 3; ++i) r.number("loadGameData");
                ADD_FAILURE() << "no error for \"" << input << "\", chunk " << chunk;
            } catch (const FatalError& e) {
                EXPECT_STREQ(e.what(), kInputPastEnd);
                EXPECT_EQ(e.file(), "chessdat.dat");
            }
        }
}

// Items up to the limit read; one character more ends the program, naming the file. Blanks
// around an item are not part of it and may run on past the limit.
TEST(ItemReader, AnItemLongerThanTheLimitIsAnError) {
    const size_t max = 32767;  // the longest string the original could hold
    const std::string atLimit(max, 'a'), pastLimit(max + 1, 'a'), blanks(3 * max, ' ');
    const std::string digits = std::string(max - 1, '0') + "7";
    using V = std::vector<std::string>;
    struct Case {
        const char* name;
        std::string input, kinds;
        V want;  // empty: the item is too long
    } cases[] = {
        {"text at the limit", atLimit + ",b", "tt", V{atLimit, "b"}},
        {"text past the limit", pastLimit + ",b", "tt", V{}},
        {"blanks inside count", "a" + blanks + "b", "t", V{}},
        {"blanks before the delimiter do not", "a" + blanks + ",b", "tt", V{"a", "b"}},
        {"nor blanks before the item", blanks + "x," + blanks + "7", "tn", V{"x", "7"}},
        {"quoted text at the limit", '"' + std::string(max - 2, 'q') + "\",b", "tt",
         V{std::string(max - 2, 'q'), "b"}},
        {"quoted text past the limit", '"' + std::string(max - 1, 'q') + "\",b", "tt", V{}},
        {"quoted blanks count", "\"" + blanks + "\"", "t", V{}},
        {"an unclosed quote runs to the end", "\"" + blanks, "t", V{}},
        {"what follows the quote counts", "\"q\"" + pastLimit, "t", V{}},
        {"but not its trailing blanks", "\"q\"" + blanks + ",b", "tt", V{"q", "b"}},
        {"number at the limit", digits + ",1", "nn", V{"7", "1"}},
        {"number past the limit", "0" + digits, "n", V{}},
        {"letters after a number count", "7" + pastLimit, "n", V{}},
        {"a number ends at blanks", "7" + blanks + ",8", "nn", V{"7", "8"}},
    };
    for (const Case& c : cases)
        for (size_t chunk : {0, 4096}) {
            if (!c.want.empty()) {
                EXPECT_EQ(readItems(c.input, c.kinds, chunk), c.want) << c.name;
                continue;
            }
            try {
                readItems(c.input, c.kinds, chunk);
                ADD_FAILURE() << c.name << ": no error";
            } catch (const FatalError& e) {
                EXPECT_EQ(e.text(), kSubscriptOutOfRange) << c.name;
                EXPECT_EQ(e.file(), "f") << c.name;
            }
        }
}

}  // namespace
}  // namespace gx
