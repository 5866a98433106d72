// The board codes' sides, the piece rules and castling, judged on boards set up by each case.
#include "game/rules_fixture.h"

namespace gx::test {
namespace {

TEST(SideOf, EmptySquaresHaveNoSideEvenCodesSide2OddCodesSide1) {
    const int expected[14] = {0, 0, 2, 1, 2, 1, 2, 1, 2, 1, 2, 1, 2, 1};
    for (int code = 0; code < 14; ++code)
        EXPECT_EQ(sideOf(code), expected[code]) << "code " << code;
}

// ---- the piece rules ----

struct RuleCase {
    const char* name;
    std::vector<Placement> pieces;  // on an empty board; the mover stands on `from`
    Sq from, to;
    bool refused;
};
constexpr bool kRefused = true, kAllowed = false;

void PrintTo(const RuleCase& c, std::ostream* os) {
    *os << c.name;
}

class PieceRule : public RulesTest, public ::testing::WithParamInterface<RuleCase> {};

TEST_P(PieceRule, VerdictAndCursor) {
    const RuleCase& c = GetParam();
    place(c.pieces);
    int before[9][9];
    std::copy(&g.board[0][0], &g.board[0][0] + 81, &before[0][0]);

    judge(c.from, c.to);

    EXPECT_EQ(g.moveRefused, c.refused ? 1 : 0);
    EXPECT_EQ(cursor(), c.refused ? c.from : c.to);
    EXPECT_TRUE(std::equal(&before[0][0], &before[0][0] + 81, &g.board[0][0]))
        << "the board changed";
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

std::string caseName(const ::testing::TestParamInfo<RuleCase>& info) {
    return info.param.name;
}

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
    bool refused = false;
    int queenOnCursor = 0;  // 0: no promotion
};

void PrintTo(const PromotionCase& c, std::ostream* os) {
    *os << c.name;
}

class Promotion : public RulesTest, public ::testing::WithParamInterface<PromotionCase> {};

TEST_P(Promotion, QueenOnTheCursorSquareAndHeld) {
    const PromotionCase& c = GetParam();
    place(c.pieces);
    const int pawn = g.board[c.from.col][c.from.row];
    g.heldPiece = pawn;

    judge(c.from, c.to);

    const Sq expectedCursor = c.refused ? c.from : c.to;
    EXPECT_EQ(g.moveRefused, c.refused ? 1 : 0);
    EXPECT_EQ(cursor(), expectedCursor);
    if (c.queenOnCursor != 0) {
        EXPECT_EQ(g.heldPiece, c.queenOnCursor);
        EXPECT_EQ(g.board[expectedCursor.col][expectedCursor.row], c.queenOnCursor);
        expectShowsItsPicture(expectedCursor);
        EXPECT_EQ((Sq{g.drawCol, g.drawRow}), expectedCursor);
        if (!c.refused) {
            EXPECT_EQ(g.board[c.from.col][c.from.row], pawn) << "the from square keeps the pawn";
        }
    } else {
        EXPECT_EQ(g.heldPiece, pawn);
        EXPECT_EQ(shownColour(expectedCursor), 0) << "nothing was to be drawn";
    }
}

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
INSTANTIATE_TEST_SUITE_P(Pawn, Promotion, ::testing::ValuesIn(kPromotionCases), promotionName);

// ---- castling ----

struct CastleCase {
    const char* name;
    std::vector<Placement> pieces;  // the king on `from` included
    Sq from, to;
    std::vector<std::string> keys = {};  // waiting in the keyboard before the drop is judged
    std::string lastKeyBefore = "";
    // The castling flags, as castleDone holds them: index 1 for the king of code 10, index 2 for
    // the king of code 11.
    int flagsBefore[3] = {};
    bool accepted = false;
    bool prompted = false;
    int flagsAfter[3] = {};
};

void PrintTo(const CastleCase& c, std::ostream* os) {
    *os << c.name;
}

class Castling : public RulesTest, public ::testing::WithParamInterface<CastleCase> {};

TEST_P(Castling, PromptAnswerAndFlags) {
    const CastleCase& c = GetParam();
    place(c.pieces);
    for (const auto& k : c.keys) tm.keyboard.push(k);
    g.lastKey = c.lastKeyBefore;
    for (int i = 1; i <= 2; ++i) g.castleDone[i] = c.flagsBefore[i];

    judge(c.from, c.to);

    EXPECT_EQ(cursor(), c.accepted ? c.to : c.from);
    EXPECT_EQ(g.moveRefused, c.accepted ? 0 : 1);
    EXPECT_EQ(g.castleDone[1], c.flagsAfter[1]);
    EXPECT_EQ(g.castleDone[2], c.flagsAfter[2]);
    EXPECT_EQ(g.titleText, c.prompted ? kCastlePromptText : kTitle);
    if (c.prompted) {
        EXPECT_EQ(tm.keyboard.waiting(), 0u) << "the keys up to the answer are read";
        EXPECT_EQ(tm.pacer.polls, static_cast<int>(c.keys.size()));
    } else {
        EXPECT_EQ(tm.pacer.polls, 0) << "no key was to be read";
    }
}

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

std::string castleName(const ::testing::TestParamInfo<CastleCase>& info) {
    return info.param.name;
}
INSTANTIATE_TEST_SUITE_P(King, Castling, ::testing::ValuesIn(kCastleCases), castleName);

TEST_F(RulesTest, EachKingCastlesOncePerGame) {
    place({{4, 0, kKing2}, {4, 7, kKing1}});
    tm.keyboard.push("y");
    judge({4, 0}, {1, 0});
    ASSERT_EQ(cursor(), (Sq{1, 0}));
    g.board[4][0] = g.squareShade[4][0];
    g.board[1][0] = kKing2;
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
    judge({4, 7}, {6, 7});
    EXPECT_EQ(cursor(), (Sq{6, 7}));
    EXPECT_EQ(g.moveRefused, 0);
    EXPECT_EQ(g.castleDone[2], 1);
}

}  // namespace
}  // namespace gx::test
