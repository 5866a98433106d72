// The history that undo, redo and resume replay: what each takes back and puts back.
#include <gtest/gtest.h>

#include <sstream>

#include "host/replay/input_history.h"
#include "support/scripts.h"

namespace gx {
namespace {

using test::command;

// The polls of the entries, each with a * when it is a step.
std::string shown(const InputHistory& h) {
    std::ostringstream out;
    for (const PollEntry& e : h.entries()) out << e.poll << (e.step ? "* " : " ");
    out << "end " << h.end();
    return out.str();
}

// A game of three moves: each a pick-up (poll 10, 30, 50) and a drop (20, 40, 60) that changed the
// board, the pointer moving between.
InputHistory threeMoves() {
    InputHistory h;
    for (int move = 0; move < 3; ++move) {
        const int at = 20 * move;
        h.add(at + 5, command("move 300 100"));
        h.add(at + 10, command("down left"));
        h.add(at + 11, command("up"));
        h.add(at + 20, command("down right"));
        h.markStep(h.entries().size());
        h.add(at + 21, command("up"));
    }
    return h;
}

TEST(SessionHistory, UndoTakesBackFromTheLastStepAndRedoPutsItBack) {
    InputHistory h = threeMoves();
    EXPECT_EQ(shown(h), "5 10 11 20* 21 25 30 31 40* 41 45 50 51 60* 61 end 61");
    ASSERT_EQ(h.lastStep(), 60);
    ASSERT_TRUE(h.undo(60));
    // The pick-up before the drop stays: the piece is held again.
    EXPECT_EQ(shown(h), "5 10 11 20* 21 25 30 31 40* 41 45 50 51 end 51");
    ASSERT_TRUE(h.undo(*h.lastStep()));
    EXPECT_EQ(shown(h), "5 10 11 20* 21 25 30 31 end 31");
    // The pointer moves meanwhile: that is no new input, and redo replaces it.
    h.add(40, command("move 10 10"));
    ASSERT_TRUE(h.redo());
    EXPECT_EQ(shown(h), "5 10 11 20* 21 25 30 31 40* 41 45 50 51 end 51");
    ASSERT_TRUE(h.redo());
    EXPECT_EQ(shown(h), "5 10 11 20* 21 25 30 31 40* 41 45 50 51 60* 61 end 61");
    EXPECT_FALSE(h.redo());
}

TEST(SessionHistory, AKeyOrAButtonAfterAnUndoEndsRedo) {
    for (const char* input : {"key e", "down left", "up"}) {
        SCOPED_TRACE(input);
        InputHistory h = threeMoves();
        ASSERT_TRUE(h.undo(60));
        h.add(55, command("clock 12:00:01"));  // the clock is no input either
        EXPECT_TRUE(h.canRedo());
        h.add(56, command(input));
        EXPECT_FALSE(h.canRedo());
        EXPECT_FALSE(h.redo());
        EXPECT_EQ(h.entries().back().poll, 56);
    }
}

TEST(SessionHistory, StepsAndTheirLimits) {
    InputHistory h;
    EXPECT_FALSE(h.lastStep());
    // A change before any input (the first game's start) marks nothing; motion is never a step.
    h.markStep(0);
    h.add(3, command("move 10 10"));
    h.markStep(1);
    EXPECT_FALSE(h.lastStep());
    h.add(4, command("key n"));
    h.add(9, command("move 20 20"));
    // The change came from the key, not from the motion after it; in a replay only the entries
    // given so far count.
    h.markStep(1);
    EXPECT_FALSE(h.lastStep());
    h.markStep(3);
    EXPECT_EQ(h.lastStep(), 4);
    // Nothing at or after the poll: nothing to take back.
    EXPECT_FALSE(h.undo(10));
    EXPECT_EQ(h.entries().size(), 3u);
    ASSERT_TRUE(h.undo(0));
    EXPECT_EQ(shown(h), "end 0");
}

// A checkpoint knows the entries it was given by the serial of the last of them: an undo from
// anywhere and its redo must bring back the very entries (whichever part the undo moved), and
// only those entries must count as held.
TEST(SessionHistory, RedoBringsBackTheVeryEntriesWhereverTheUndoCut) {
    for (int64_t from : {0, 11, 31, 41, 61}) {
        SCOPED_TRACE(from);
        InputHistory h = threeMoves();
        const std::string before = shown(h);
        std::vector<uint64_t> serials;
        for (const PollEntry& e : h.entries()) serials.push_back(e.serial);
        ASSERT_TRUE(h.undo(from));
        for (size_t i = 0; i < serials.size(); ++i)
            EXPECT_EQ(h.holds(i + 1, serials[i]), h.entries().size() > i) << i;
        h.add(h.end() + 1, command("move 10 10"));
        ASSERT_TRUE(h.redo());
        EXPECT_EQ(shown(h), before);
        for (size_t i = 0; i < serials.size(); ++i) EXPECT_TRUE(h.holds(i + 1, serials[i])) << i;
    }
}

TEST(SessionHistory, AnEntryGivenMoreIsNoLongerTheOneHeld) {
    InputHistory h = threeMoves();
    const uint64_t last = h.entries().back().serial;
    h.add(61, command("key e"));
    EXPECT_FALSE(h.holds(h.entries().size(), last));
    // A history made alike holds none of the other's entries.
    const InputHistory other = threeMoves();
    EXPECT_FALSE(other.holds(other.entries().size(), threeMoves().entries().back().serial));
    EXPECT_TRUE(other.holds(0, 0));
}

}  // namespace
}  // namespace gx
