// A room: its code, which the players read out and type, and what the code gives everyone who
// holds it: the subject the room's messages go to on the server and the key they are sealed with.
// The server sees only the subject, a one-way digest of the code, and sealed bytes.
#pragma once

#include <array>
#include <cstdint>
#include <optional>
#include <string>

namespace gx {

// The code's characters: Crockford's base 32 (no I, L, O or U), 24 of them for 120 bits from the
// system's random source, shown in six groups of four.
inline constexpr int kRoomCodeChars = 24;

// A new code, e.g. "7KQ3-M0ZD-...". Throws std::runtime_error when the system gives no random
// bytes.
std::string newRoomCode();

// The code as typed (any case, with or without dashes and blanks; O read as 0, I and L as 1)
// in its one written form, grouped; nothing when it is not a code.
std::optional<std::string> normalRoomCode(const std::string& typed);

// What the code gives, by HKDF-SHA256 of the code with a salt of our own and one label for each
// (so no one part says anything of another): the seed of the room's user key pair on the server
// (room_server.h), whose public key is the room's name there (56 characters, "U…"); its subject
// "gbx.NAME.in" and stream NAME; and the 256-bit key the messages are sealed with.
struct RoomKeys {
    std::string name, subject, stream;
    std::array<uint8_t, 32> user{};
    std::array<uint8_t, 32> key{};
};
RoomKeys roomKeys(const std::string& code);

// The page's address with a room in it: the code goes after the '#', which a browser never sends to
// the server, so no web server's log holds it; and the rooms' server's WebSocket address, when the
// page's own is not it (room_address.h has the link for a --server).
std::string pageUrlWithRoom(const std::string& pageUrl, const std::string& code,
                            const std::string& webSocket = "");

}  // namespace gx
