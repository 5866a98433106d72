// The program in a browser tab: the screen drawn into the page's canvas, the keyboard and the
// mouse driver fed from the page's events, the FM chip played in the page's audio worklet. The
// page's side of each of these is JavaScript (web_host.js and gambolix.js); nothing of the
// browser shows here.
#pragma once

#include <cstdint>
#include <memory>
#include <string>

#include "machine/fm_ports.h"
#include "machine/keyboard.h"
#include "machine/mouse_driver.h"
#include "machine/pacer.h"
#include "machine/screen.h"

namespace gx {

// How a run of the program ended, as the page shows it.
enum class WebEnd {
    Left,      // the player left (Esc): "the game has ended, start again"
    Failed,    // a fatal error: its report stays on the canvas
    Stopped,   // the program stopped itself with a message
    Replaced,  // a data set dropped on the page: the next run plays with it
};

class WebHost : public Pacer {
  public:
    WebHost(Screen& screen, Keyboard& keyboard, MouseDriver& mouse, FmPorts& fm);
    ~WebHost() override;
    WebHost(const WebHost&) = delete;
    WebHost& operator=(const WebHost&) = delete;

    // Takes in the page's events, keeps the FM chip's bus clock with the audio stream, presents
    // the frame when it has changed and a refresh is due, and yields to the browser when nothing
    // has happened. Throws QuitRequest when the page asks for a new run (a data set dropped on
    // it).
    void poll() override;
    void animationFrame() override;

    // After the program has ended: shows the screen as it stands (a fatal report stays on the
    // canvas), tells the page how the run ended, with the report's line, and waits, yielding to
    // the browser, until the player starts again or drops a data set. Returns the data folder
    // for the next run; after Replaced, at once the dropped set's.
    std::string finish(WebEnd how, const std::string& line);

  private:
    struct Impl;
    std::unique_ptr<Impl> impl_;
};

}  // namespace gx
