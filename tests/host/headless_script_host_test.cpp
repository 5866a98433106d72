// The headless runner's pacing: at which poll each command of a script acts, and the clock.
#include <gtest/gtest.h>

#include <sstream>
#include <string>

#include "host/headless/script_host.h"
#include "machine/pc.h"
#include "support/scripts.h"

namespace gx {
namespace {

struct Runner {
    std::ostringstream console;
    Pc pc{Files(), {.console = &console}};
    std::unique_ptr<ScriptHost> host;

    explicit Runner(const std::string& script, int gap = 0) {
        // A wait after the script, so that the run does not end at the poll of its last command.
        std::istringstream in(script + "wait 5\n");
        std::string error;
        host = std::make_unique<ScriptHost>(
            std::make_unique<ScriptList>(test::parseScript(in, &error)), gap, pc.screen,
            pc.keyboard, pc.mouse, pc.virtualClock, pc.fm);
        EXPECT_EQ(error, "");
    }
    // The poll at which the first key reached the keyboard; 0 when none did before the end.
    int pollOfFirstKey() {
        for (int poll = 1; poll < 1000; ++poll) {
            try {
                host->poll();
            } catch (const QuitRequest&) {
                return 0;
            }
            if (!pc.keyboard.pop().empty()) return poll;
        }
        return 0;
    }
};

// Waits add up, whatever stands between them, as one wait of their sum would.
TEST(HeadlessPacing, WaitsInARowAddUp) {
    const struct {
        const char* script;
        const char* same;
    } cases[] = {
        {"wait 3\nwait 4\nkey x\n", "wait 7\nkey x\n"},
        {"wait 3\n# a comment\nwait 4\nkey x\n", "wait 7\nkey x\n"},
        {"wait 3\n\nwait 4\nkey x\n", "wait 7\nkey x\n"},
        {"wait 3\ngap 2\nwait 4\nkey x\n", "gap 2\nwait 7\nkey x\n"},
        {"wait 0\nwait 0\nkey x\n", "key x\n"},
    };
    for (const auto& c : cases) {
        const int got = Runner(c.script).pollOfFirstKey();
        EXPECT_EQ(got, Runner(c.same).pollOfFirstKey()) << c.script;
        EXPECT_GT(got, 0) << c.script;
    }
    EXPECT_EQ(Runner("wait 7\nkey x\n").pollOfFirstKey(), 7);
    EXPECT_EQ(Runner("key x\n", 20).pollOfFirstKey(), 20);
}

TEST(HeadlessPacing, WaitsPastTheLongestRunAreRefusedNamingTheLine) {
    std::string script;
    for (int i = 0; i < 11000; ++i) script += "wait 100000000\n";
    script += "key x\n";
    try {
        Runner run(script);
        ADD_FAILURE() << "the waits were taken";
    } catch (const ScriptError& e) {
        // 2^40 polls are passed at the 10,996th line.
        EXPECT_EQ(e.message, "script line 10996: the waits come to more than 1099511627776 polls");
    }
}

// The clock moves 10 ms a poll until a clock line sets it; from then on it moves only with clock
// lines, as a recording gives it.
TEST(HeadlessPacing, TheClockStaysWhereAClockLineSetsIt) {
    Runner run("wait 3\nclock 08:00:00.00\nwait 5\nkey x\n", 0);
    run.pc.virtualClock.set({12, 0, 0, 0});
    std::vector<int> hundredths;
    for (int poll = 1; poll <= 6; ++poll) {
        run.host->poll();
        const TimeOfDay t = run.pc.virtualClock.now();
        hundredths.push_back(((t.hours * 60 + t.minutes) * 60 + t.seconds) * 100 + t.hundredths);
    }
    const int noon = 12 * 360000, eight = 8 * 360000;
    EXPECT_EQ(hundredths, (std::vector<int>{noon + 1, noon + 2, eight, eight, eight, eight}));
}

}  // namespace
}  // namespace gx
