// The board codes' sides, the piece rules and castling, judged on boards set up by each case.
#include "game/rules_fixture.h"

namespace gx::test {
namespace {

// Codes 0 and 1 both count as empty, because an empty square holds its shade code. From 2 up,
// parity alone gives the side: 10 is side 2 and 11 is side 1. A test for an empty square must
// therefore use the side, not a comparison with 0.
TEST(SideOf, EmptySquaresHaveNoSideEvenCodesSide2OddCodesSide1) {
    const int expected[14] = {0, 0, 2, 1, 2, 1, 2, 1, 2, 1, 2, 1, 2, 1};
    for (int code = 0; code < 14; ++code)
        EXPECT_EQ(sideOf(code), expected[code]) << "code " << code;
}

// ---- the piece rules ----

struct RuleCase {
    // Becomes the last part of the generated test name, so it must be unique within its table and
    // hold only letters, digits and underscores, as googletest requires.
    const char* name;
    std::vector<Placement> pieces;  // on an empty board; the mover stands on `from`
    Sq from, to;
    // Decides two expectations at once: the refusal flag, and whether the cursor ends on `from` or
    // on `to`.
    bool refused;
};

class PieceRule : public RulesTest, public ::testing::WithParamInterface<RuleCase> {};

// Judging gives only a verdict: it sets moveRefused and, on a refusal, puts the cursor back on the
// from square. The pieces themselves are moved later by the command step, so the board must come
// out of this call exactly as it went in.
TEST_P(PieceRule, VerdictAndCursor) {
    const RuleCase& c = GetParam();
    place(c.pieces);
    // The copy runs over 81 consecutive values starting at [0][0], so it relies on the board being
    // one contiguous 9 by 9 array. Squares in play use indices 0 to 7; the ninth column and row
    // are compared as well, which catches a stray write just past the playing area.
    int before[9][9];
    std::copy(&g.board[0][0], &g.board[0][0] + 81, &before[0][0]);

    judge(c.from, c.to);

    EXPECT_EQ(g.moveRefused, c.refused ? 1 : 0);
    // The cursor is checked apart from the flag because the next step works from it: a refused
    // move that left the cursor on the target would still let a later drop land there.
    EXPECT_EQ(cursor(), c.refused ? c.from : c.to);
    EXPECT_TRUE(std::equal(&before[0][0], &before[0][0] + 81, &g.board[0][0]))
        << "the board changed";
    // A poll here would mean that the judge had waited for a key. King cases in these tables must
    // therefore stay clear of the castling columns, or the test would need a scripted answer.
    EXPECT_EQ(tm.pacer.polls, 0) << "no prompt was expected";
}

// Side 2 starts at the top and moves toward row 7, side 1 the other way.
const RuleCase kPawnCases[] = {
    {"Side2StepsDown", {{3, 1, kPawn2}}, {3, 1}, {3, 2}, false},
    {"Side2DoubleStepFromRow1", {{3, 1, kPawn2}}, {3, 1}, {3, 3}, false},
    {"Side2NoTripleStep", {{3, 1, kPawn2}}, {3, 1}, {3, 4}, true},
    {"Side2NoDoubleStepFromRow2", {{3, 2, kPawn2}}, {3, 2}, {3, 4}, true},
    {"Side2NotBackward", {{3, 3, kPawn2}}, {3, 3}, {3, 2}, true},
    {"Side2NotSideways", {{3, 3, kPawn2}}, {3, 3}, {4, 3}, true},
    {"Side2NotDiagonalOntoEmpty", {{3, 3, kPawn2}}, {3, 3}, {4, 4}, true},
    {"Side2CapturesDiagonallyForward", {{3, 3, kPawn2}, {4, 4, kKnight1}}, {3, 3}, {4, 4}, false},
    {"Side2CapturesOtherDiagonal", {{3, 3, kPawn2}, {2, 4, kPawn1}}, {3, 3}, {2, 4}, false},
    {"Side2NoCaptureBackward", {{3, 3, kPawn2}, {4, 2, kRook1}}, {3, 3}, {4, 2}, true},
    {"Side2NoCaptureTwoColumnsAway", {{3, 3, kPawn2}, {5, 4, kRook1}}, {3, 3}, {5, 4}, true},
    {"Side2NotStraightOntoAPiece", {{3, 3, kPawn2}, {3, 4, kPawn1}}, {3, 3}, {3, 4}, true},
    {"Side2DoubleStepOverOwnPawn", {{3, 1, kPawn2}, {3, 2, kPawn2}}, {3, 1}, {3, 3}, false},
    {"Side2DoubleStepBlockedByOwnKnight", {{3, 1, kPawn2}, {3, 2, kKnight2}}, {3, 1}, {3, 3}, true},
    {"Side2DoubleStepBlockedByOtherSide", {{3, 1, kPawn2}, {3, 2, kPawn1}}, {3, 1}, {3, 3}, true},
    {"Side2DoubleStepOntoAPiece", {{3, 1, kPawn2}, {3, 3, kBishop1}}, {3, 1}, {3, 3}, true},
    {"Side2NoCaptureInPassing", {{3, 4, kPawn2}, {4, 4, kPawn1}}, {3, 4}, {4, 5}, true},
    {"Side1StepsUp", {{4, 6, kPawn1}}, {4, 6}, {4, 5}, false},
    {"Side1DoubleStepFromRow6", {{4, 6, kPawn1}}, {4, 6}, {4, 4}, false},
    {"Side1NoDoubleStepFromRow5", {{4, 5, kPawn1}}, {4, 5}, {4, 3}, true},
    {"Side1NotBackward", {{4, 6, kPawn1}}, {4, 6}, {4, 7}, true},
    {"Side1CapturesDiagonallyForward", {{4, 4, kPawn1}, {3, 3, kPawn2}}, {4, 4}, {3, 3}, false},
    {"Side1NoCaptureBackward", {{4, 4, kPawn1}, {5, 5, kKnight2}}, {4, 4}, {5, 5}, true},
    {"Side1DoubleStepOverOwnPawn", {{4, 6, kPawn1}, {4, 5, kPawn1}}, {4, 6}, {4, 4}, false},
    {"Side1DoubleStepBlockedBySide2Pawn", {{4, 6, kPawn1}, {4, 5, kPawn2}}, {4, 6}, {4, 4}, true},
};

// A knight's move is two squares along one axis and one along the other, with no look at what lies
// between. JumpsOverAWall fills all eight neighbours of (3,3) and still expects (5,4) to be
// allowed.
const RuleCase kKnightCases[] = {
    {"TwoAcrossOneDown", {{3, 3, kKnight2}}, {3, 3}, {5, 4}, false},
    {"OneAcrossTwoDown", {{3, 3, kKnight2}}, {3, 3}, {4, 5}, false},
    {"TwoBackOneUp", {{3, 3, kKnight1}}, {3, 3}, {1, 2}, false},
    {"OneBackTwoUp", {{3, 3, kKnight1}}, {3, 3}, {2, 1}, false},
    {"CapturesOtherSide", {{3, 3, kKnight1}, {5, 2, kQueen2}}, {3, 3}, {5, 2}, false},
    {"NotDiagonal", {{3, 3, kKnight2}}, {3, 3}, {5, 5}, true},
    {"NotStraight", {{3, 3, kKnight2}}, {3, 3}, {3, 5}, true},
    {"NotOneSquare", {{3, 3, kKnight2}}, {3, 3}, {4, 4}, true},
    {"JumpsOverAWall",
     {{3, 3, kKnight2},
      {2, 2, kPawn1},
      {3, 2, kPawn1},
      {4, 2, kPawn1},
      {2, 3, kPawn1},
      {4, 3, kPawn1},
      {2, 4, kPawn1},
      {3, 4, kPawn1},
      {4, 4, kPawn1}},
     {3, 3},
     {5, 4},
     false},
};

// The squares strictly between from and target decide whether the way is open. From (2,2) to (5,5)
// these are (3,3) and (4,4): an own pawn on (3,3) stops the bishop, while a bishop of the very
// same code on (4,4) does not. The target square and anything beyond it, such as (6,6), play no
// part in this check.
const RuleCase kBishopCases[] = {
    {"DownRight", {{2, 2, kBishop2}}, {2, 2}, {5, 5}, false},
    {"DownLeft", {{2, 2, kBishop2}}, {2, 2}, {0, 4}, false},
    {"UpRight", {{2, 5, kBishop1}}, {2, 5}, {5, 2}, false},
    {"NotAKnightsJump", {{2, 2, kBishop2}}, {2, 2}, {4, 3}, true},
    {"NotStraight", {{2, 2, kBishop2}}, {2, 2}, {2, 5}, true},
    {"StoppedByOtherSide", {{2, 2, kBishop2}, {4, 4, kPawn1}}, {2, 2}, {5, 5}, true},
    {"StoppedByOwnPawn", {{2, 2, kBishop2}, {3, 3, kPawn2}}, {2, 2}, {5, 5}, true},
    {"StoppedByOtherSideBishop", {{2, 2, kBishop2}, {4, 4, kBishop1}}, {2, 2}, {5, 5}, true},
    {"PassesOwnBishopOfSameCode", {{2, 2, kBishop2}, {4, 4, kBishop2}}, {2, 2}, {5, 5}, false},
    {"StoppedGoingUpLeft", {{5, 5, kBishop1}, {3, 3, kKing1}}, {5, 5}, {1, 1}, true},
    {"CapturesOnTarget", {{2, 2, kBishop2}, {5, 5, kRook1}}, {2, 2}, {5, 5}, false},
    {"PieceBeyondTargetDoesNotMatter", {{2, 2, kBishop2}, {6, 6, kRook1}}, {2, 2}, {5, 5}, false},
};

// The way is checked in all four directions, with the same exception as for bishops: a piece of
// the mover's own code does not block. NeighbourSquare has nothing between (1,1) and (1,2), so the
// pawn on (1,3) must not be taken for an obstacle.
const RuleCase kRookCases[] = {
    {"DownTheColumn", {{1, 1, kRook2}}, {1, 1}, {1, 6}, false},
    {"AlongTheRow", {{1, 1, kRook2}}, {1, 1}, {6, 1}, false},
    {"UpTheColumn", {{5, 5, kRook1}}, {5, 5}, {5, 0}, false},
    {"LeftAlongTheRow", {{5, 5, kRook1}}, {5, 5}, {0, 5}, false},
    {"NotDiagonal", {{1, 1, kRook2}}, {1, 1}, {3, 3}, true},
    {"StoppedByOtherSideRookInColumn", {{1, 1, kRook2}, {1, 4, kRook1}}, {1, 1}, {1, 6}, true},
    {"PassesOwnRookOfSameCode", {{1, 1, kRook2}, {1, 4, kRook2}}, {1, 1}, {1, 6}, false},
    {"StoppedByOwnPawn", {{1, 1, kRook2}, {1, 4, kPawn2}}, {1, 1}, {1, 6}, true},
    {"StoppedInTheRow", {{1, 1, kRook2}, {4, 1, kPawn1}}, {1, 1}, {6, 1}, true},
    {"StoppedGoingUp", {{5, 5, kRook1}, {5, 2, kKnight2}}, {5, 5}, {5, 0}, true},
    {"StoppedGoingLeft", {{5, 5, kRook1}, {2, 5, kKnight1}}, {5, 5}, {0, 5}, true},
    {"CapturesOnTarget", {{1, 1, kRook2}, {1, 6, kQueen1}}, {1, 1}, {1, 6}, false},
    {"NeighbourSquare", {{1, 1, kRook2}, {1, 3, kPawn1}}, {1, 1}, {1, 2}, false},
};

// Both kinds of line are covered, since the queen moves as a rook or as a bishop. On each kind a
// queen of the same code lets the mover through, while another piece, even the own king, stops it.
const RuleCase kQueenCases[] = {
    {"DownTheColumn", {{3, 3, kQueen2}}, {3, 3}, {3, 7}, false},
    {"AlongTheRow", {{3, 3, kQueen2}}, {3, 3}, {0, 3}, false},
    {"DiagonalDownRight", {{3, 3, kQueen2}}, {3, 3}, {6, 6}, false},
    {"DiagonalUpLeft", {{3, 3, kQueen1}}, {3, 3}, {0, 0}, false},
    {"NotAKnightsJump", {{3, 3, kQueen2}}, {3, 3}, {5, 4}, true},
    {"PassesOwnQueenOfSameCodeOnDiagonal",
     {{3, 3, kQueen2}, {5, 5, kQueen2}},
     {3, 3},
     {6, 6},
     false},
    {"StoppedByOtherQueenOnDiagonal", {{3, 3, kQueen2}, {5, 5, kQueen1}}, {3, 3}, {6, 6}, true},
    {"PassesOwnQueenOfSameCodeInColumn", {{3, 3, kQueen2}, {3, 5, kQueen2}}, {3, 3}, {3, 7}, false},
    {"StoppedByOwnKingInColumn", {{3, 3, kQueen2}, {3, 5, kKing2}}, {3, 3}, {3, 7}, true},
    {"StoppedInTheRow", {{3, 3, kQueen1}, {1, 3, kPawn1}}, {3, 3}, {0, 3}, true},
    {"StoppedOnDiagonalUpRight", {{3, 3, kQueen1}, {4, 2, kPawn2}}, {3, 3}, {6, 0}, true},
    {"CapturesOnTarget", {{3, 3, kQueen1}, {6, 6, kRook2}}, {3, 3}, {6, 6}, false},
};

// Targets off columns 1 and 6 of the king's row: no castling offer.
const RuleCase kKingCases[] = {
    {"OneDiagonal", {{3, 3, kKing2}}, {3, 3}, {4, 4}, false},
    {"OneUp", {{3, 3, kKing2}}, {3, 3}, {3, 2}, false},
    {"OneLeft", {{3, 3, kKing1}}, {3, 3}, {2, 3}, false},
    {"NotTwoDown", {{3, 3, kKing2}}, {3, 3}, {3, 5}, true},
    {"NotTwoAcross", {{3, 3, kKing1}}, {3, 3}, {5, 3}, true},
    {"CapturesAdjacent", {{3, 3, kKing2}, {4, 3, kPawn1}}, {3, 3}, {4, 3}, false},
    {"CapturesTheOtherKing", {{3, 3, kKing1}, {4, 2, kKing2}}, {3, 3}, {4, 2}, false},
};

// No piece stands on the from square: no rule applies.
const RuleCase kEmptyFromCases[] = {
    {"OntoAFarPiece", {{5, 6, kPawn1}}, {3, 3}, {5, 6}, false},
    {"OntoAnEmptySquare", {}, {3, 3}, {0, 7}, false},
};

// googletest calls this while it registers the cases, so failures and filters show the case name
// instead of an index.
std::string caseName(const ::testing::TestParamInfo<RuleCase>& info) {
    return info.param.name;
}

// The prefix keeps the tables apart: NotDiagonal occurs for both the knight and the rook without a
// clash, as Knight/... and Rook/... are different suites. A new table needs a prefix of its own.
INSTANTIATE_TEST_SUITE_P(Pawn, PieceRule, ::testing::ValuesIn(kPawnCases), caseName);
INSTANTIATE_TEST_SUITE_P(Knight, PieceRule, ::testing::ValuesIn(kKnightCases), caseName);
INSTANTIATE_TEST_SUITE_P(Bishop, PieceRule, ::testing::ValuesIn(kBishopCases), caseName);
INSTANTIATE_TEST_SUITE_P(Rook, PieceRule, ::testing::ValuesIn(kRookCases), caseName);
INSTANTIATE_TEST_SUITE_P(Queen, PieceRule, ::testing::ValuesIn(kQueenCases), caseName);
INSTANTIATE_TEST_SUITE_P(King, PieceRule, ::testing::ValuesIn(kKingCases), caseName);
INSTANTIATE_TEST_SUITE_P(EmptyFrom, PieceRule, ::testing::ValuesIn(kEmptyFromCases), caseName);

// ---- promotion ----

struct PromotionCase {
    const char* name;
    std::vector<Placement> pieces;
    Sq from, to;
    // Does not rule out a promotion: a pawn already on its last row is promoted even when its move
    // is refused.
    bool refused;
    int queenOnCursor;  // 0: no promotion
};

class Promotion : public RulesTest, public ::testing::WithParamInterface<PromotionCase> {};

// Promotion looks at where the cursor ends up after the verdict, not at whether the move was
// accepted. It writes the queen to that square and to heldPiece, because the command step drops
// the held piece and would otherwise put the pawn back over the queen.
TEST_P(Promotion, QueenOnTheCursorSquareAndHeld) {
    const PromotionCase& c = GetParam();
    place(c.pieces);
    // Read before judging, since a promotion in place overwrites the from square.
    const int pawn = g.board[c.from.col][c.from.row];
    // Stands in for the pick-up that comes before a drop in play, and gives the later checks a
    // known value to compare with.
    g.heldPiece = pawn;

    judge(c.from, c.to);

    const Sq expectedCursor = c.refused ? c.from : c.to;
    EXPECT_EQ(g.moveRefused, c.refused ? 1 : 0);
    EXPECT_EQ(cursor(), expectedCursor);
    if (c.queenOnCursor != 0) {
        EXPECT_EQ(g.heldPiece, c.queenOnCursor);
        EXPECT_EQ(g.board[expectedCursor.col][expectedCursor.row], c.queenOnCursor);
        // The new queen is drawn at once by the judge, without waiting for the redraw that follows
        // a drop.
        expectShowsItsPicture(expectedCursor);
        // The extra parentheses keep the comma inside the braces from splitting the macro's
        // arguments.
        EXPECT_EQ((Sq{g.drawCol, g.drawRow}), expectedCursor);
        // After an accepted move the from square still holds the pawn, as clearing it is left to
        // the command step. After a refusal the cursor square is the from square, which now holds
        // the queen, so this check would be wrong there.
        if (!c.refused) {
            EXPECT_EQ(g.board[c.from.col][c.from.row], pawn) << "the from square keeps the pawn";
        }
    } else {
        EXPECT_EQ(g.heldPiece, pawn);
        EXPECT_EQ(shownColour(expectedCursor), 0) << "nothing was to be drawn";
    }
}

// The last row is 7 for side 2 and 0 for side 1. In the in-place case the move from (2,7) to (3,6)
// goes backward and is refused, the cursor returns to (2,7), and row 7 brings the queen. A blocked
// step from (2,6) sends the cursor back to row 6 instead, so nothing is promoted.
const PromotionCase kPromotionCases[] = {
    {"Side2ByStep", {{2, 6, kPawn2}}, {2, 6}, {2, 7}, false, kQueen2},
    {"Side2ByCapture", {{2, 6, kPawn2}, {3, 7, kRook1}}, {2, 6}, {3, 7}, false, kQueen2},
    {"Side1ByStep", {{5, 1, kPawn1}}, {5, 1}, {5, 0}, false, kQueen1},
    {"Side1ByCapture", {{5, 1, kPawn1}, {4, 0, kRook2}}, {5, 1}, {4, 0}, false, kQueen1},
    {"Side2AlreadyOnLastRowRefusedAndPromotedInPlace",
     {{2, 7, kPawn2}},
     {2, 7},
     {3, 6},
     true,
     kQueen2},
    {"Side1AlreadyOnLastRowRefusedAndPromotedInPlace",
     {{5, 0, kPawn1}},
     {5, 0},
     {5, 1},
     true,
     kQueen1},
    {"BlockedStepDoesNotPromote", {{2, 6, kPawn2}, {2, 7, kKnight1}}, {2, 6}, {2, 7}, true, 0},
    {"StepShortOfLastRowDoesNotPromote", {{2, 5, kPawn2}}, {2, 5}, {2, 6}, false, 0},
};

std::string promotionName(const ::testing::TestParamInfo<PromotionCase>& info) {
    return info.param.name;
}
INSTANTIATE_TEST_SUITE_P(Pawn, Promotion, ::testing::ValuesIn(kPromotionCases), promotionName);

// ---- castling ----

struct CastleCase {
    const char* name;
    std::vector<Placement> pieces;  // the king on `from` included
    Sq from, to;
    std::vector<std::string> keys;  // waiting in the keyboard before the drop is judged
    // A "y" or "n" already here is taken as the answer, so no prompt appears and no key is read.
    std::string lastKeyBefore;
    // Indexed like castleDone: entry 1 belongs to kKing2 and entry 2 to kKing1. Entry 0 is a
    // filler that is neither set nor checked.
    int flagsBefore[3];
    // Tells whether the move stands, not whether the king castled. A one-square drop answered with
    // "n" is still accepted as a plain king move, and then the flags stay as they were.
    bool accepted;
    bool prompted;
    int flagsAfter[3];
};

class Castling : public RulesTest, public ::testing::WithParamInterface<CastleCase> {};

// The castling offer can turn a refused king move into an accepted one, and a "yes" uses up that
// king's flag. The verdict, the flag and the title are checked separately because they can differ,
// as when a legal one-square move is prompted but answered "no".
TEST_P(Castling, PromptAnswerAndFlags) {
    const CastleCase& c = GetParam();
    place(c.pieces);
    // Pushed before the call because the prompt waits inside judge() until it gets an answer;
    // without a waiting key or a script the wait would have nothing to end it.
    for (const auto& k : c.keys) tm.keyboard.push(k);
    g.lastKey = c.lastKeyBefore;
    for (int i = 1; i <= 2; ++i) g.castleDone[i] = c.flagsBefore[i];

    judge(c.from, c.to);

    EXPECT_EQ(cursor(), c.accepted ? c.to : c.from);
    EXPECT_EQ(g.moveRefused, c.accepted ? 0 : 1);
    EXPECT_EQ(g.castleDone[1], c.flagsAfter[1]);
    EXPECT_EQ(g.castleDone[2], c.flagsAfter[2]);
    // The prompt text stays in the title after the answer, so the title shows afterwards whether
    // the question was asked.
    EXPECT_EQ(g.titleText, c.prompted ? kCastlePromptText : kTitle);
    if (c.prompted) {
        EXPECT_EQ(tm.keyboard.waiting(), 0u) << "the keys up to the answer are read";
        // One key is taken per poll. The Esc case waits through five keys, the last being "y", and
        // so expects five polls.
        EXPECT_EQ(tm.pacer.polls, static_cast<int>(c.keys.size()));
    } else {
        EXPECT_EQ(tm.pacer.polls, 0) << "no key was to be read";
    }
}

// An offer needs an empty target in column 1 or 6 of the king's own row and an unused flag for
// that king. Neither the row, the starting column, the distance nor pieces in between matter, and
// no rook is needed. A drop from (2,3) to (1,3) therefore prompts too, and a "yes" spends the flag
// although the king moves one square.
const CastleCase kCastleCases[] = {
    {"Code10KingAnswersYesOverPiecesInBetween",
     {{4, 0, kKing2}, {3, 0, kQueen2}, {2, 0, kBishop1}},
     {4, 0},
     {1, 0},
     {"y"},
     "",
     {0, 0, 0},
     true,
     true,
     {0, 1, 0}},
    {"UpperCaseYes", {{4, 0, kKing2}}, {4, 0}, {6, 0}, {"Y"}, "", {0, 0, 0}, true, true, {0, 1, 0}},
    {"NoKeepsTheRefusal",
     {{4, 0, kKing2}},
     {4, 0},
     {6, 0},
     {"n"},
     "",
     {0, 0, 0},
     false,
     true,
     {0, 0, 0}},
    {"UpperCaseNo", {{4, 0, kKing2}}, {4, 0}, {1, 0}, {"N"}, "", {0, 0, 0}, false, true, {0, 0, 0}},
    {"EscAndOtherKeysIgnored",
     {{4, 0, kKing2}},
     {4, 0},
     {1, 0},
     {"\x1b", "a", "\r", scanKey(72), "y"},
     "",
     {0, 0, 0},
     true,
     true,
     {0, 1, 0}},
    {"Code11KingUsesFlag2",
     {{4, 7, kKing1}},
     {4, 7},
     {6, 7},
     {"y"},
     "",
     {0, 0, 0},
     true,
     true,
     {0, 0, 1}},
    {"OtherKingsFlagDoesNotMatter",
     {{4, 7, kKing1}},
     {4, 7},
     {1, 7},
     {"y"},
     "",
     {0, 1, 0},
     true,
     true,
     {0, 1, 1}},
    {"AnyRowAndFromColumn7",
     {{7, 4, kKing2}},
     {7, 4},
     {1, 4},
     {"y"},
     "",
     {0, 0, 0},
     true,
     true,
     {0, 1, 0}},
    {"OneSquareDropAnsweredYesUsesUpCastling",
     {{2, 3, kKing1}},
     {2, 3},
     {1, 3},
     {"y"},
     "",
     {0, 0, 0},
     true,
     true,
     {0, 0, 1}},
    {"OneSquareDropAnsweredNoStaysLegal",
     {{7, 5, kKing1}},
     {7, 5},
     {6, 5},
     {"n"},
     "",
     {0, 0, 0},
     true,
     true,
     {0, 0, 0}},
    {"AlreadyCastledNoPrompt",
     {{4, 0, kKing2}},
     {4, 0},
     {1, 0},
     {},
     "",
     {0, 1, 0},
     false,
     false,
     {0, 1, 0}},
    {"AlreadyCastledOneSquareStillLegal",
     {{7, 0, kKing2}},
     {7, 0},
     {6, 0},
     {},
     "",
     {0, 1, 0},
     true,
     false,
     {0, 1, 0}},
    {"AnswerAlreadyInLastKey",
     {{4, 0, kKing2}},
     {4, 0},
     {1, 0},
     {},
     "y",
     {0, 0, 0},
     true,
     false,
     {0, 1, 0}},
    {"RefusalAlreadyInLastKey",
     {{4, 0, kKing2}},
     {4, 0},
     {1, 0},
     {},
     "n",
     {0, 0, 0},
     false,
     false,
     {0, 0, 0}},
    {"OccupiedTargetNoPrompt",
     {{4, 0, kKing2}, {1, 0, kRook1}},
     {4, 0},
     {1, 0},
     {},
     "",
     {0, 0, 0},
     false,
     false,
     {0, 0, 0}},
    {"OccupiedTargetOneSquareCaptures",
     {{2, 0, kKing2}, {1, 0, kRook1}},
     {2, 0},
     {1, 0},
     {},
     "",
     {0, 0, 0},
     true,
     false,
     {0, 0, 0}},
    {"Column2NoPrompt",
     {{4, 0, kKing2}},
     {4, 0},
     {2, 0},
     {},
     "",
     {0, 0, 0},
     false,
     false,
     {0, 0, 0}},
    {"OtherRowNoPrompt",
     {{4, 0, kKing2}},
     {4, 0},
     {1, 1},
     {},
     "",
     {0, 0, 0},
     false,
     false,
     {0, 0, 0}},
};

std::string castleName(const ::testing::TestParamInfo<CastleCase>& info) {
    return info.param.name;
}
INSTANTIATE_TEST_SUITE_P(King, Castling, ::testing::ValuesIn(kCastleCases), castleName);

// Two kings share one game state here, to show that a used flag shuts out its own king only.
TEST_F(RulesTest, EachKingCastlesOncePerGame) {
    place({{4, 0, kKing2}, {4, 7, kKing1}});
    tm.keyboard.push("y");
    judge({4, 0}, {1, 0});
    // The rest of the test builds on this first castling, so a failure ends it here.
    ASSERT_EQ(cursor(), (Sq{1, 0}));
    // judge() does not move pieces, so the test does what the command step would: the left square
    // gets its shade back and the king goes to the target.
    g.board[4][0] = g.squareShade[4][0];
    g.board[1][0] = kKing2;
    // Both must be reset: an old answer in lastKey would settle the next offer without a prompt,
    // and the old prompt text would hide whether a new one was shown.
    g.lastKey = "";
    g.titleText = kTitle;

    // Back to column 6 of the same row: the plain one-square rule refuses it, without a prompt.
    tm.keyboard.push("y");
    // The target is column 6 of the same row and empty, so only the used flag prevents the offer;
    // five columns is too far for a plain king move.
    judge({1, 0}, {6, 0});
    EXPECT_EQ(g.moveRefused, 1);
    EXPECT_EQ(g.titleText, kTitle);
    // The "y" must still be waiting, both as proof that no key was read and because it answers the
    // other king's prompt below.
    EXPECT_EQ(tm.keyboard.waiting(), 1u);

    // The other king may still castle.
    g.moveRefused = 0;
    judge({4, 7}, {6, 7});
    EXPECT_EQ(cursor(), (Sq{6, 7}));
    EXPECT_EQ(g.moveRefused, 0);
    // The second king castles on the key left over from the refused attempt, and marks its own
    // flag.
    EXPECT_EQ(g.castleDone[2], 1);
}

}  // namespace
}  // namespace gx::test
