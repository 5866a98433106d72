// Castling: the prompt the king's drop on column 1 or 6 brings, its answer and the flags that let
// each king castle once per game, judged on boards set up by each case.
#include "game/rules_fixture.h"

namespace gx::test {
namespace {

// Each case sets up a board, the waiting keys, the last key and the castling flags, judges one
// king drop and checks the verdict, the prompt and the flags afterwards. The prompt comes when the
// king is dropped on an empty square of column 1 or 6 in its own row, has not castled yet and no
// answer is already in lastKey. A "y" accepts the drop and sets that king's flag; an "n" leaves
// the verdict of the one-square rule. The keys must be pushed before the judging, which waits for
// the answer itself.
struct CastleCase {
    const char* name;
    std::vector<Placement> pieces;  // the king on `from` included
    Sq from, to;
    std::vector<std::string> keys = {};  // waiting in the keyboard before the drop is judged
    // A "y" or "n" already here is taken as the answer, and no prompt appears.
    std::string lastKeyBefore = "";
    // The castling flags, as castleDone holds them: index 1 for the king of code 10, index 2 for
    // the king of code 11.
    int flagsBefore[3] = {};
    bool accepted = false;
    bool prompted = false;
    int flagsAfter[3] = {};
};

// GoogleTest finds this by its name and prints the case name in failure messages instead of the
// raw bytes of the struct.
void PrintTo(const CastleCase& c, std::ostream* os) {
    *os << c.name;
}

class Castling : public RulesTest, public ::testing::WithParamInterface<CastleCase> {};

TEST_P(Castling, PromptAnswerAndFlags) {
    const CastleCase& c = GetParam();
    place(c.pieces);
    for (const auto& k : c.keys) tm.keyboard.push(k);
    g.lastKey = c.lastKeyBefore;
    // Only the entries 1 and 2 are used, one for each king; index 0 of the flag arrays is neither
    // set nor checked.
    for (int i = 1; i <= 2; ++i) g.castleDone[i] = c.flagsBefore[i];

    judge(c.from, c.to);

    // A refusal puts the cursor back on the square the king came from.
    EXPECT_EQ(cursor(), c.accepted ? c.to : c.from);
    EXPECT_EQ(g.moveRefused, c.accepted ? 0 : 1);
    EXPECT_EQ(g.castleDone[1], c.flagsAfter[1]);
    EXPECT_EQ(g.castleDone[2], c.flagsAfter[2]);
    // The prompt replaces the title text and is still there after the answer, which is how the
    // test sees that it was shown.
    EXPECT_EQ(g.titleText, c.prompted ? kCastlePromptText : kTitle);
    if (c.prompted) {
        EXPECT_EQ(tm.keyboard.waiting(), 0u) << "the keys up to the answer are read";
        // Each pass of the wait takes one key, so the ignored keys count too: Esc, "a", Enter, Up
        // and then "y" make five polls.
        EXPECT_EQ(tm.pacer.polls, static_cast<int>(c.keys.size()));
    } else {
        EXPECT_EQ(tm.pacer.polls, 0) << "no key was to be read";
    }
}

// The flag index does not follow the digit in the constant: kKing2 is code 10 and uses flag 1,
// kKing1 is code 11 and uses flag 2. A "y" sets the flag even for a one-square drop that was legal
// anyway, while an "n" leaves such a drop legal and the flag clear. Pieces between the king and
// its target do not matter, but one on the target prevents the prompt, and then the drop is judged
// as an ordinary king move.
const CastleCase kCastleCases[] = {
    {.name = "Code10KingAnswersYesOverPiecesInBetween",
     .pieces = {{4, 0, kKing2}, {3, 0, kQueen2}, {2, 0, kBishop1}},
     .from = {4, 0},
     .to = {1, 0},
     .keys = {"y"},
     .accepted = true,
     .prompted = true,
     .flagsAfter = {0, 1, 0}},
    {.name = "UpperCaseYes",
     .pieces = {{4, 0, kKing2}},
     .from = {4, 0},
     .to = {6, 0},
     .keys = {"Y"},
     .accepted = true,
     .prompted = true,
     .flagsAfter = {0, 1, 0}},
    {.name = "NoKeepsTheRefusal",
     .pieces = {{4, 0, kKing2}},
     .from = {4, 0},
     .to = {6, 0},
     .keys = {"n"},
     .accepted = false,
     .prompted = true},
    {.name = "UpperCaseNo",
     .pieces = {{4, 0, kKing2}},
     .from = {4, 0},
     .to = {1, 0},
     .keys = {"N"},
     .accepted = false,
     .prompted = true},
    {.name = "EscAndOtherKeysIgnored",
     .pieces = {{4, 0, kKing2}},
     .from = {4, 0},
     .to = {1, 0},
     .keys = {"\x1b", "a", "\r", scanKey(72), "y"},
     .accepted = true,
     .prompted = true,
     .flagsAfter = {0, 1, 0}},
    {.name = "Code11KingUsesFlag2",
     .pieces = {{4, 7, kKing1}},
     .from = {4, 7},
     .to = {6, 7},
     .keys = {"y"},
     .accepted = true,
     .prompted = true,
     .flagsAfter = {0, 0, 1}},
    {.name = "OtherKingsFlagDoesNotMatter",
     .pieces = {{4, 7, kKing1}},
     .from = {4, 7},
     .to = {1, 7},
     .keys = {"y"},
     .flagsBefore = {0, 1, 0},
     .accepted = true,
     .prompted = true,
     .flagsAfter = {0, 1, 1}},
    {.name = "AnyRowAndFromColumn7",
     .pieces = {{7, 4, kKing2}},
     .from = {7, 4},
     .to = {1, 4},
     .keys = {"y"},
     .accepted = true,
     .prompted = true,
     .flagsAfter = {0, 1, 0}},
    {.name = "OneSquareDropAnsweredYesUsesUpCastling",
     .pieces = {{2, 3, kKing1}},
     .from = {2, 3},
     .to = {1, 3},
     .keys = {"y"},
     .accepted = true,
     .prompted = true,
     .flagsAfter = {0, 0, 1}},
    {.name = "OneSquareDropAnsweredNoStaysLegal",
     .pieces = {{7, 5, kKing1}},
     .from = {7, 5},
     .to = {6, 5},
     .keys = {"n"},
     .accepted = true,
     .prompted = true},
    {.name = "AlreadyCastledNoPrompt",
     .pieces = {{4, 0, kKing2}},
     .from = {4, 0},
     .to = {1, 0},
     .flagsBefore = {0, 1, 0},
     .accepted = false,
     .prompted = false,
     .flagsAfter = {0, 1, 0}},
    {.name = "AlreadyCastledOneSquareStillLegal",
     .pieces = {{7, 0, kKing2}},
     .from = {7, 0},
     .to = {6, 0},
     .flagsBefore = {0, 1, 0},
     .accepted = true,
     .prompted = false,
     .flagsAfter = {0, 1, 0}},
    {.name = "AnswerAlreadyInLastKey",
     .pieces = {{4, 0, kKing2}},
     .from = {4, 0},
     .to = {1, 0},
     .lastKeyBefore = "y",
     .accepted = true,
     .prompted = false,
     .flagsAfter = {0, 1, 0}},
    {.name = "RefusalAlreadyInLastKey",
     .pieces = {{4, 0, kKing2}},
     .from = {4, 0},
     .to = {1, 0},
     .lastKeyBefore = "n",
     .accepted = false,
     .prompted = false},
    {.name = "OccupiedTargetNoPrompt",
     .pieces = {{4, 0, kKing2}, {1, 0, kRook1}},
     .from = {4, 0},
     .to = {1, 0},
     .accepted = false,
     .prompted = false},
    {.name = "OccupiedTargetOneSquareCaptures",
     .pieces = {{2, 0, kKing2}, {1, 0, kRook1}},
     .from = {2, 0},
     .to = {1, 0},
     .accepted = true,
     .prompted = false},
    {.name = "Column2NoPrompt",
     .pieces = {{4, 0, kKing2}},
     .from = {4, 0},
     .to = {2, 0},
     .accepted = false,
     .prompted = false},
    {.name = "OtherRowNoPrompt",
     .pieces = {{4, 0, kKing2}},
     .from = {4, 0},
     .to = {1, 1},
     .accepted = false,
     .prompted = false},
};

// GoogleTest accepts only letters, digits and underscores in these names and needs them unique
// within the table.
std::string castleName(const ::testing::TestParamInfo<CastleCase>& info) {
    return info.param.name;
}
INSTANTIATE_TEST_SUITE_P(King, Castling, ::testing::ValuesIn(kCastleCases), castleName);

TEST_F(RulesTest, EachKingCastlesOncePerGame) {
    place({{4, 0, kKing2}, {4, 7, kKing1}});
    tm.keyboard.push("y");
    judge({4, 0}, {1, 0});
    ASSERT_EQ(cursor(), (Sq{1, 0}));
    // Judging leaves the board as it was, so the king is moved by hand. The shade value, 0 or 1,
    // is also the code of the empty square.
    g.board[4][0] = g.squareShade[4][0];
    g.board[1][0] = kKing2;
    // A "y" left in lastKey would count as an answer, and the old prompt text would look like a
    // new prompt.
    g.lastKey = "";
    g.titleText = kTitle;

    // Back to column 6 of the same row: the plain one-square rule refuses it, without a prompt.
    tm.keyboard.push("y");
    judge({1, 0}, {6, 0});
    EXPECT_EQ(g.moveRefused, 1);
    EXPECT_EQ(g.titleText, kTitle);
    EXPECT_EQ(tm.keyboard.waiting(), 1u);

    // The other king may still castle.
    g.moveRefused = 0;
    // The "y" the refused drop left in the keyboard answers this prompt.
    judge({4, 7}, {6, 7});
    EXPECT_EQ(cursor(), (Sq{6, 7}));
    EXPECT_EQ(g.moveRefused, 0);
    EXPECT_EQ(g.castleDone[2], 1);
}

}  // namespace
}  // namespace gx::test
