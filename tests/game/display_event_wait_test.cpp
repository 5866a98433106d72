// The event wait: one pass after another until a key or a mouse change, driven by keys and mouse
// changes at given polls.
#include "game/rules_fixture.h"

namespace gx::test {
namespace {

TEST_F(RulesTest, WaitLowerCasesOnlyTheLettersAToZ) {
    const std::pair<std::string, std::string> keys[] = {
        {"Q", "q"},
        {"q", "q"},
        {"A", "a"},
        {"Z", "z"},
        {"5", "5"},
        {"@", "@"},
        {"[", "["},
        {"\r", "\r"},
        {"\x1b", "\x1b"},
        // A key without a character: a zero, then its scan code, which is lower-cased too when it
        // is a letter's code (72, Up, is "H").
        {scanKey(72), std::string("\0h", 2)},
        {scanKey(59), scanKey(59)},
    };
    for (const auto& [pushed, expected] : keys) {
        g.lastKey = "";
        tm.pacer.polls = 0;
        tm.keyboard.push(pushed);
        g.eventWait();
        EXPECT_EQ(g.lastKey, expected);
        EXPECT_EQ(tm.pacer.polls, 1) << "one pass";
    }
}

TEST_F(RulesTest, WaitEndsWithTheKeyAfterCompletingThatPass) {
    place({{2, 6, kPawn1}, {5, 1, kKnight2}});
    g.fromCol = 2, g.fromRow = 6, g.cursorCol = 5, g.cursorRow = 1;
    g.pictureName = "keep";
    g.pictureBuffer = {1, 2, 3};
    g.heldPieceName = "rook    ";
    g.heldPlayer = "2";
    g.messageAge = 0;  // with no message time taken, each title refresh counts one
    script[3] = [this] { tm.keyboard.push("Q"); };

    g.eventWait();

    EXPECT_EQ(g.lastKey, "q");
    EXPECT_EQ(tm.pacer.polls, 3);
    EXPECT_EQ(g.messageAge, 3) << "one title refresh per pass";
    expectShowsItsPicture({2, 6});
    expectShowsItsPicture({5, 1});
    EXPECT_EQ((Sq{g.drawCol, g.drawRow}), (Sq{5, 1}));
    // Its own picture name and buffer; the status texts stay although lastKey is "q".
    EXPECT_EQ(g.pictureName, "keep");
    EXPECT_EQ(g.pictureBuffer, (std::vector<uint8_t>{1, 2, 3}));
    EXPECT_EQ(g.heldPieceName, "rook    ");
    EXPECT_EQ(g.heldPlayer, "2");
}

TEST_F(RulesTest, WaitEndsOnTheSmallestMouseMove) {
    const std::pair<int, int> moves[] = {{1, 0}, {0, 1}};
    for (const auto& [dx, dy] : moves) {
        tm.mouse.hostMotion(200, 100);
        syncMouse();
        tm.pacer.polls = 0;
        script[2] = [this, dx = dx, dy = dy] { tm.mouse.hostMotion(200 + dx, 100 + dy); };
        g.eventWait();
        EXPECT_EQ(tm.pacer.polls, 2);
        EXPECT_EQ(g.lastKey, "");
        EXPECT_EQ(g.mouseX, 2 * (200 + dx));
        EXPECT_EQ(g.mouseY, 100 + dy);
    }
}

TEST_F(RulesTest, WaitReturnsOnceForAHeldButton) {
    script[2] = [this] { tm.mouse.hostButtons(1); };
    g.eventWait();
    EXPECT_EQ(tm.pacer.polls, 2);
    EXPECT_EQ(g.mouseButtons, 1);

    // Still held: the held state is the remembered one now, so only the release ends the wait.
    script[6] = [this] { tm.mouse.hostButtons(0); };
    g.eventWait();
    EXPECT_EQ(tm.pacer.polls, 6);
    EXPECT_EQ(g.mouseButtons, 0);
}

TEST_F(RulesTest, WaitReturnsAfterOnePassWhenTheCallerClearedAHeldButton) {
    tm.mouse.hostButtons(2);
    g.mouseButtons = 0;
    g.eventWait();
    EXPECT_EQ(tm.pacer.polls, 1);
    EXPECT_EQ(g.mouseButtons, 2);
}

TEST_F(RulesTest, WaitRunsNoPassWhenAKeyIsAlreadyThere) {
    place({{3, 3, kRook1}});
    g.fromCol = g.cursorCol = 3;
    g.fromRow = g.cursorRow = 3;
    g.drawCol = g.drawRow = 6;
    g.lastKey = "e";
    tm.keyboard.push("x");
    tm.mouse.hostMotion(10, 10);
    const int16_t x = g.mouseX, y = g.mouseY;

    g.eventWait();

    EXPECT_EQ(tm.pacer.polls, 0);
    EXPECT_EQ(g.lastKey, "e");
    EXPECT_EQ(tm.keyboard.waiting(), 1u);
    EXPECT_EQ(g.mouseX, x);
    EXPECT_EQ(g.mouseY, y);
    EXPECT_EQ(shownColour({3, 3}), 0) << "nothing is drawn";
    EXPECT_EQ((Sq{g.drawCol, g.drawRow}), (Sq{6, 6}));
}

}  // namespace
}  // namespace gx::test
