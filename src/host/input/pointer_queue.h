// The one pointer and the two buttons the mouse driver reports, as all the host's sources work
// them: the mouse, the keyboard pointer, touch and each gamepad. The buttons the driver has are
// those all sources hold together. Every source but the mouse itself queues what it does (moves,
// button changes, keys), so that its presses keep the spacing a mouse's presses get and nothing
// overtakes them: the program needs two polls between a release and the next press to see them
// as two events (its drain waits for a change of the buttons), so a press waits until that many
// polls and one more have passed since the last release. A press that follows a queued move (a
// finger's tap, where it came down) waits as long after the move: a move that ends the drain's
// wait is followed by a poll at which the program reads no buttons, and a press there with its
// release at the next would be lost. No window here: the host counts the polls and says where the
// input goes.
#pragma once

#include <cstdint>
#include <deque>
#include <functional>
#include <map>
#include <string>

#include "host/picture/geometry.h"
#include "host/picture/poll_policy.h"
#include "machine/mouse_driver.h"

namespace gx {

class PointerQueue {
  public:
    static constexpr uint64_t kPollsAfterRelease = 3;
    // Who holds buttons: the mouse, the keyboard pointer, touch, and each gamepad at
    // kPadSource + its instance id.
    static constexpr int kMouseSource = 0, kKeysSource = 1, kTouchSource = 2, kPadSource = 16;

    // One thing a source did, waiting its turn.
    struct Item {
        enum Kind { MoveBy, MoveTo, Buttons, Key } kind = MoveBy;
        PixelSpot at;        // MoveBy: the distance; MoveTo: the place
        int source = 0;      // Buttons: whose
        int mask = 0;        // Buttons: what that source now holds
        std::string key;     // Key: its text
        bool nudge = false;  // Key: the pointer moved a pixel and back before it
        int phase = 0;       // Key with a nudge: 0 not begun, 1 moved out, 2 moved back

        static Item moveBy(PixelSpot by);
        static Item moveTo(PixelSpot at);
        static Item buttonsOf(int source, int mask);
        static Item keyPress(std::string key, bool nudge);
    };
    // How far a run of the queue got: all of it, up to a button change that ends the look
    // (oneButtonChange), or to a press that must wait for polls.
    enum class Outcome { Done, Changed, Waiting };

    explicit PointerQueue(MouseDriver& mouse) : mouse_(mouse) {}

    // Where keys go (the keyboard, or a watcher), and who hears of each move and press (a latency
    // log: "move" or "button").
    void setKeyOut(std::function<void(std::string)> out) { keyOut_ = std::move(out); }
    void setInputHeard(std::function<void(const char*)> heard) { heard_ = std::move(heard); }
    // While watching, the pointer's moves go nowhere.
    void setWatching(bool watching) { watching_ = watching; }
    // While the help shows, queued keys are dropped.
    void setKeysBlocked(bool blocked) { keysBlocked_ = blocked; }

    // Each poll of the program is counted: the spacing is counted in polls.
    void countPoll() { ++polls_; }
    uint64_t polls() const { return polls_; }

    // The pointer's place as the host gave it (x < 0 before any) and the buttons all sources hold.
    PixelSpot spot() const { return spot_; }
    int buttons() const { return buttons_; }
    // Where the pointer is: the place given, or the driver's before any.
    PixelSpot pointerSpot() const;
    // The right button went down and the pointer has not moved since.
    bool rightSinceMove() const { return rightSinceMove_; }

    // The pointer to a picture pixel (clamped to the picture), at once.
    void moveTo(PixelSpot at, PollTake& took);
    // The mouse's own button `bit` pressed or let go, at once; whether the buttons changed.
    bool mouseButton(int bit, bool down, PollTake& took);
    // Whether a press of the mouse must wait now, for the polls a release needs.
    bool pressMustWait() const;
    // A key for the program, at once.
    void giveKey(std::string key, PollTake& took);

    void enqueue(Item item);
    bool empty() const { return queue_.empty(); }
    // Carries out the queue's head and what follows it, as far as the polls allow.
    Outcome run(bool oneButtonChange, PollTake& took);
    // Whether the look at the input ends after a run; a waiting queue holds the input back.
    static bool ends(Outcome o, bool oneButtonChange, PollTake& took);
    // run() and ends() together.
    bool runEnds(bool oneButtonChange, PollTake& took) {
        return ends(run(oneButtonChange, took), oneButtonChange, took);
    }

    // A new program on the same driver (after a replay) gets the pointer and buttons as they are.
    void handToDriver();

  private:
    // The buttons all sources hold together, given to the driver when they differ from its own.
    bool applyButtons(PollTake& took);
    // A move of a queued source's, noted for the presses after it.
    void queuedMove(PixelSpot at, PollTake& took);
    void heard(const char* kind) {
        if (heard_) heard_(kind);
    }

    MouseDriver& mouse_;
    std::function<void(std::string)> keyOut_;
    std::function<void(const char*)> heard_;
    bool watching_ = false;
    bool keysBlocked_ = false;

    uint64_t polls_ = 0;
    int buttons_ = 0;
    PixelSpot spot_{-1, -1};
    std::map<int, int> heldBy_;  // the buttons each source holds
    bool rightSinceMove_ = false;
    bool released_ = false;
    uint64_t releasePoll_ = 0;  // the poll at which the last release reached the program
    std::deque<Item> queue_;
    uint64_t queuedPoll_ = 0;  // the poll at which the queue last did something
    bool queueMoved_ = false;
    uint64_t movedPoll_ = 0;  // the poll at which a queued move last moved the pointer
};

}  // namespace gx
