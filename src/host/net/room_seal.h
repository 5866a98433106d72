// A room's messages sealed end to end: AES-256-GCM under the room's key, the room's subject as
// the associated data (a message moved to another room fails), and a nonce of the sender's id
// and its counter, which every receiver wants to see rise (the lockstep checks it), so that a
// message the server keeps back and sends again, or one from another room, is refused the same
// way by everyone. The page seals and opens the same with WebCrypto (src/host/web/room.js).
//
// On the wire: version (1 byte) | sender id (8) | counter (4, big-endian) | ciphertext | tag (16).
#pragma once

#include <array>
#include <cstdint>
#include <string>
#include <vector>

#include "host/net/room_channel.h"

namespace gx {

inline constexpr uint8_t kSealVersion = 1;
inline constexpr size_t kSealHead = 13, kSealTag = 16;
// The most a sealed message may hold; the server refuses more too (max_payload).
inline constexpr size_t kMostSealed = 8192;

using RoomKey = std::array<uint8_t, 32>;

class Sealer {
  public:
    // `senderId`: random, new for each participant's run, so that no two share a nonce.
    Sealer(const RoomKey& key, std::string subject, uint64_t senderId);
    // The next message, sealed with the next counter.
    std::vector<uint8_t> seal(const std::string& plain);
    uint64_t senderId() const { return sender_; }
    uint32_t counter() const { return counter_; }

  private:
    RoomKey key_;
    std::string subject_;
    uint64_t sender_;
    uint32_t counter_ = 0;
};

// Opens what a Sealer sealed for the same room. Whether its counter rose is the lockstep's to
// say (host/net/lockstep.h), in the stream's order; here a message is only opened.
class Opener {
  public:
    Opener(const RoomKey& key, std::string subject);
    // Opens `wire` into *plain, with its sender and counter; Malformed or Forged change nothing.
    Opened open(const uint8_t* wire, size_t size, std::string* plain, uint64_t* sender,
                uint32_t* counter) const;

  private:
    RoomKey key_;
    std::string subject_;
};

// The message id the server tells retries apart by: the sender and its counter.
std::string messageId(uint64_t sender, uint32_t counter);

// 64 random bits from the system. Throws std::runtime_error.
uint64_t randomSenderId();

}  // namespace gx
