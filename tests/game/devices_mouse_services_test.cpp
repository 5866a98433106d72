// The program's mouse operations and start-up: which driver calls each makes, with which
// registers, through which thunk, and the detection message.
#include <gtest/gtest.h>

#include <functional>
#include <vector>

#include "machine/errors.h"
#include "support/test_machine.h"

namespace gx {
namespace {

// Stands between the gateway and the driver and writes down every call.
struct RecordingService : InterruptService {
    // Keeps a reference only, so the driver must outlive the recorder. Every call is still passed
    // on, which keeps the driver's state real for tests that look at the pointer as well as the
    // call list.
    explicit RecordingService(MouseDriver& d) : driver(d) {}
    struct Call {
        int number;
        int16_t ax, bx, cx, dx;
        // Compares all five fields, so a whole call list can be checked with one EXPECT_EQ.
        bool operator==(const Call&) const = default;
    };
    MouseDriver& driver;
    std::vector<Call> calls;
    void interrupt(int number, int16_t& ax, int16_t& bx, int16_t& cx, int16_t& dx) override {
        // Recorded before the driver runs: the registers are references that the driver may
        // overwrite with its results, and the tests want the inputs.
        calls.push_back({number, ax, bx, cx, dx});
        driver.interrupt(number, ax, bx, cx, dx);
    }
};

// Lets a failed comparison print the calls in readable form, with the numbers in decimal: 0x33
// appears as int 51.
std::ostream& operator<<(std::ostream& os, const RecordingService::Call& c) {
    return os << "int " << c.number << " {" << c.ax << ", " << c.bx << ", " << c.cx << ", " << c.dx
              << "}";
}

class MouseServicesTest : public ::testing::Test {
  protected:
    // The order of these members matters, since each is built from the ones above it. The machine
    // shares the devices of tm but has its own gateway, so the game's driver calls pass through
    // the recorder and still act on tm.mouse.
    test::TestMachine tm;
    RecordingService service{tm.mouse};
    Gateway gateway{service};
    Machine machine{tm.screen, tm.keyboard, tm.mouse, gateway,   tm.fm,
                    tm.clock,  tm.files,    tm.pacer, tm.console};
    Game game{machine};
};

using Call = RecordingService::Call;

TEST_F(MouseServicesTest, StartUpMakesItsCallsInOrderWithUnusedInputsZero) {
    game.mouseStartUp();
    const std::vector<Call> expected = {
        {0x33, 7, 0, 1, 319},    // mouseRange: horizontal...
        {0x33, 8, 0, 1, 199},    // ...then vertical
        {0x33, 15, 0, 30, 60},   // mouseSpeed 30: vertical twice the horizontal
        {0x33, 4, 0, 200, 100},  // mouseMove
        {0x33, 1, 0, 0, 0},      // mousePointer "On"
        {0x33, 0, 0, 0, 0},      // mouseReset
        {0x33, 1, 0, 0, 0},      // mouseShow
    };
    // Comparing the whole list also fails on an extra, missing or swapped call.
    EXPECT_EQ(service.calls, expected);
    EXPECT_EQ(gateway.mouseCode().size(), 57u);
    EXPECT_EQ(gateway.gatewayCode()[26], 0x33);
}

TEST_F(MouseServicesTest, StartUpReportsTheDriverAndLeavesItsDefaultsShown) {
    struct Case {
        bool present;
        const char* message;
    } cases[] = {{true, "Mouse found and initialized\n"}, {false, "Mouse not found\n"}};
    for (const Case& c : cases) {
        // A new machine for each case, so that the console holds one message only and no driver
        // state carries over.
        test::TestMachine fresh;
        fresh.mouse.setPresent(c.present);
        Game g(fresh.machine);
        g.mouseStartUp();
        EXPECT_EQ(fresh.console.str(), c.message);
        if (c.present) {
            // The reset undid the set-up: centred, full ranges, shown by the last step.
            EXPECT_TRUE(fresh.mouse.pointerShown());
            // Start-up had moved the pointer to 200, 100 and limited x to 319; 320 and 639 show
            // that the later reset replaced both.
            EXPECT_EQ(fresh.mouse.x(), 320);
            EXPECT_EQ(fresh.mouse.xMax(), 639);
            EXPECT_EQ(fresh.mouse.yMin(), 0);
            EXPECT_EQ(fresh.mouse.mickeysX(), 8);
            // With the default range the driver counts two units for each host pixel across and
            // one down, so 319, 199 reads back as 638, 199.
            fresh.mouse.hostMotion(319, 199);
            int16_t ax = 3;
            fresh.gateway.callInterrupt(0x33, ax, g.mouseButtons, g.mouseX, g.mouseY);
            EXPECT_EQ(g.mouseX, 638);
            EXPECT_EQ(g.mouseY, 199);
        }
    }
}

TEST_F(MouseServicesTest, OnlyResetAndShowWorkBeforeTheGatewayIsBuilt) {
    // Builds the mouse code alone. Reset and show need no more than that and reach the driver,
    // giving the two calls counted below.
    game.buildMouseCode();
    EXPECT_EQ(game.mouseReset(), -1);
    game.mouseShow();
    EXPECT_EQ(service.calls.size(), 2u);

    int16_t a = 1, b = 2, c = 3, d = 4;
    const std::function<void()> throughGateway[] = {
        [&] { game.mousePointer("On"); },     [&] { game.mousePointer("Off"); },
        [&] { game.mouseRange(a, b, c, d); }, [&] { game.mouseSpeed(a); },
        [&] { game.mouseMove(a, b); },
    };
    for (const auto& op : throughGateway) {
        try {
            op();
            // Not fatal, so the remaining operations are still tried when one fails to stop.
            ADD_FAILURE() << "no stop";
        } catch (const ProgramStop& stop) {
            EXPECT_EQ(stop.message, "Mouse error, program stopped");
            EXPECT_EQ(stop.status, 1);
        }
    }
    // Still two: each of the five operations stopped before it made a driver call.
    EXPECT_EQ(service.calls.size(), 2u);
}

TEST_F(MouseServicesTest, PointerTextsAreComparedByteForByte) {
    // Needed first, because mousePointer stops the program while the gateway is not built.
    game.mouseStartUp();
    struct Case {
        const char* text;
        int16_t function;  // -1: no call
    } cases[] = {{"On", 1},   {"Off", 2}, {"on", -1},  {"ON", -1},
                 {"off", -1}, {"", -1},   {"On ", -1}, {"Offf", -1}};
    for (const Case& c : cases) {
        // Drops the calls of start-up and of the previous case, so that an empty list means this
        // text made none.
        service.calls.clear();
        game.mousePointer(c.text);
        if (c.function < 0) {
            EXPECT_TRUE(service.calls.empty()) << '"' << c.text << '"';
        } else {
            EXPECT_EQ(service.calls, (std::vector<Call>{{0x33, c.function, 0, 0, 0}})) << c.text;
        }
    }
}

TEST_F(MouseServicesTest, EachGameHidesOnceAndShowsTwiceAndThePointerEndsShown) {
    game.mouseStartUp();
    // If shows added up, the spare one of the first round would keep the pointer visible after the
    // single hide of the second.
    for (int g = 0; g < 2; ++g) {
        game.mousePointer("Off");
        EXPECT_FALSE(tm.mouse.pointerShown());
        game.mousePointer("On");
        game.mousePointer("On");
        EXPECT_TRUE(tm.mouse.pointerShown());
    }
    game.mousePointer("Off");  // one hide is enough again: the shows did not pile up
    EXPECT_FALSE(tm.mouse.pointerShown());
}

}  // namespace
}  // namespace gx
