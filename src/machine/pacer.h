// Where the program's polling meets the host. The program never sleeps; the host does the waiting
// at these two points.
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
};

}  // namespace gx
