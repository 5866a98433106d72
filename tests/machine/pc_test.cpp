// The PC's saved state: a copy of what the program can find on it, put back in place.
#include "machine/pc.h"

#include <gtest/gtest.h>

#include <sstream>

namespace gx {
namespace {

// What a program can read back of the PC, and what a host shows of it.
struct Seen {
    Screen::Pixels pixels;
    std::array<Rgb6, 256> palette;
    bool graphics;
    int row, col;
    std::vector<std::string> keys;
    int visibility, x, y, buttons, xMin, xMax, yMin, yMax, mickeysX, mickeysY;
    std::string mouseCode;
    std::array<uint8_t, 100> gatewayCode;
    bool operator==(const Seen&) const = default;
};

// Reads the keys out, and puts them back.
Seen seen(Pc& pc) {
    Seen s{pc.screen.pixels(),    pc.screen.palette(),    pc.screen.graphicsOn(),
           pc.screen.textRow(),   pc.screen.textCol(),    {},
           pc.mouse.visibility(), pc.mouse.x(),           pc.mouse.y(),
           pc.mouse.buttons(),    pc.mouse.xMin(),        pc.mouse.xMax(),
           pc.mouse.yMin(),       pc.mouse.yMax(),        pc.mouse.mickeysX(),
           pc.mouse.mickeysY(),   pc.gateway.mouseCode(), pc.gateway.gatewayCode()};
    for (std::string k = pc.keyboard.pop(); !k.empty(); k = pc.keyboard.pop()) s.keys.push_back(k);
    for (const std::string& k : s.keys) pc.keyboard.push(k);
    return s;
}

void mouseCall(Pc& pc, int16_t ax, int16_t cx = 0, int16_t dx = 0) {
    int16_t bx = 0;
    pc.gateway.mouseCall(ax, bx, cx, dx);
}

TEST(PcState, ARestoredPcIsTheSavedOneAndItsHostSeesANewFrame) {
    std::ostringstream console;
    Pc pc(Files(), {.console = &console});
    pc.screen.setMode();
    pc.screen.setPaletteEntry(7, 63 + 256 * 10);
    pc.screen.textColour(9);
    pc.screen.locate(3, 5);
    pc.screen.print("ab", false);
    pc.keyboard.push("e");
    pc.keyboard.push(scanKey(72));
    pc.gateway.buildMouseCode();
    pc.gateway.buildGateway();
    mouseCall(pc, 0);
    mouseCall(pc, 1);
    mouseCall(pc, 7, 10, 300);
    mouseCall(pc, 15, 4, 4);
    pc.mouse.hostMotion(100, 50);
    pc.mouse.hostButtons(2);
    const Pc::State saved = pc.save();
    const Seen before = seen(pc);

    // Everything changes, up to a power-on.
    pc.screen.box(0, 0, 319, 199, 4);
    pc.screen.print("cd", true);
    pc.keyboard.pop();
    pc.keyboard.push("n");
    mouseCall(pc, 2);
    mouseCall(pc, 8, 0, 20);
    pc.mouse.hostButtons(0);
    pc.reset();
    const uint64_t changes = pc.screen.changeCount();

    pc.restore(saved);
    EXPECT_TRUE(seen(pc) == before);
    EXPECT_GT(pc.screen.changeCount(), changes);
    // The text goes on in the saved colour, where the saved text stopped.
    pc.screen.print("x", false);
    EXPECT_EQ(pc.screen.point(8 * 6 + 3, 8 * 2 + 3), 9);
    // What the FM chip was playing stops, as at a power-on.
    EXPECT_EQ(pc.fm.queued(), 9u);
    // The saved state is a copy: what happened since changed none of it, and restoring it again
    // gives the same.
    pc.screen.clear();
    pc.restore(saved);
    EXPECT_TRUE(seen(pc) == before);
}

}  // namespace
}  // namespace gx
