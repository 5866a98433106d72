// The poll policy the window and the page share: what a poll answers at once, when it shows a
// frame, how long it sleeps. A host here is a log of what the policy asked of it.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "host/picture/poll_policy.h"

namespace gx {
namespace {

constexpr uint64_t kMs = 1'000'000;
constexpr uint64_t kFrame = 16 * kMs;

// Sleeps end at their deadline unless input is scripted to come; times are in ms from the start.
struct FakeHost : PollHost {
    uint64_t now = 1000 * kMs;
    PollTake waiting;  // what the first look finds
    PollTake comes;    // what comes during a sleep
    bool frame = false;
    bool driven = false;
    std::vector<std::string> log;

    std::string at(uint64_t ns) const { return std::to_string((ns - 1000 * kMs) / kMs); }
    uint64_t nowNs() override { return now; }
    PollTake take(bool, uint64_t) override {
        log.push_back("take");
        return std::exchange(waiting, {});
    }
    void keepSound() override {}
    bool frameChanged() override { return frame; }
    void present() override {
        log.push_back("present at " + at(now));
        frame = false;
    }
    PollTake waitUntil(uint64_t deadline, uint64_t, bool endOnInput) override {
        log.push_back(std::string("sleep to ") + at(deadline) + (endOnInput ? "" : " (animation)"));
        const PollTake got = std::exchange(comes, {});
        if (!got.input) now = deadline;
        return got;
    }
    PollTake waitForFrame(uint64_t frameNs) override {
        log.push_back("sleep through to " + at(frameNs));
        now = frameNs;
        return std::exchange(comes, {});
    }
    bool pointerDriven() override { return driven; }
    // With `tickAt`, the program's clock text next changes then.
    uint64_t tickAt = 0;
    uint64_t idleWakeNs(uint64_t ns) override { return tickAt ? tickAt : PollHost::idleWakeNs(ns); }
};

std::string joined(const std::vector<std::string>& log) {
    std::string s;
    for (const std::string& l : log) s += (s.empty() ? "" : ", ") + l;
    return s;
}

TEST(PollPolicy, AnswersAtOnceShowsAtTheBeatAndSleepsWhenIdle) {
    struct Case {
        const char* what;
        PollTake waiting, comes;
        bool frame, driven;
        // What the first poll asked of the host, then what the second poll did with nothing new.
        const char* first;
        const char* second;
    };
    const PollTake input{true, false, false}, moved{false, true, false}, held{false, false, true};
    const Case cases[] = {
        {"idle: one wake in 100 ms",
         {},
         {},
         false,
         false,
         "take, sleep to 100",
         "take, sleep to 200"},
        {"a key: answered at once, its frame shown at the next poll",
         input,
         {},
         true,
         false,
         "take",
         "take, present at 0"},
        {"a key with nothing to show: the next poll sleeps",
         input,
         {},
         false,
         false,
         "take",
         "take, sleep to 100"},
        {"a held press: answered at once, nothing shown",
         held,
         {},
         true,
         false,
         "take",
         "take, sleep to 16, present at 16"},
        {"a changed frame waits for the beat",
         {},
         {},
         true,
         false,
         "take, sleep to 16, present at 16",
         "take, sleep to 116"},
        {"a moved pointer: the next frame, then slept through",
         moved,
         {},
         true,
         false,
         "take, sleep to 16, present at 16",
         "take, sleep through to 32"},
        {"a key during the sleep ends it",
         {},
         input,
         true,
         false,
         "take, sleep to 16",
         "take, present at 0"},
        {"a stick keeps the pointer going a frame at a time",
         {},
         {},
         false,
         true,
         "take, sleep to 16",
         "take, sleep to 32"},
    };
    for (const Case& c : cases) {
        FakeHost host;
        PollPolicy policy(kFrame);
        policy.startBeat(host.now);
        policy.takeBeat(host.now);  // a frame was just shown
        host.waiting = c.waiting;
        host.comes = c.comes;
        host.frame = c.frame;
        host.driven = c.driven;
        policy.poll(host);
        EXPECT_EQ(joined(host.log), c.first) << c.what;
        host.log.clear();
        policy.poll(host);
        EXPECT_EQ(joined(host.log), c.second) << c.what;
    }
}

TEST(PollPolicy, AnAnimationShowsEveryPassOneAFrame) {
    FakeHost host;
    PollPolicy policy(kFrame);
    policy.startBeat(host.now);
    for (int pass = 0; pass < 3; ++pass) policy.animationFrame(host);
    EXPECT_EQ(joined(host.log),
              "take, sleep to 0 (animation), present at 0, take, sleep to 16 (animation), present "
              "at 16, take, sleep to 32 (animation), present at 32");
}

// A host that knows when the clock's second changes sleeps until then, once the program has had
// its passes at once to settle; the sleep's end at the new second gives those passes again.
TEST(PollPolicy, AnIdleSleepUntilTheClocksNextSecondComesAfterThePassesThatSettle) {
    FakeHost host;
    PollPolicy policy(kFrame);
    policy.startBeat(host.now);
    policy.takeBeat(host.now);
    host.tickAt = host.now + 700 * kMs;
    host.waiting = {true, false, false};  // a key
    std::vector<std::string> polls;
    for (int i = 0; i < 10; ++i) {
        host.log.clear();
        policy.poll(host);
        polls.push_back(joined(host.log));
        if (host.now >= host.tickAt) host.tickAt += 1000 * kMs;
    }
    const std::vector<std::string> want = {
        "take",  // the key, answered at once
        "take",
        "take",
        "take",                // three passes at once, nothing new
        "take, sleep to 700",  // then the sleep to the next second
        "take",
        "take",
        "take",  // the passes at the new second
        "take, sleep to 1700",
        "take",
    };
    EXPECT_EQ(polls, want);
}

// The beat stays steady while frames keep up with it, and starts again after a pause.
TEST(PollPolicy, TheBeat) {
    struct Case {
        uint64_t next, now, after;  // in ms
    };
    const Case cases[] = {
        {100, 100, 116},  // on time
        {100, 110, 116},  // late within a frame: the beat holds
        {100, 120, 136},  // a frame or more late: the beat starts again from now
        {100, 90, 106},   // ahead of the beat (the fatal report's first frame): from now
    };
    for (const Case& c : cases) {
        PollPolicy policy(kFrame);
        policy.startBeat(c.next * kMs);
        policy.takeBeat(c.now * kMs);
        EXPECT_EQ(policy.nextFrameNs(), c.after * kMs) << c.next << " " << c.now;
    }
}

}  // namespace
}  // namespace gx
