// The one queue all pointers work the driver through: the buttons all sources hold together, a
// press after a release held back three polls so that the program sees two clicks, and a key
// command given after a nudge of the pointer, each step at a poll of its own.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "host/input/pointer_queue.h"
#include "machine/mouse_driver.h"

namespace gx {
namespace {

using Item = PointerQueue::Item;
using Outcome = PointerQueue::Outcome;

class PointerQueueTest : public ::testing::Test {
  protected:
    PointerQueueTest() {
        queue.setKeyOut([this](std::string key) { keys.push_back(std::move(key)); });
    }
    // One poll of the program: counted, then the queue run up to one button change.
    Outcome poll() {
        queue.countPoll();
        PollTake took;
        return queue.run(true, took);
    }

    MouseDriver mouse;
    PointerQueue queue{mouse};
    std::vector<std::string> keys;
};

TEST_F(PointerQueueTest, APressAfterAReleaseWaitsThreePolls) {
    // Two taps queued at once: each change at a poll of its own, the second press three polls
    // after the release before it.
    for (int mask : {1, 0, 1, 0}) queue.enqueue(Item::buttonsOf(PointerQueue::kTouchSource, mask));
    const struct {
        Outcome outcome;
        int buttons;
    } polls[] = {
        {Outcome::Changed, 1}, {Outcome::Changed, 0}, {Outcome::Waiting, 0}, {Outcome::Waiting, 0},
        {Outcome::Changed, 1}, {Outcome::Changed, 0}, {Outcome::Done, 0},
    };
    for (size_t i = 0; i < std::size(polls); ++i) {
        SCOPED_TRACE(::testing::Message() << "poll " << i + 1);
        EXPECT_EQ(poll(), polls[i].outcome);
        EXPECT_EQ(mouse.buttons(), polls[i].buttons);
    }
}

TEST_F(PointerQueueTest, TheDriverHasTheButtonsAllSourcesHoldTogether) {
    PollTake took;
    queue.mouseButton(1, true, took);
    EXPECT_TRUE(took.input);
    EXPECT_EQ(mouse.buttons(), 1);
    queue.enqueue(Item::buttonsOf(PointerQueue::kTouchSource, 2));
    EXPECT_EQ(poll(), Outcome::Changed);
    EXPECT_EQ(mouse.buttons(), 3);
    // The mouse lets go of its button; the right one stays held by touch.
    queue.mouseButton(1, false, took);
    EXPECT_EQ(mouse.buttons(), 2);
    queue.enqueue(Item::buttonsOf(PointerQueue::kTouchSource, 0));
    EXPECT_EQ(poll(), Outcome::Changed);
    EXPECT_EQ(mouse.buttons(), 0);
}

TEST_F(PointerQueueTest, AKeyCommandComesAfterAPixelAsideAndBack) {
    // Aside is to the right, or to the left at the picture's right edge.
    const struct { int x, aside; } cases[] = {{100, 101}, {319, 318}};
    for (const auto& c : cases) {
        SCOPED_TRACE(::testing::Message() << "pointer at x " << c.x);
        keys.clear();
        PollTake took;
        queue.moveTo({c.x, 50}, took);
        queue.enqueue(Item::keyPress("n", true));
        // Where the pointer is at each poll, and whether the key has come: three polls aside,
        // three back, then the key.
        const int seenX[] = {c.aside, c.aside, c.aside, c.x, c.x, c.x, c.x};
        for (size_t i = 0; i < std::size(seenX); ++i) {
            SCOPED_TRACE(::testing::Message() << "poll " << i + 1);
            poll();
            EXPECT_EQ(mouse.pointerPixelX(), seenX[i]);
            EXPECT_EQ(keys.size(), i + 1 < std::size(seenX) ? 0u : 1u);
        }
        EXPECT_EQ(keys, std::vector<std::string>{"n"});
        EXPECT_TRUE(queue.empty());
    }
}

// A tap queued whole (where the finger came down, the press and the release) has its press three
// polls after the move: a press at the poll after a move that ended the program's drain, let go
// at the next, would never be read.
TEST_F(PointerQueueTest, APressAfterAQueuedMoveWaitsThreePolls) {
    PollTake took;
    queue.moveTo({10, 10}, took);
    queue.enqueue(Item::moveTo({200, 90}));
    for (int mask : {1, 0}) queue.enqueue(Item::buttonsOf(PointerQueue::kTouchSource, mask));
    const Outcome polls[] = {Outcome::Waiting, Outcome::Waiting, Outcome::Waiting,
                             Outcome::Changed, Outcome::Changed, Outcome::Done};
    const int buttons[] = {0, 0, 0, 1, 0, 0};
    for (size_t i = 0; i < std::size(polls); ++i) {
        SCOPED_TRACE(::testing::Message() << "poll " << i + 1);
        EXPECT_EQ(poll(), polls[i]);
        EXPECT_EQ(mouse.buttons(), buttons[i]);
        EXPECT_EQ(queue.spot(), (PixelSpot{200, 90}));
    }
}

// The mouse's own press is held back by the same count (the window keeps it in SDL's queue).
TEST_F(PointerQueueTest, TheMousesPressWaitsAsLong) {
    PollTake took;
    queue.countPoll();
    queue.mouseButton(2, true, took);
    queue.countPoll();
    queue.mouseButton(2, false, took);
    std::vector<bool> waits;
    for (int i = 0; i < 4; ++i) {
        waits.push_back(queue.pressMustWait());
        queue.countPoll();
    }
    EXPECT_EQ(waits, (std::vector<bool>{true, true, true, false}));
}

TEST_F(PointerQueueTest, WhileTheHelpShowsQueuedKeysAreDropped) {
    queue.setKeysBlocked(true);
    queue.enqueue(Item::keyPress("n", false));
    poll();
    EXPECT_TRUE(keys.empty());
    EXPECT_TRUE(queue.empty());
}

}  // namespace
}  // namespace gx
