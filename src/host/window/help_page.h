// Whether the help overlay shows. While it does, every press (of a key, a button, a finger) puts
// it away and gives the program nothing, and the keys the other pointers have queued are dropped.
//
// Touches: the pointer queue's blocking of keys.
#pragma once

#include "host/input/pointer_queue.h"

namespace gx {

class HelpPage {
  public:
    explicit HelpPage(PointerQueue& queue) : queue_(queue) {}
    bool open() const { return open_; }
    void show(bool open) {
        open_ = open;
        queue_.setKeysBlocked(open);
    }

  private:
    PointerQueue& queue_;
    bool open_ = false;
};

}  // namespace gx
