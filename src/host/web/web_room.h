// The page in a room: the room's client is the page's JavaScript (room.js, reached through
// room_bridge.js), which seals, sends, follows and opens; the program is fed by the room host as
// on the desktop (host/net/room_host.h), and the page's own pointer and keys work a hand of their
// own, which the web host draws. main_web.cpp puts a room's run together.
#pragma once

#include <cstdint>
#include <string>

#include "host/net/room_channel.h"
#include "host/net/room_host.h"
#include "host/replay/line_sink.h"
#include "host/replay/script_recorder.h"
#include "host/web/web_host.h"
#include "machine/pc.h"

namespace gx {

// Whether the page's address names a room; waits, yielding to the browser, until the room is
// joined (true) or there is none, or it could not be joined (false).
bool webRoomAsked();

// The room as the page's client carries it.
class WebChannel : public RoomChannel {
  public:
    WebChannel();
    uint64_t self() const override { return self_; }
    void send(const std::string& plain) override;
    bool next(OpenedMessage* m) override;
    bool lost() const override;
    std::string trouble() const override { return ""; }

  private:
    uint64_t self_ = 0;
};

// The page as a participant: the web host on the hand's devices; each of its polls that brought
// input is recorded and sent.
class WebSide : public RoomSide, public LineSink {
  public:
    WebSide(WebHost& host, Pc& pc, Pc& hand, RoomHost& room)
        : host_(host), pc_(pc), hand_(hand), room_(room), recorder_(*this) {}

    void hold() override;
    void animationFrame() override { host_.animationFrame(); }
    void write(const std::string& lines) override;

  private:
    WebHost& host_;
    Pc& pc_;
    Pc& hand_;
    RoomHost& room_;
    ScriptRecorder recorder_;
    bool moved_ = false;
    int startX_ = -1, startY_ = -1;
};

}  // namespace gx
