// The window's marks on the picture, read back from captures of the real window: the keyboard
// pointer, muting and the volume, a saved screenshot's name, and a watched session playing,
// paused and at its end; each where the shared drawing puts it, and gone when its moment is over.
#include "host/overlay/indicators.h"
#include "window/x_session.h"

namespace gx::window_test {
namespace {

using WindowMarks = WindowTest;

TEST_F(WindowMarks, TheKeyboardPointerTheSoundAndAScreenshot) {
    const std::optional<RgbImage> start = headlessShot(dir(), "", "start");
    ASSERT_TRUE(start);
    GameWindow game = startGame({.scale = 2, .aspect = false, .mute = true});
    ASSERT_TRUE(game.waitForWindow()) << game.err();
    ASSERT_TRUE(game.waitForBoard());
    game.pointTo(60, 100);  // over the panel, away from the marks
    // Muted from the start: the speaker crossed out stays.
    EXPECT_EQ(marksShow(game, *start, {.muted = true}), "");
    game.key("F2");
    EXPECT_EQ(marksShow(game, *start, {.keyboardPointer = true, .muted = true}), "");
    // A sound key: heard again, and the meter for a moment.
    game.key("F10");
    EXPECT_EQ(marksShow(game, *start, {.keyboardPointer = true, .volumeShown = true, .volume = 90}),
              "");
    EXPECT_EQ(marksShow(game, *start, {.keyboardPointer = true}), "") << "the meter stayed";
    game.key("F2");
    EXPECT_EQ(marksShow(game, *start, {.keyboardPointerOff = true}), "");
    EXPECT_EQ(marksShow(game, *start, {}), "") << "the crossed-out keyboard stayed";
    game.key("F12");
    std::string name;
    ASSERT_TRUE(eventually([&] {
        const std::string err = game.err();
        const size_t at = err.find("gambolix: screenshot ");
        if (at == std::string::npos) return false;
        name = err.substr(at + 21, err.find('\n', at) - at - 21);
        return true;
    })) << game.err();
    EXPECT_EQ(marksShow(game, *start, {.savedShot = name}), "");
    EXPECT_EQ(marksShow(game, *start, {}), "") << "the name stayed";
    game.key("Escape");
    EXPECT_EQ(game.waitForEnd().status, 0) << game.err();
}

TEST_F(WindowMarks, AWatchedSessionPlayingPausedAndAtItsEnd) {
    const std::vector<Step> move = {pointAtSquare(4, 6), leftClick(), pointAtSquare(4, 4),
                                    rightClick(), pointAt(60, 100)};
    {
        GameWindow game = startGame({.scale = 2, .aspect = false, .record = "game.script"});
        ASSERT_TRUE(game.waitForWindow()) << game.err();
        ASSERT_TRUE(game.waitForBoard());
        play(game, move);
        pause(1500);  // a still spell for the watch to pause in
        game.key("Escape");
        EXPECT_EQ(game.waitForEnd().status, 0) << game.err();
    }
    const std::optional<RgbImage> start = headlessShot(dir(), "", "start");
    const std::optional<RgbImage> moved = headlessShot(dir(), scriptFor(move), "moved");
    ASSERT_TRUE(start && moved);
    GameWindow watch = startGame({.scale = 2, .aspect = false, .replay = "game.script"});
    ASSERT_TRUE(watch.waitForWindow()) << watch.err();
    EXPECT_EQ(marksShow(watch, *start, {.muted = true, .replay = ReplayMark::Playing}), "");
    watch.key("space");
    EXPECT_EQ(marksShow(watch, *start, {.muted = true, .replay = ReplayMark::Paused}), "");
    watch.key("space");
    EXPECT_EQ(marksShow(watch, *moved, {.muted = true, .replay = ReplayMark::Ended}), "");
    watch.key("Escape");
    EXPECT_EQ(watch.waitForEnd().status, 0) << watch.err();
}

}  // namespace
}  // namespace gx::window_test
