// --record: what the program saw of the window, poll by poll, written as a headless script that
// replays it. The program's course depends only on the inputs it finds at each poll (and the
// clock, which only times the title's messages out), so a script that gives the same inputs at
// the same poll counts, with no gap between commands, plays the same game.
#pragma once

#include <cstdint>
#include <sstream>
#include <string>
#include <vector>

#include "host/record_file.h"

namespace gx {

class SessionRecorder {
  public:
    // Writes the script's head: a comment and "gap 0". Every poll that brought input is handed
    // to `out` as its own chunk of lines, as soon as the poll ends.
    explicit SessionRecorder(LineSink& out);

    // A key given to the keyboard during the current poll.
    void key(const std::string& text);
    // The end of a poll that returned to the program, with the pointer's place as the host gave
    // it to the driver (picture pixels; negative while it has given none) and the buttons.
    void endPoll(int pixelX, int pixelY, int buttons);
    // The program has ended, by itself or in the poll after the last one that returned (a quit
    // asked for by the window or a signal). Either way the replay ends at that same poll.
    void finish();

  private:
    LineSink& sink_;
    std::ostringstream out_;  // the lines of the poll under way
    int64_t polls_ = 0;
    int64_t written_ = 0;  // the poll of the last commands written
    int x_ = -1, y_ = -1, buttons_ = 0;
    std::vector<std::string> keys_;
    bool finished_ = false;
};

}  // namespace gx
