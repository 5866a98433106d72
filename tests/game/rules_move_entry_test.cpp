// The move entry: the square under the pointer, which events are judged, and the drain, driven by
// keys and mouse changes at given polls.
#include "game/rules_fixture.h"

namespace gx::test {
namespace {

// ---- moveEntry: the square under the pointer ----

TEST_F(RulesTest, PointerToSquareTruncatesTowardZero) {
    // Squares are 20 pixels wide, counted from (131, 20), and the division truncates toward zero.
    // Pointer x 112 gives -19 / 20 = 0, so a strip of 19 pixels left of the board still counts as
    // column 0, and likewise above it for row 0. At x 111, -20 / 20 = -1 is off the board. On the
    // far side there is no such strip: 290 gives 7, and 291 gives 8, which is off.
    struct Case {
        int x, y;
        bool onBoard;
        Sq square;
    };
    // The board covers x 131..290 and y 20..179.
    const Case cases[] = {
        {131, 20, true, {0, 0}},  {150, 39, true, {0, 0}},  {151, 40, true, {1, 1}},
        {290, 179, true, {7, 7}}, {112, 100, true, {0, 4}}, {111, 100, false, {}},
        {200, 1, true, {3, 0}},   {200, 0, false, {}},      {291, 100, false, {}},
        {200, 180, false, {}},    {112, 1, true, {0, 0}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(::testing::Message() << "pointer at " << c.x << "," << c.y);
        // A marker for the off-board cases, where the cursor must stay as it was. No case expects
        // (4,4) as its own square, so a cursor that failed to move would be noticed.
        g.cursorCol = g.cursorRow = 4;
        // Clears the "x" left by the previous case, so that the check below sees a new key.
        g.lastKey = "";
        tm.mouse.hostMotion(c.x, c.y);
        syncMouse();
        // Script entries are keyed by poll count, so the count must start again for each case or
        // the key at poll 2 would not come.
        tm.pacer.polls = 0;
        script[2] = [this] { tm.keyboard.push("x"); };
        g.moveEntry();
        EXPECT_EQ(g.lastKey, "x");
        EXPECT_EQ(cursor(), (c.onBoard ? c.square : Sq{4, 4}));
    }
}

// ---- moveEntry: which events are judged ----

struct EntryCase {
    const char* name;
    std::vector<Placement> pieces;
    Sq start;     // the cursor square at entry, which becomes the from square
    Sq pointer;   // where the event happens
    // Bit values as the mouse reports them: 1 left, 2 right, 3 both.
    int buttons;  // 0: the key "e"
    Sq cursorAfter;
    bool refusalShown;
};

// googletest finds this by its argument's type, so it must stay in the same namespace as
// EntryCase. Failures then print the case name.
void PrintTo(const EntryCase& c, std::ostream* os) {
    *os << c.name;
}

class Entry : public RulesTest, public ::testing::WithParamInterface<EntryCase> {};

// The event arrives at poll 3, when the pointer has already moved the cursor to its square. Only
// then can a right button have a drop to judge.
TEST_P(Entry, CursorAndRefusal) {
    const EntryCase& c = GetParam();
    place(c.pieces);
    g.cursorCol = c.start.col;
    g.cursorRow = c.start.row;
    pointAt(c.pointer);
    syncMouse();
    script[3] = [this, &c] {
        if (c.buttons == 0)
            tm.keyboard.push("e");
        else
            tm.mouse.hostButtons(c.buttons);
    };

    g.moveEntry();

    // The entry saves the starting cursor as the from square before the pointer changes it; a
    // refused drop returns to this square.
    EXPECT_EQ(from(), c.start);
    EXPECT_EQ(cursor(), c.cursorAfter);
    EXPECT_EQ(g.titleText, c.refusalShown ? kRefusalMessage : kTitle);
    // Zero even after a refusal: the entry turns the flag into the message and clears it, so it
    // cannot spoil the next move.
    EXPECT_EQ(g.moveRefused, 0);
    // The button is left in place for the command step, which reads it to choose its action.
    EXPECT_EQ(g.mouseButtons, c.buttons);
}

// Only the value 2 is judged. The same illegal knight move from (1,7) to (1,5) is set back for the
// right button, but stands for the left button, both buttons and a key. The right button also
// refuses the from square itself, a piece of the own side, and an empty square dropped onto
// another empty one.
const EntryCase kEntryCases[] = {
    {.name = "RightButtonLegalDrop",
     .pieces = {{1, 7, kKnight1}},
     .start = {1, 7},
     .pointer = {2, 5},
     .buttons = 2,
     .cursorAfter = {2, 5},
     .refusalShown = false},
    {.name = "RightButtonIllegalDropSetBack",
     .pieces = {{1, 7, kKnight1}},
     .start = {1, 7},
     .pointer = {1, 5},
     .buttons = 2,
     .cursorAfter = {1, 7},
     .refusalShown = true},
    {.name = "RightButtonOnTheFromSquare",
     .pieces = {{1, 7, kKnight1}},
     .start = {1, 7},
     .pointer = {1, 7},
     .buttons = 2,
     .cursorAfter = {1, 7},
     .refusalShown = true},
    {.name = "RightButtonOntoOwnSide",
     .pieces = {{1, 7, kKnight1}, {3, 6, kPawn1}},
     .start = {1, 7},
     .pointer = {3, 6},
     .buttons = 2,
     .cursorAfter = {1, 7},
     .refusalShown = true},
    {.name = "RightButtonEmptyOntoEmpty",
     .pieces = {},
     .start = {3, 3},
     .pointer = {3, 4},
     .buttons = 2,
     .cursorAfter = {3, 3},
     .refusalShown = true},
    {.name = "RightButtonEmptyOntoAPiece",
     .pieces = {{6, 0, kRook2}},
     .start = {3, 3},
     .pointer = {6, 0},
     .buttons = 2,
     .cursorAfter = {6, 0},
     .refusalShown = false},
    {.name = "LeftButtonNotJudged",
     .pieces = {{1, 7, kKnight1}},
     .start = {1, 7},
     .pointer = {1, 5},
     .buttons = 1,
     .cursorAfter = {1, 5},
     .refusalShown = false},
    {.name = "BothButtonsNotJudged",
     .pieces = {{1, 7, kKnight1}},
     .start = {1, 7},
     .pointer = {1, 5},
     .buttons = 3,
     .cursorAfter = {1, 5},
     .refusalShown = false},
    {.name = "KeyNotJudged",
     .pieces = {{1, 7, kKnight1}},
     .start = {1, 7},
     .pointer = {1, 5},
     .buttons = 0,
     .cursorAfter = {1, 5},
     .refusalShown = false},
};

std::string entryName(const ::testing::TestParamInfo<EntryCase>& info) {
    return info.param.name;
}
INSTANTIATE_TEST_SUITE_P(MoveEntry, Entry, ::testing::ValuesIn(kEntryCases), entryName);

// ---- moveEntry: the drain ----

TEST_F(RulesTest, DrainThrowsAwayWaitingKeys) {
    tm.keyboard.push("a");
    tm.keyboard.push("b");
    // The drain reads "a" itself; its wait takes "b" and then waits for the mouse to move.
    script[6] = [this] { pointAt({2, 2}); };
    // Typed after the mouse move of poll 6 has ended the drain, so this is the first key to count
    // as an event.
    script[10] = [this] { tm.keyboard.push("e"); };

    g.moveEntry();

    EXPECT_EQ(g.lastKey, "e");
    EXPECT_EQ(tm.keyboard.waiting(), 0u);
    EXPECT_EQ(cursor(), (Sq{2, 2}));
}

TEST_F(RulesTest, DrainThrowsAwayKeysTypedWhileTheButtonIsHeld) {
    // As the command step leaves things after a left click: the button still down.
    pointAt({4, 4});
    tm.mouse.hostButtons(1);
    g.mouseButtons = 1;
    // The values the command step writes after a button, which differ from the real pointer
    // position.
    g.mouseX = g.mouseY = 100;
    script[3] = [this] { tm.keyboard.push("a"); };
    script[5] = [this] { tm.keyboard.push("q"); };
    // The release at poll 8 does not end the entry, and neither do the two keys typed before it.
    // The move at poll 10 ends the drain, so the "e" at poll 15 is the first event that counts.
    script[8] = [this] { tm.mouse.hostButtons(0); };
    script[10] = [this] { pointAt({5, 5}); };
    script[15] = [this] { tm.keyboard.push("e"); };

    g.moveEntry();

    EXPECT_EQ(g.lastKey, "e");
    EXPECT_EQ(g.mouseButtons, 0);
    EXPECT_EQ(tm.keyboard.waiting(), 0u);
    // Proves that the entry lasted until the final key; an earlier count would mean that "a", "q"
    // or the release had been taken as the event.
    EXPECT_EQ(tm.pacer.polls, 15);
}

// Movement only carries the cursor along, so the square under the last position, (6,6), is the one
// in force when the button at poll 9 ends the entry.
TEST_F(RulesTest, AMouseMoveAloneDoesNotEndTheEntry) {
    script[3] = [this] { pointAt({1, 1}); };
    script[6] = [this] { pointAt({6, 6}); };
    script[9] = [this] { tm.mouse.hostButtons(1); };
    g.moveEntry();
    EXPECT_EQ(tm.pacer.polls, 9);
    EXPECT_EQ(g.mouseButtons, 1);
    EXPECT_EQ(cursor(), (Sq{6, 6}));
}

}  // namespace
}  // namespace gx::test
