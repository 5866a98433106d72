// The queue the other pointers work the driver through: a press keeps the spacing after a release
// that the program needs to see two events, a key with a nudge moves the pointer a pixel aside and
// back first, and the mouse's own presses wait by the same count.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "host/input/pointer_queue.h"
#include "machine/mouse_driver.h"

namespace gx {
namespace {

using Item = PointerQueue::Item;

// Runs the queue at each of `polls` polls, as the window does, and notes at which poll the
// driver's buttons or place changed and which keys came.
std::vector<std::string> runPolls(PointerQueue& queue, MouseDriver& mouse, int polls) {
    std::vector<std::string> seen;
    int buttons = mouse.buttons(), x = mouse.x();
    for (int poll = 1; poll <= polls; ++poll) {
        queue.countPoll();
        PollTake took;
        queue.runEnds(true, took);
        if (mouse.buttons() != buttons)
            seen.push_back(std::to_string(poll) + ": buttons " + std::to_string(mouse.buttons()));
        if (mouse.x() != x)
            seen.push_back(std::to_string(poll) + ": x " + std::to_string(mouse.x()));
        buttons = mouse.buttons();
        x = mouse.x();
    }
    return seen;
}

struct QueueTest : ::testing::Test {
    MouseDriver mouse;
    PointerQueue queue{mouse};
    std::vector<std::string> keys;
    void SetUp() override {
        mouse.powerOn();
        queue.setKeyOut([this](std::string k) { keys.push_back(std::move(k)); });
    }
};

// Two taps queued at once (a burst from a pad or the keyboard pointer): one change a poll, and the
// second press three polls after the first release, so the program's drain sees both.
TEST_F(QueueTest, APressWaitsThreePollsAfterARelease) {
    const int source = PointerQueue::kPadSource;
    for (int mask : {1, 0, 1, 0}) queue.enqueue(Item::buttonsOf(source, mask));
    EXPECT_EQ(
        runPolls(queue, mouse, 8),
        (std::vector<std::string>{"1: buttons 1", "2: buttons 0", "5: buttons 1", "6: buttons 0"}));
}

// The mouse's own press is held back by the same count (the window keeps it in SDL's queue).
TEST_F(QueueTest, TheMousesPressMustWaitAsLong) {
    PollTake took;
    queue.countPoll();
    queue.mouseButton(2, true, took);
    queue.countPoll();
    queue.mouseButton(2, false, took);
    std::vector<bool> waits;
    for (int poll = 0; poll < 4; ++poll) {
        waits.push_back(queue.pressMustWait());
        queue.countPoll();
    }
    EXPECT_EQ(waits, (std::vector<bool>{true, true, true, false}));
}

// A key with a nudge: a pixel right, back, each at a poll of its own three polls apart, then the
// key; a key without one comes at once.
TEST_F(QueueTest, AKeyWithANudgeMovesThePointerFirst) {
    PollTake took;
    queue.moveTo({100, 50}, took);
    queue.enqueue(Item::keyPress("e", true));
    EXPECT_EQ(runPolls(queue, mouse, 8), (std::vector<std::string>{"1: x 202", "4: x 200"}));
    EXPECT_EQ(keys, (std::vector<std::string>{"e"}));
    queue.enqueue(Item::keyPress("y", false));
    runPolls(queue, mouse, 1);
    EXPECT_EQ(keys, (std::vector<std::string>{"e", "y"}));
}

TEST_F(QueueTest, SourcesHoldButtonsTogetherAndTheHelpDropsQueuedKeys) {
    PollTake took;
    queue.mouseButton(1, true, took);
    queue.enqueue(Item::buttonsOf(PointerQueue::kTouchSource, 2));
    runPolls(queue, mouse, 1);
    EXPECT_EQ(mouse.buttons(), 3);
    queue.mouseButton(1, false, took);
    EXPECT_EQ(mouse.buttons(), 2);  // the touch still holds the right one

    queue.setKeysBlocked(true);
    queue.enqueue(Item::keyPress("n", false));
    runPolls(queue, mouse, 2);
    EXPECT_TRUE(keys.empty());
    EXPECT_TRUE(queue.empty());
}

}  // namespace
}  // namespace gx
