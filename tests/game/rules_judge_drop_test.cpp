// The piece rules and promotion, judged on boards set up by each case.
#include "game/rules_fixture.h"

namespace gx::test {
namespace {

// ---- the piece rules ----

struct RuleCase {
    // Also the last part of the test's name, so it must be unique within its table and hold no
    // blanks or signs.
    const char* name;
    std::vector<Placement> pieces;  // on an empty board; the mover stands on `from`
    Sq from, to;
    bool refused;
};
// Named values let the rows below say the verdict in words instead of a bare true or false.
constexpr bool kRefused = true, kAllowed = false;

// GoogleTest calls this to describe the parameter, so a failure shows the case by its name.
void PrintTo(const RuleCase& c, std::ostream* os) {
    *os << c.name;
}

class PieceRule : public RulesTest, public ::testing::WithParamInterface<RuleCase> {};

// One body serves the tables of all the piece kinds: set up the board, judge one drop, then
// compare the verdict, the cursor and the board. The verdict is read in two places that must
// agree, moveRefused and the cursor, which goes back to the from square on a refusal.
TEST_P(PieceRule, VerdictAndCursor) {
    const RuleCase& c = GetParam();
    place(c.pieces);
    // The board array is 9 by 9, one more than the squares in use each way. All 81 values are
    // copied and compared as one flat run, so a stray write to the spare row or column is noticed
    // as well.
    int before[9][9];
    std::copy(&g.board[0][0], &g.board[0][0] + 81, &before[0][0]);

    judge(c.from, c.to);

    EXPECT_EQ(g.moveRefused, c.refused ? 1 : 0);
    EXPECT_EQ(cursor(), c.refused ? c.from : c.to);
    // A verdict must not move or remove a piece, not even for an allowed capture. This holds for
    // these tables because none of their pawns ends on its last row, where promotion writes a
    // queen to the board.
    EXPECT_TRUE(std::equal(&before[0][0], &before[0][0] + 81, &g.board[0][0]))
        << "the board changed";
    // The king cases keep away from the castling columns for this reason: a prompt would wait for
    // a key that no case supplies.
    EXPECT_EQ(tm.pacer.polls, 0) << "no prompt was expected";
}

// Side 2 starts at the top and moves toward row 7, side 1 the other way.
const RuleCase kPawnCases[] = {
    {"Side2StepsDown", {{3, 1, kPawn2}}, {3, 1}, {3, 2}, kAllowed},
    {"Side2DoubleStepFromRow1", {{3, 1, kPawn2}}, {3, 1}, {3, 3}, kAllowed},
    {"Side2NoTripleStep", {{3, 1, kPawn2}}, {3, 1}, {3, 4}, kRefused},
    {"Side2NoDoubleStepFromRow2", {{3, 2, kPawn2}}, {3, 2}, {3, 4}, kRefused},
    {"Side2NotBackward", {{3, 3, kPawn2}}, {3, 3}, {3, 2}, kRefused},
    {"Side2NotSideways", {{3, 3, kPawn2}}, {3, 3}, {4, 3}, kRefused},
    {"Side2NotDiagonalOntoEmpty", {{3, 3, kPawn2}}, {3, 3}, {4, 4}, kRefused},
    {"Side2CapturesDiagonallyForward",
     {{3, 3, kPawn2}, {4, 4, kKnight1}},
     {3, 3},
     {4, 4},
     kAllowed},
    {"Side2CapturesOtherDiagonal", {{3, 3, kPawn2}, {2, 4, kPawn1}}, {3, 3}, {2, 4}, kAllowed},
    {"Side2NoCaptureBackward", {{3, 3, kPawn2}, {4, 2, kRook1}}, {3, 3}, {4, 2}, kRefused},
    {"Side2NoCaptureTwoColumnsAway", {{3, 3, kPawn2}, {5, 4, kRook1}}, {3, 3}, {5, 4}, kRefused},
    {"Side2NotStraightOntoAPiece", {{3, 3, kPawn2}, {3, 4, kPawn1}}, {3, 3}, {3, 4}, kRefused},
    {"Side2DoubleStepOverOwnPawn", {{3, 1, kPawn2}, {3, 2, kPawn2}}, {3, 1}, {3, 3}, kAllowed},
    {"Side2DoubleStepBlockedByOwnKnight",
     {{3, 1, kPawn2}, {3, 2, kKnight2}},
     {3, 1},
     {3, 3},
     kRefused},
    {"Side2DoubleStepBlockedByOtherSide",
     {{3, 1, kPawn2}, {3, 2, kPawn1}},
     {3, 1},
     {3, 3},
     kRefused},
    {"Side2DoubleStepOntoAPiece", {{3, 1, kPawn2}, {3, 3, kBishop1}}, {3, 1}, {3, 3}, kRefused},
    {"Side2NoCaptureInPassing", {{3, 4, kPawn2}, {4, 4, kPawn1}}, {3, 4}, {4, 5}, kRefused},
    {"Side1StepsUp", {{4, 6, kPawn1}}, {4, 6}, {4, 5}, kAllowed},
    {"Side1DoubleStepFromRow6", {{4, 6, kPawn1}}, {4, 6}, {4, 4}, kAllowed},
    {"Side1NoDoubleStepFromRow5", {{4, 5, kPawn1}}, {4, 5}, {4, 3}, kRefused},
    {"Side1NotBackward", {{4, 6, kPawn1}}, {4, 6}, {4, 7}, kRefused},
    {"Side1CapturesDiagonallyForward", {{4, 4, kPawn1}, {3, 3, kPawn2}}, {4, 4}, {3, 3}, kAllowed},
    {"Side1NoCaptureBackward", {{4, 4, kPawn1}, {5, 5, kKnight2}}, {4, 4}, {5, 5}, kRefused},
    {"Side1DoubleStepOverOwnPawn", {{4, 6, kPawn1}, {4, 5, kPawn1}}, {4, 6}, {4, 4}, kAllowed},
    {"Side1DoubleStepBlockedBySide2Pawn",
     {{4, 6, kPawn1}, {4, 5, kPawn2}},
     {4, 6},
     {4, 4},
     kRefused},
};

// A knight goes two squares one way and one the other: from (3, 3) to (5, 4) is 2 across and 1
// down. The squares between are not looked at, so the ring of eight pawns around it changes
// nothing.
const RuleCase kKnightCases[] = {
    {"TwoAcrossOneDown", {{3, 3, kKnight2}}, {3, 3}, {5, 4}, kAllowed},
    {"OneAcrossTwoDown", {{3, 3, kKnight2}}, {3, 3}, {4, 5}, kAllowed},
    {"TwoBackOneUp", {{3, 3, kKnight1}}, {3, 3}, {1, 2}, kAllowed},
    {"OneBackTwoUp", {{3, 3, kKnight1}}, {3, 3}, {2, 1}, kAllowed},
    {"CapturesOtherSide", {{3, 3, kKnight1}, {5, 2, kQueen2}}, {3, 3}, {5, 2}, kAllowed},
    {"NotDiagonal", {{3, 3, kKnight2}}, {3, 3}, {5, 5}, kRefused},
    {"NotStraight", {{3, 3, kKnight2}}, {3, 3}, {3, 5}, kRefused},
    {"NotOneSquare", {{3, 3, kKnight2}}, {3, 3}, {4, 4}, kRefused},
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
     kAllowed},
};

// The columns and rows covered must be equal, and the squares strictly between are then checked.
// From (2, 2) to (5, 5) these are (3, 3) and (4, 4). A piece there stops the bishop, whichever
// side it is on, unless it has the mover's own code: kBishop2 on (4, 4) lets another kBishop2
// pass, kBishop1 does not. A piece on the target or beyond it is no obstacle.
const RuleCase kBishopCases[] = {
    {"DownRight", {{2, 2, kBishop2}}, {2, 2}, {5, 5}, kAllowed},
    {"DownLeft", {{2, 2, kBishop2}}, {2, 2}, {0, 4}, kAllowed},
    {"UpRight", {{2, 5, kBishop1}}, {2, 5}, {5, 2}, kAllowed},
    {"NotAKnightsJump", {{2, 2, kBishop2}}, {2, 2}, {4, 3}, kRefused},
    {"NotStraight", {{2, 2, kBishop2}}, {2, 2}, {2, 5}, kRefused},
    {"StoppedByOtherSide", {{2, 2, kBishop2}, {4, 4, kPawn1}}, {2, 2}, {5, 5}, kRefused},
    {"StoppedByOwnPawn", {{2, 2, kBishop2}, {3, 3, kPawn2}}, {2, 2}, {5, 5}, kRefused},
    {"StoppedByOtherSideBishop", {{2, 2, kBishop2}, {4, 4, kBishop1}}, {2, 2}, {5, 5}, kRefused},
    {"PassesOwnBishopOfSameCode", {{2, 2, kBishop2}, {4, 4, kBishop2}}, {2, 2}, {5, 5}, kAllowed},
    {"StoppedGoingUpLeft", {{5, 5, kBishop1}, {3, 3, kKing1}}, {5, 5}, {1, 1}, kRefused},
    {"CapturesOnTarget", {{2, 2, kBishop2}, {5, 5, kRook1}}, {2, 2}, {5, 5}, kAllowed},
    {"PieceBeyondTargetDoesNotMatter",
     {{2, 2, kBishop2}, {6, 6, kRook1}},
     {2, 2},
     {5, 5},
     kAllowed},
};

// One of the two coordinates must stay the same. The path follows the bishop's rule in all four
// directions: from (1, 1) to (1, 6) a kRook2 on (1, 4) is passed, while a kRook1 or a kPawn2 there
// stops the move. With a neighbouring target there is no square between, so the pawn on (1, 3)
// does not matter for the drop on (1, 2).
const RuleCase kRookCases[] = {
    {"DownTheColumn", {{1, 1, kRook2}}, {1, 1}, {1, 6}, kAllowed},
    {"AlongTheRow", {{1, 1, kRook2}}, {1, 1}, {6, 1}, kAllowed},
    {"UpTheColumn", {{5, 5, kRook1}}, {5, 5}, {5, 0}, kAllowed},
    {"LeftAlongTheRow", {{5, 5, kRook1}}, {5, 5}, {0, 5}, kAllowed},
    {"NotDiagonal", {{1, 1, kRook2}}, {1, 1}, {3, 3}, kRefused},
    {"StoppedByOtherSideRookInColumn", {{1, 1, kRook2}, {1, 4, kRook1}}, {1, 1}, {1, 6}, kRefused},
    {"PassesOwnRookOfSameCode", {{1, 1, kRook2}, {1, 4, kRook2}}, {1, 1}, {1, 6}, kAllowed},
    {"StoppedByOwnPawn", {{1, 1, kRook2}, {1, 4, kPawn2}}, {1, 1}, {1, 6}, kRefused},
    {"StoppedInTheRow", {{1, 1, kRook2}, {4, 1, kPawn1}}, {1, 1}, {6, 1}, kRefused},
    {"StoppedGoingUp", {{5, 5, kRook1}, {5, 2, kKnight2}}, {5, 5}, {5, 0}, kRefused},
    {"StoppedGoingLeft", {{5, 5, kRook1}, {2, 5, kKnight1}}, {5, 5}, {0, 5}, kRefused},
    {"CapturesOnTarget", {{1, 1, kRook2}, {1, 6, kQueen1}}, {1, 1}, {1, 6}, kAllowed},
    {"NeighbourSquare", {{1, 1, kRook2}, {1, 3, kPawn1}}, {1, 1}, {1, 2}, kAllowed},
};

// The queen may take a rook's or a bishop's line, so the path is tested on both. The same-code
// rule holds on each: a kQueen2 passes another kQueen2 on the diagonal and in the column, but its
// own kKing2 stops it.
const RuleCase kQueenCases[] = {
    {"DownTheColumn", {{3, 3, kQueen2}}, {3, 3}, {3, 7}, kAllowed},
    {"AlongTheRow", {{3, 3, kQueen2}}, {3, 3}, {0, 3}, kAllowed},
    {"DiagonalDownRight", {{3, 3, kQueen2}}, {3, 3}, {6, 6}, kAllowed},
    {"DiagonalUpLeft", {{3, 3, kQueen1}}, {3, 3}, {0, 0}, kAllowed},
    {"NotAKnightsJump", {{3, 3, kQueen2}}, {3, 3}, {5, 4}, kRefused},
    {"PassesOwnQueenOfSameCodeOnDiagonal",
     {{3, 3, kQueen2}, {5, 5, kQueen2}},
     {3, 3},
     {6, 6},
     kAllowed},
    {"StoppedByOtherQueenOnDiagonal", {{3, 3, kQueen2}, {5, 5, kQueen1}}, {3, 3}, {6, 6}, kRefused},
    {"PassesOwnQueenOfSameCodeInColumn",
     {{3, 3, kQueen2}, {3, 5, kQueen2}},
     {3, 3},
     {3, 7},
     kAllowed},
    {"StoppedByOwnKingInColumn", {{3, 3, kQueen2}, {3, 5, kKing2}}, {3, 3}, {3, 7}, kRefused},
    {"StoppedInTheRow", {{3, 3, kQueen1}, {1, 3, kPawn1}}, {3, 3}, {0, 3}, kRefused},
    {"StoppedOnDiagonalUpRight", {{3, 3, kQueen1}, {4, 2, kPawn2}}, {3, 3}, {6, 0}, kRefused},
    {"CapturesOnTarget", {{3, 3, kQueen1}, {6, 6, kRook2}}, {3, 3}, {6, 6}, kAllowed},
};

// Targets off columns 1 and 6 of the king's row: no castling offer.
const RuleCase kKingCases[] = {
    {"OneDiagonal", {{3, 3, kKing2}}, {3, 3}, {4, 4}, kAllowed},
    {"OneUp", {{3, 3, kKing2}}, {3, 3}, {3, 2}, kAllowed},
    {"OneLeft", {{3, 3, kKing1}}, {3, 3}, {2, 3}, kAllowed},
    {"NotTwoDown", {{3, 3, kKing2}}, {3, 3}, {3, 5}, kRefused},
    {"NotTwoAcross", {{3, 3, kKing1}}, {3, 3}, {5, 3}, kRefused},
    {"CapturesAdjacent", {{3, 3, kKing2}, {4, 3, kPawn1}}, {3, 3}, {4, 3}, kAllowed},
    {"CapturesTheOtherKing", {{3, 3, kKing1}, {4, 2, kKing2}}, {3, 3}, {4, 2}, kAllowed},
};

// No piece stands on the from square: no rule applies.
const RuleCase kEmptyFromCases[] = {
    {"OntoAFarPiece", {{5, 6, kPawn1}}, {3, 3}, {5, 6}, kAllowed},
    {"OntoAnEmptySquare", {}, {3, 3}, {0, 7}, kAllowed},
};

// The names may repeat between tables, as "CapturesOnTarget" does, because the prefix given to
// each suite below keeps them apart.
std::string caseName(const ::testing::TestParamInfo<RuleCase>& info) {
    return info.param.name;
}

// On a double step the square passed over follows the same-code rule: from (3, 1) to (3, 3), a
// kPawn2 on (3, 2) lets the pawn through, while a kKnight2 or a kPawn1 there refuses it. The
// target must be empty for any straight step.
INSTANTIATE_TEST_SUITE_P(Pawn, PieceRule, ::testing::ValuesIn(kPawnCases), caseName);
INSTANTIATE_TEST_SUITE_P(Knight, PieceRule, ::testing::ValuesIn(kKnightCases), caseName);
INSTANTIATE_TEST_SUITE_P(Bishop, PieceRule, ::testing::ValuesIn(kBishopCases), caseName);
INSTANTIATE_TEST_SUITE_P(Rook, PieceRule, ::testing::ValuesIn(kRookCases), caseName);
INSTANTIATE_TEST_SUITE_P(Queen, PieceRule, ::testing::ValuesIn(kQueenCases), caseName);
// A king may change its column and its row by at most one each. The other king is captured like
// any other piece, so the judging gives it no protection.
INSTANTIATE_TEST_SUITE_P(King, PieceRule, ::testing::ValuesIn(kKingCases), caseName);
// An empty from square brings no refusal, however far the target is, so a verdict of allowed does
// not prove that a piece was there to move.
INSTANTIATE_TEST_SUITE_P(EmptyFrom, PieceRule, ::testing::ValuesIn(kEmptyFromCases), caseName);

// ---- promotion ----

struct PromotionCase {
    const char* name;
    std::vector<Placement> pieces;
    Sq from, to;
    bool refused = false;
    // Otherwise the code of the queen expected on the square where the cursor ends, which after a
    // refusal is the from square.
    int queenOnCursor = 0;  // 0: no promotion
};

void PrintTo(const PromotionCase& c, std::ostream* os) {
    *os << c.name;
}

class Promotion : public RulesTest, public ::testing::WithParamInterface<PromotionCase> {};

// Promotion is decided after the verdict, from the square the cursor is on by then. A pawn of side
// 2 becomes a queen on row 7 and one of side 1 on row 0. The test checks that the held piece, the
// board and the screen all agree on the new queen.
TEST_P(Promotion, QueenOnTheCursorSquareAndHeld) {
    const PromotionCase& c = GetParam();
    place(c.pieces);
    // Read before the judging, because a promotion in place overwrites this square.
    const int pawn = g.board[c.from.col][c.from.row];
    // judge() sets the squares and the target code but not the held piece, so the test has to
    // supply it.
    g.heldPiece = pawn;

    judge(c.from, c.to);

    // From (2, 7) to (3, 6) a side 2 pawn is refused, the cursor returns to (2, 7), and the queen
    // appears there.
    const Sq expectedCursor = c.refused ? c.from : c.to;
    EXPECT_EQ(g.moveRefused, c.refused ? 1 : 0);
    EXPECT_EQ(cursor(), expectedCursor);
    if (c.queenOnCursor != 0) {
        EXPECT_EQ(g.heldPiece, c.queenOnCursor);
        EXPECT_EQ(g.board[expectedCursor.col][expectedCursor.row], c.queenOnCursor);
        // The queen is drawn at once, with the picture that fits the shade of its square.
        expectShowsItsPicture(expectedCursor);
        EXPECT_EQ((Sq{g.drawCol, g.drawRow}), expectedCursor);
        // After a refusal the from square is the cursor square and already holds the queen, so the
        // pawn can be looked for only after an accepted drop.
        if (!c.refused) {
            EXPECT_EQ(g.board[c.from.col][c.from.row], pawn) << "the from square keeps the pawn";
        }
    } else {
        EXPECT_EQ(g.heldPiece, pawn);
        // The fixture never draws the board, so a point still at 0 means that the judging drew
        // nothing on this square.
        EXPECT_EQ(shownColour(expectedCursor), 0) << "nothing was to be drawn";
    }
}

// The queen has the pawn's side, whether it arrives by a step or by a capture; in the capture
// cases it replaces the rook's code on the target during the judging. The blocked pawn goes back
// to row 6 with the cursor, so it stays a pawn although its target was on the last row.
const PromotionCase kPromotionCases[] = {
    {.name = "Side2ByStep",
     .pieces = {{2, 6, kPawn2}},
     .from = {2, 6},
     .to = {2, 7},
     .refused = false,
     .queenOnCursor = kQueen2},
    {.name = "Side2ByCapture",
     .pieces = {{2, 6, kPawn2}, {3, 7, kRook1}},
     .from = {2, 6},
     .to = {3, 7},
     .refused = false,
     .queenOnCursor = kQueen2},
    {.name = "Side1ByStep",
     .pieces = {{5, 1, kPawn1}},
     .from = {5, 1},
     .to = {5, 0},
     .refused = false,
     .queenOnCursor = kQueen1},
    {.name = "Side1ByCapture",
     .pieces = {{5, 1, kPawn1}, {4, 0, kRook2}},
     .from = {5, 1},
     .to = {4, 0},
     .refused = false,
     .queenOnCursor = kQueen1},
    {.name = "Side2AlreadyOnLastRowRefusedAndPromotedInPlace",
     .pieces = {{2, 7, kPawn2}},
     .from = {2, 7},
     .to = {3, 6},
     .refused = true,
     .queenOnCursor = kQueen2},
    {.name = "Side1AlreadyOnLastRowRefusedAndPromotedInPlace",
     .pieces = {{5, 0, kPawn1}},
     .from = {5, 0},
     .to = {5, 1},
     .refused = true,
     .queenOnCursor = kQueen1},
    {.name = "BlockedStepDoesNotPromote",
     .pieces = {{2, 6, kPawn2}, {2, 7, kKnight1}},
     .from = {2, 6},
     .to = {2, 7},
     .refused = true},
    {.name = "StepShortOfLastRowDoesNotPromote",
     .pieces = {{2, 5, kPawn2}},
     .from = {2, 5},
     .to = {2, 6},
     .refused = false},
};

std::string promotionName(const ::testing::TestParamInfo<PromotionCase>& info) {
    return info.param.name;
}
// The prefix "Pawn" is used for PieceRule too; this is allowed because the two belong to different
// test suites.
INSTANTIATE_TEST_SUITE_P(Pawn, Promotion, ::testing::ValuesIn(kPromotionCases), promotionName);

}  // namespace
}  // namespace gx::test
