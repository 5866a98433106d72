// What every participant of a room does to the room's stream, alike, so that all of them give
// their programs the same input at the same polls: each opened message's counter checked, its
// lines read, and the one pointer's rule. Nothing here knows the network; given the same stream, it
// gives the same polls everywhere.
//
// A message's plain text is a poll's input in the recording's lines, after one line with the
// sender's clock reading when it sent it:
//     clock 12:00:05.31
//     move 442 150
//     down left
// A message with the clock line alone is a tick: it only lets the program's clock move on.
// "undo N" (N is not read) and "redo" are Ctrl+Z and Ctrl+Y. Which verbs a message may hold is
// the script format's to say (InRoom, in host/replay/script.h), and its lines are read by the
// script's parser: a verb of the format's that is input travels in a room as it is.
#pragma once

#include <cstdint>
#include <map>
#include <optional>
#include <string>
#include <vector>

#include "host/net/room_channel.h"
#include "host/replay/script.h"

namespace gx {

// The most lines a message may hold, the clock's included.
inline constexpr int kMostMessageLines = 64;
// After the pointer's holder lets go, the others' moves and presses are dropped this long (by
// the stream's clock), so that a drop is not snatched away mid-gesture.
inline constexpr int64_t kPointerGraceNs = 300'000'000;
// The pointer taken by a press is let go at the first message of another participant once it
// has been held this long, however its holder moves or presses again meanwhile (a player gone,
// or one keeping the others out).
inline constexpr int64_t kPointerHoldMostNs = 10'000'000'000;

// A poll's input read from a message's plain text.
struct RoomPoll {
    TimeOfDay sentAt;                     // the sender's clock
    std::vector<ScriptCommand> commands;  // input: move, down, up, key
    enum class Edit { None, Undo, Redo } edit = Edit::None;
    bool tick() const { return commands.empty() && edit == Edit::None; }
};

// The plain text for a poll: the clock line, then a line for each of `commands` that goes in a
// room (the rest, and a key without a name, are left out).
std::string roomPollText(const TimeOfDay& sentAt, const std::vector<ScriptCommand>& commands);
// Reads a message's plain text; nothing when it is malformed: a line that is no command, too many
// lines, a command that is not input, no clock first.
std::optional<RoomPoll> readRoomPoll(const std::string& text);

// What a message gives the program at its poll.
struct Applied {
    bool ok = false;          // false: dropped (why says)
    Opened why = Opened::Ok;  // when dropped by its seal
    bool malformed = false;   // when dropped as unreadable
    uint64_t sender = 0;
    TimeOfDay clock;  // the program's clock from this poll on: the stream's time
    std::vector<ScriptCommand> commands;
    RoomPoll::Edit edit = RoomPoll::Edit::None;
    bool tick = false;
};

// The stream's time as the time of day (UTC) the program's clock reads.
TimeOfDay streamTimeOfDay(int64_t timeNs);

class Lockstep {
  public:
    // The next message of the stream, in the stream's order, as it was opened.
    Applied next(const OpenedMessage& m);

    // Who holds the pointer (0: nobody).
    uint64_t holder() const { return holder_; }

  private:
    std::map<uint64_t, uint32_t> counters_;  // each sender's last counter
    struct Hand {
        int x = -1, y = -1;
    };
    std::map<uint64_t, Hand> hands_;  // where each sender last put its pointer (driver units)
    uint64_t holder_ = 0;
    int64_t releasedAt_ = 0;
    int64_t takenAtNs_ = 0;  // when the holder took the pointer from nobody or another
    bool held_ = false;
    int buttons_ = 0;      // what the program holds
    int x_ = -1, y_ = -1;  // where the program's pointer is (driver units)
};

}  // namespace gx
