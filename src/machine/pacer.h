// Where the program's polling meets the host. The program never sleeps; the host does the waiting
// at the first two points.
#pragma once

namespace gx {

class Pacer {
  public:
    virtual ~Pacer() = default;
    // Called at every read of the keyboard: the host takes in its input events, presents the
    // frame when it has changed and a refresh is due, and sleeps when nothing has happened.
    // May throw QuitRequest.
    virtual void poll() = 0;
    // Called after each pass of an animation drawn straight onto the screen (the slide-in).
    virtual void animationFrame() = 0;
    // Called at the top of each pass of the main loop, where nothing of the program is under way
    // but its variables: a host may take a copy of the program there. It must change nothing
    // the program does or sees.
    virtual void passBegins() {}
};

}  // namespace gx
