// Leaving from every wait: the window closed, SIGTERM or SIGINT end the program within a frame
// or two wherever it waits, with status 0 (1 after a fatal error, whose report was shown). And
// without an X display the window build says so in one line.
#include <signal.h>

#include "window/x_session.h"

namespace gx::window_test {
namespace {

enum class Wait { SlideIn, EventWait, Drain, CastlePrompt, RefusalTone, FatalReport };
enum class Leave { Close, Term, Int };

struct LeaveCase {
    Wait wait;
    Leave leave;
};

std::string waitName(Wait w) {
    switch (w) {
        case Wait::SlideIn:
            return "SlideIn";
        case Wait::EventWait:
            return "EventWait";
        case Wait::Drain:
            return "DrainWithAButtonHeld";
        case Wait::CastlePrompt:
            return "CastlePrompt";
        case Wait::RefusalTone:
            return "RefusalTone";
        case Wait::FatalReport:
            return "FatalReport";
    }
    return "?";
}

std::string leaveName(Leave l) {
    return l == Leave::Close ? "WindowClosed" : l == Leave::Term ? "Sigterm" : "Sigint";
}

void PrintTo(const LeaveCase& c, std::ostream* os) {
    *os << waitName(c.wait) << ", " << leaveName(c.leave);
}

class LeaveFrom : public WindowTest, public ::testing::WithParamInterface<LeaveCase> {};

TEST_P(LeaveFrom, EndsAtOnceWithItsStatus) {
    const LeaveCase c = GetParam();
    // The refusal's tone plays on whatever audio device there is (or silently, without one).
    GameOptions options{.scale = 2, .aspect = false, .mute = c.wait != Wait::RefusalTone};
    if (c.wait == Wait::FatalReport) {
        // A data set without its light square's image: the first board drawing fails.
        options.data = dir() / "data";
        fs::copy(GX_DATA_DIR, options.data);
        fs::remove(options.data / "wsq.PIC");
    }
    GameWindow game = startGame(options);
    ASSERT_TRUE(game.waitForWindow()) << game.err();

    switch (c.wait) {
        case Wait::SlideIn:
            // Stopped as soon as its window shows, however slowly this machine runs: the capture
            // sees the slide-in under way, and the program is asked to leave before it goes on.
            game.signal(SIGSTOP);
            ASSERT_FALSE(boardInPlace(game.capture()))
                << "the slide-in was over before the window was found";
            break;
        case Wait::EventWait:
            ASSERT_TRUE(game.waitForBoard());
            break;
        case Wait::Drain:
            ASSERT_TRUE(game.waitForBoard());
            game.pointTo(141, 170);
            game.press(1);  // held: the drain waits for it to be let go
            break;
        case Wait::CastlePrompt: {
            ASSERT_TRUE(game.waitForBoard());
            // Knight g1-f3, then the king dropped on g1: the title asks.
            const std::vector<Step> steps = {
                pointAtSquare(6, 7), leftClick(), pointAtSquare(5, 5), rightClick(),
                pointAtSquare(4, 7), leftClick(), pointAtSquare(6, 7)};
            play(game, steps);
            game.press(3);
            const std::optional<RgbImage> asking =
                headlessShot(dir(),
                             scriptFor(steps) + "down right\ngap 1\nshot " +
                                 (dir() / "prompt.png").string() + "\n",
                             "prompt");
            ASSERT_TRUE(asking);
            std::string error;
            const std::optional<RgbImage> prompt = readPng((dir() / "prompt.png").string(), &error);
            ASSERT_TRUE(prompt) << error;
            ASSERT_EQ(differences(game.capture(), *prompt, 112, 0, 311, 7), "")
                << "the title line does not ask";
            break;
        }
        case Wait::RefusalTone:
            ASSERT_TRUE(game.waitForBoard());
            play(game, {pointAtSquare(0, 7), leftClick(), pointAtSquare(0, 5)});
            game.click(3);  // refused: the tone sounds for 0.4 s
            break;
        case Wait::FatalReport:
            // The report's line on standard error comes just before the report is shown.
            for (int i = 0; i < 300 && game.err().find("Datei") == std::string::npos; ++i)
                pause(50);
            pause(300);
            break;
    }

    switch (c.leave) {
        case Leave::Close:
            game.close();
            break;
        case Leave::Term:
            game.signal(SIGTERM);
            break;
        case Leave::Int:
            game.signal(SIGINT);
            break;
    }
    if (c.wait == Wait::SlideIn) game.signal(SIGCONT);
    const Ending end = game.waitForEnd();
    ASSERT_TRUE(end.ended) << "still running " << end.seconds << " s after being asked to leave";
    std::printf("left %s, %s, after %.1f ms\n", waitName(c.wait).c_str(),
                leaveName(c.leave).c_str(), end.seconds * 1000);
    RecordProperty("ms", static_cast<int>(end.seconds * 1000));
    const std::string err = game.err();
    if (c.wait == Wait::FatalReport) {
        EXPECT_EQ(end.status, 1) << err;
        EXPECT_NE(err.find("Datei nicht gefunden"), std::string::npos) << err;
    } else {
        EXPECT_EQ(end.status, 0) << err;
    }
    EXPECT_EQ(err.find("Sanitizer"), std::string::npos) << err;
}

std::vector<LeaveCase> allCases() {
    std::vector<LeaveCase> cases;
    for (Wait w : {Wait::SlideIn, Wait::EventWait, Wait::Drain, Wait::CastlePrompt,
                   Wait::RefusalTone, Wait::FatalReport})
        for (Leave l : {Leave::Close, Leave::Term, Leave::Int}) cases.push_back({w, l});
    return cases;
}

INSTANTIATE_TEST_SUITE_P(Window, LeaveFrom, ::testing::ValuesIn(allCases()),
                         [](const ::testing::TestParamInfo<LeaveCase>& info) {
                             return waitName(info.param.wait) + "_" + leaveName(info.param.leave);
                         });

TEST(WindowStart, WithoutADisplaySaysSoInOneLine) {
    const test::TempDir dir;
    const int status = shell(
        "cd '" + dir.path().string() +
        "' && env -u DISPLAY -u WAYLAND_DISPLAY -u SDL_VIDEODRIVER LSAN_OPTIONS=suppressions=" +
        GX_LSAN_SUPPRESSIONS " '" GX_GAME "' --data '" GX_DATA_DIR "' --mute >out.txt 2>err.txt");
    EXPECT_EQ(status, 1);
    const std::string err = slurp(dir.path() / "err.txt");
    EXPECT_EQ(std::count(err.begin(), err.end(), '\n'), 1) << err;
    EXPECT_EQ(err.rfind("gambolix: ", 0), 0u) << err;
}

}  // namespace
}  // namespace gx::window_test
