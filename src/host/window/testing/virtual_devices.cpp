/*
 * Feeds scripted input to the window: lines read from a file or FIFO become the state of SDL
 * virtual joysticks and pushed finger events. The constructor starts a thread in run(), which cuts
 * the bytes into lines and gives them one by one to carryOut(), so a line that waits also holds
 * back those after it. The destructor and that thread share the stop flag, the wake pipe and the
 * joystick handles; the thread has to be joined before the descriptors and handles are closed.
 * stickGuid() stands apart from all this and needs no running instance.
 */
#include "host/window/testing/virtual_devices.h"

#include <SDL.h>
#include <fcntl.h>
#include <poll.h>
#include <sys/stat.h>
#include <unistd.h>

#include <array>
#include <cerrno>
#include <chrono>
#include <cstdlib>
#include <cstring>
#include <iostream>
#include <sstream>

#include "machine/shown_text.h"

namespace gx {

// Slot N - 1 holds the joystick the script calls N, null until it is plugged in. Defined here so
// that the header needs no SDL types.
struct VirtualDevices::Pads {
    std::array<SDL_Joystick*, 4> open{};
};

std::unique_ptr<VirtualDevices> VirtualDevices::fromEnvironment() {
    const char* file = std::getenv("GAMBOLIX_TEST_VIRTUAL_PAD");
    if (!file || !*file) return nullptr;
    // A FIFO is opened for writing too, so that the open does not wait for the test's end and
    // the test closing its end is no end of the file.
    struct stat st {};
    // When stat fails this is false, and the open below then fails or succeeds by itself, with
    // errno for the message.
    const bool fifo = ::stat(file, &st) == 0 && S_ISFIFO(st.st_mode);
    const int fd = ::open(file, (fifo ? O_RDWR : O_RDONLY) | O_CLOEXEC);
    if (fd < 0) {
        std::cerr << "gambolix: GAMBOLIX_TEST_VIRTUAL_PAD: cannot open " << shownName(file) << ": "
                  << std::strerror(errno) << '\n';
        return nullptr;
    }
    // The constructor is private, so std::make_unique could not call it.
    return std::unique_ptr<VirtualDevices>(new VirtualDevices(fd));
}

VirtualDevices::VirtualDevices(int fd) : fd_(fd), pads_(std::make_unique<Pads>()) {
    // Without a pipe both ends stay -1, and run() looks at the stop flag every 20 ms instead of
    // sleeping until woken.
    if (::pipe2(wake_, O_CLOEXEC) != 0) wake_[0] = wake_[1] = -1;
    // Started last: run() uses the pipe and the pads at once.
    thread_ = std::thread([this] { run(); });
}

VirtualDevices::~VirtualDevices() {
    // Set before the byte is written, so that the thread, once woken, finds the flag already up.
    stop_ = true;
    if (wake_[1] >= 0) {
        const char c = 0;
        [[maybe_unused]] const ssize_t n = ::write(wake_[1], &c, 1);
    }
    // From here on nobody else uses the descriptors or the joysticks, so they can be closed.
    thread_.join();
    ::close(fd_);
    for (int w : wake_)
        if (w >= 0) ::close(w);
    for (SDL_Joystick* j : pads_->open)
        if (j) SDL_JoystickClose(j);
}

void VirtualDevices::run() {
    // Lines of a test's own making are short: one longer than this ends the hook, so that a file
    // that is no script of lines (/dev/zero) is neither held nor read on and on.
    constexpr size_t kLongestLine = 4096;
    // The beginning of a line whose newline has not been read yet, kept from one read to the next.
    std::string pending;
    while (!stop_) {
        // Asleep until a line comes or the window closes.
        pollfd p[2] = {{fd_, POLLIN, 0}, {wake_[0], POLLIN, 0}};
        // A timeout, an interrupted wait and the wake byte all go back to the loop's test of the
        // stop flag; only a ready script is read.
        if (::poll(p, wake_[0] >= 0 ? 2 : 1, wake_[0] >= 0 ? -1 : 20) <= 0 || stop_) continue;
        char buf[512];
        const ssize_t n = ::read(fd_, buf, sizeof buf);
        if (n <= 0) break;  // the file's end
        size_t from = 0;
        // One read may hold several lines and a part of one. With "press 1 0 1\npre" the newline
        // is at 11: the first line is carried out, `from` becomes 12, and "pre" stays in `pending`
        // for the next read.
        for (size_t i = 0; i < static_cast<size_t>(n) && !stop_; ++i) {
            if (buf[i] != '\n') continue;
            pending.append(buf + from, i - from);
            carryOut(pending);
            pending.clear();
            from = i + 1;
        }
        pending.append(buf + from, static_cast<size_t>(n) - from);
        if (pending.size() > kLongestLine) {
            std::cerr << "gambolix: GAMBOLIX_TEST_VIRTUAL_PAD: a line longer than " << kLongestLine
                      << " characters; no more is read\n";
            break;
        }
    }
}

namespace {

// The description only points at the characters of `name`, so the caller's string must outlive its
// use. stickGuid() and "attach-stick" both build on it, which keeps the GUID the same for both.
SDL_VirtualJoystickDesc stickDesc(const std::string& name) {
    SDL_VirtualJoystickDesc desc{};
    desc.version = SDL_VIRTUAL_JOYSTICK_DESC_VERSION;
    desc.type = SDL_JOYSTICK_TYPE_UNKNOWN;
    desc.naxes = 2;
    desc.nbuttons = 12;
    desc.vendor_id = 0x1209;
    desc.product_id = 0x6778;
    desc.name = name.c_str();
    return desc;
}

std::string stickName(int n) {
    return "Gambolix test stick " + std::to_string(n);
}

}  // namespace

// Plugs in a stick just long enough to read its GUID, then takes it out. SDL counts subsystem
// starts, so the quit at the end undoes only the start made here.
std::string VirtualDevices::stickGuid(int n) {
    if (SDL_InitSubSystem(SDL_INIT_JOYSTICK) != 0) return {};
    const std::string name = stickName(n);
    const SDL_VirtualJoystickDesc desc = stickDesc(name);
    std::string guid;
    const int index = SDL_JoystickAttachVirtualEx(&desc);
    if (index >= 0) {
        // 32 hexadecimal digits and the terminating zero.
        char text[33] = {};
        SDL_JoystickGetGUIDString(SDL_JoystickGetDeviceGUID(index), text, sizeof text);
        guid = text;
        SDL_JoystickDetachVirtual(index);
    }
    SDL_QuitSubSystem(SDL_INIT_JOYSTICK);
    return guid;
}

void VirtualDevices::carryOut(const std::string& line) {
    std::istringstream in(line);
    std::string verb;
    if (!(in >> verb) || verb[0] == '#') return;
    auto bad = [&] {
        std::cerr << "gambolix: test pad: cannot do \"" << shownText(line) << "\"\n";
    };
    if (verb == "sleep") {
        int ms = 0;
        if (!(in >> ms)) return bad();
        // Slept in short pieces, so that closing the window does not wait for a long sleep to
        // finish.
        const auto until = std::chrono::steady_clock::now() + std::chrono::milliseconds(ms);
        while (!stop_ && std::chrono::steady_clock::now() < until) SDL_Delay(5);  // tests only
        return;
    }
    if (verb == "touch") {
        std::string what;
        float x = 0, y = 0;
        if (!(in >> what >> x >> y)) return bad();
        // Type 0 is no SDL event, so it marks a word that is not down, move or up.
        SDL_Event e{};
        e.type = what == "down"   ? SDL_FINGERDOWN
                 : what == "move" ? SDL_FINGERMOTION
                 : what == "up"   ? SDL_FINGERUP
                                  : 0;
        if (e.type == 0) return bad();
        // The same ids every time, so that down, move and up belong to one finger.
        e.tfinger.touchId = 1;
        e.tfinger.fingerId = 1;
        e.tfinger.x = x;
        e.tfinger.y = y;
        e.tfinger.pressure = what == "up" ? 0.0f : 1.0f;
        SDL_PushEvent(&e);
        return;
    }
    int n = 0;
    if (!(in >> n) || n < 1 || n > static_cast<int>(pads_->open.size())) return bad();
    // A reference, so that attaching fills the slot itself.
    SDL_Joystick*& pad = pads_->open[static_cast<size_t>(n - 1)];
    if (verb == "attach" || verb == "attach-stick") {
        // A slot, once filled, stays so until the destructor: no verb unplugs a pad.
        if (pad) return bad();
        const bool stick = verb == "attach-stick";
        const std::string name = stick ? stickName(n) : "Gambolix test pad " + std::to_string(n);
        SDL_VirtualJoystickDesc desc = stickDesc(name);
        // A gamepad gets SDL's standard layout, 6 axes and 15 buttons (0 to 14, the last being
        // dpad right), so that SDL's own numbers serve as indices in "button" and "axis" below.
        if (!stick) {
            desc.type = SDL_JOYSTICK_TYPE_GAMECONTROLLER;
            desc.naxes = SDL_CONTROLLER_AXIS_MAX;
            desc.nbuttons = SDL_CONTROLLER_BUTTON_DPAD_RIGHT + 1;
            desc.vendor_id = desc.product_id = 0;
        }
        const int index = SDL_JoystickAttachVirtualEx(&desc);
        if (index >= 0) pad = SDL_JoystickOpen(index);
        // The slot is still null if either attaching or opening failed, so a later line may try
        // the same number again.
        if (!pad) std::cerr << "gambolix: test pad: " << SDL_GetError() << '\n';
        return;
    }
    std::string name;
    int value = 0;
    if (!pad || !(in >> name >> value)) return bad();
    // A virtual pad's state is taken in at SDL's next look at the pads: the line after waits for
    // that, so that a quick press and release are never taken in together as no change at all.
    auto untilSeen = [this](auto seen) {
        // Gives up after two seconds, so that a state SDL never reports cannot hold up the rest of
        // the script.
        const auto until = std::chrono::steady_clock::now() + std::chrono::seconds(2);
        while (!stop_ && !seen() && std::chrono::steady_clock::now() < until) SDL_Delay(1);
    };
    if (verb == "press") {
        const int b = std::atoi(name.c_str());
        // atoi turns a word such as "a" into 0, which would press the first button; hence digits
        // only. On a stick of 12 buttons 11 is the last index taken.
        if (name.empty() || name.find_first_not_of("0123456789") != std::string::npos ||
            b >= SDL_JoystickNumButtons(pad))
            return bad();
        // Any value but 0 counts as pressed, brought to the 1 that SDL reports back, or the
        // comparison below would not match.
        const Uint8 state = value ? 1 : 0;
        SDL_JoystickSetVirtualButton(pad, b, state);
        untilSeen([&] { return SDL_JoystickGetButton(pad, b) == state; });
    } else if (verb == "button") {
        const SDL_GameControllerButton b = SDL_GameControllerGetButtonFromString(name.c_str());
        if (b == SDL_CONTROLLER_BUTTON_INVALID) return bad();
        const Uint8 state = value ? 1 : 0;
        SDL_JoystickSetVirtualButton(pad, b, state);
        untilSeen([&] { return SDL_JoystickGetButton(pad, b) == state; });
    } else if (verb == "axis") {
        const SDL_GameControllerAxis a = SDL_GameControllerGetAxisFromString(name.c_str());
        if (a == SDL_CONTROLLER_AXIS_INVALID) return bad();
        const auto v = static_cast<Sint16>(value);
        SDL_JoystickSetVirtualAxis(pad, a, v);
        untilSeen([&] { return SDL_JoystickGetAxis(pad, a) == v; });
    } else {
        // An unknown verb comes this far only with a plugged-in pad, a name and a number after it;
        // otherwise a check above has already reported the line.
        bad();
    }
}

}  // namespace gx
