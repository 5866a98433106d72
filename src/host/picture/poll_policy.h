// When a host answers the program's poll, shows a frame and sleeps: one policy for the window and
// the page. The program polls the keyboard in tight loops and never sleeps; at every poll the
// host takes in its input, presents the frame when it has changed and a refresh is due, and
// otherwise sleeps until the next frame or the next input. Input goes to the program at once,
// and the frame with its answer is shown at the next poll, without waiting for the beat; a
// changed frame waits for the next beat; with nothing to do the program still runs about ten
// passes a second, so that a timed title message runs out. Each host supplies only its own
// waits and its present.
#pragma once

#include <cstdint>

namespace gx {

// What one look at a host's input brought.
struct PollTake {
    bool input = false;    // a key for the program, or a button change
    bool changed = false;  // the pointer moved, or the frame must be drawn again
    bool held = false;     // a press waits in the queue for the polls a release needs
};

// What the policy asks of a host. Times are the host's steady clock in nanoseconds.
class PollHost {
  public:
    virtual ~PollHost() = default;
    virtual uint64_t nowNs() = 0;
    // Takes in the waiting input. With `oneButtonChange` a button change ends the look and the
    // rest waits for the next poll: the program reads the driver once a pass, and a click whose
    // press and release came together must still be seen as a press and then a release.
    // `sinceNs`: the input may have come at any time since then (0: it is noticed as it comes).
    virtual PollTake take(bool oneButtonChange, uint64_t sinceNs) = 0;
    // Keeps the FM chip's bus clock with the sound output.
    virtual void keepSound() = 0;
    virtual bool frameChanged() = 0;
    virtual void present() = 0;
    // Sleeps until `deadlineNs`, taking input in as it comes. With `endOnInput` a key or a button
    // change ends the sleep at once, and a moved pointer brings the deadline forward to `frameNs`,
    // the next frame, where the frame that shows it can be drawn.
    virtual PollTake waitUntil(uint64_t deadlineNs, uint64_t frameNs, bool endOnInput) = 0;
    // The pointer moved in the last frame and is likely still on its way: its next moves are
    // taken in when the frame at `frameNs` is due, with one wake for all of them.
    virtual PollTake waitForFrame(uint64_t frameNs) = 0;
    // A stick or a held direction moves the pointer frame by frame.
    virtual bool pointerDriven() { return false; }
    // When the program, with nothing to do, is next woken: by default PollPolicy::kIdleWakeNs
    // from `nowNs`. A host that knows when the program's clock text next changes, the one thing
    // that changes while no input comes, may wake it only then.
    virtual uint64_t idleWakeNs(uint64_t nowNs);
};

class PollPolicy {
  public:
    // While nothing changes, the program is woken this often.
    static constexpr uint64_t kIdleWakeNs = 100'000'000;
    // Before an idle sleep longer than that, the program gets this many polls in a row at once,
    // with nothing new: enough to settle into its wait after an input or a frame, and, after a
    // sleep has ended at the clock's new second, for a title message to run out (three passes).
    static constexpr int kSettlePolls = 3;

    explicit PollPolicy(uint64_t framePeriodNs) : periodNs_(framePeriodNs) {}

    // One poll of the program.
    void poll(PollHost& host);
    // After each pass of an animation the program draws straight onto the screen: every pass is
    // shown, one a frame.
    void animationFrame(PollHost& host);

    // Presents at once and moves the beat on.
    void show(PollHost& host);
    // The program answers something (a replay's new screen): it shows at the next poll without
    // waiting for the beat.
    void answerDue() { answerDue_ = true; }

    // Frames follow a steady beat at the display's refresh rate; after a pause the beat starts
    // again from `nowNs`, and a frame shown ahead of its beat moves it on.
    void takeBeat(uint64_t nowNs);
    void startBeat(uint64_t nowNs) { nextFrameNs_ = nowNs; }
    uint64_t nextFrameNs() const { return nextFrameNs_; }
    void setFramePeriod(uint64_t ns) { periodNs_ = ns; }
    uint64_t framePeriodNs() const { return periodNs_; }

  private:
    uint64_t periodNs_;
    uint64_t nextFrameNs_ = 0;
    bool answerDue_ = false;      // the program is answering an input: show it at the next poll
    bool pointerMoving_ = false;  // the last poll that waited saw the pointer move
    int quietPolls_ = 0;          // polls in a row that returned at once with nothing new
    uint64_t returnedNs_ = 0;     // when the last poll returned to the program
};

}  // namespace gx
