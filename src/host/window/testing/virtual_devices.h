// For the window tests alone, and built only into a build with the tests (never into a package):
// with GAMBOLIX_TEST_VIRTUAL_PAD=FILE set, the window plugs in SDL's virtual gamepads and works
// them, and a touch screen, from the lines of FILE, a FIFO the test writes to as it goes (or a
// file), read by a thread of its own. What it does reaches the window as a real gamepad's or touch
// screen's events would. The lines:
//   attach N               virtual gamepad N (1 to 4) plugged in
//   attach-stick N         a joystick of 12 buttons and 2 axes SDL has no mapping for, named
//                          "Gambolix test stick N" (vendor 1209, product 6778), plugged in as N
//   press N INDEX 0|1      button INDEX (from 0) of joystick N let go or pressed
//   button N NAME 0|1      a button let go or pressed, named as SDL names them: a, b, x, y, back,
//                          start, leftshoulder, rightshoulder, dpup, dpdown, dpleft, dpright, ...
//   axis N NAME VALUE      leftx, lefty, rightx, righty, ... to VALUE (-32768 to 32767)
//   touch down|move|up X Y a finger at X, Y, each a fraction (0 to 1) of the window's size
//   sleep MS               nothing for MS milliseconds
// Blank lines and lines starting with # are skipped; a line that is none of these is named on
// standard error and skipped.
#pragma once

#include <atomic>
#include <memory>
#include <string>
#include <thread>

namespace gx {

class VirtualDevices {
  public:
    // Nothing when the variable is unset. SDL's game-controller interface must be running.
    static std::unique_ptr<VirtualDevices> fromEnvironment();
    ~VirtualDevices();

    // The GUID SDL gives "attach-stick N", as a mapping line names it, asked of SDL in the calling
    // process (a test's, to write the line the window is to read); "" when SDL cannot say.
    static std::string stickGuid(int n);

  private:
    explicit VirtualDevices(int fd);
    void run();
    void carryOut(const std::string& line);

    int fd_ = -1;
    int wake_[2] = {-1, -1};  // a pipe that ends the thread's wait
    std::atomic<bool> stop_{false};
    std::thread thread_;
    struct Pads;
    std::unique_ptr<Pads> pads_;
};

}  // namespace gx
