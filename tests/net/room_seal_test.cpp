#include "host/net/room_seal.h"

#include <gtest/gtest.h>

#include <functional>

#include "host/net/room_code.h"

namespace gx {
namespace {

const RoomKeys kRoom = roomKeys("0123-4567-89AB-CDEF-GHJK-MNPQ");

TEST(RoomSeal, WhatIsSealedOpensWithItsSenderAndCounter) {
    Sealer a(kRoom.key, kRoom.subject, 0x0102030405060708ULL);
    const Opener in(kRoom.key, kRoom.subject);
    a.seal("clock 12:00:00.00\n");
    const auto m2 = a.seal("clock 12:00:00.10\nkey n\n");
    EXPECT_EQ(messageId(a.senderId(), a.counter()), "0102030405060708-2");
    std::string plain;
    uint64_t sender = 0;
    uint32_t counter = 0;
    ASSERT_EQ(in.open(m2.data(), m2.size(), &plain, &sender, &counter), Opened::Ok);
    EXPECT_EQ(plain, "clock 12:00:00.10\nkey n\n");
    EXPECT_EQ(sender, a.senderId());
    EXPECT_EQ(counter, 2u);
}

// Every change to a sealed message, and every message sealed for another room, fails and gives
// nothing.
TEST(RoomSeal, AnyChangeOrAnotherRoomFails) {
    const RoomKeys other = roomKeys("0123-4567-89AB-CDEF-GHJK-MNPR");
    struct Case {
        const char* what;
        std::function<std::vector<uint8_t>(std::vector<uint8_t>)> change;
        Opened expected;
    } cases[] = {
        {"a bit of the ciphertext",
         [](auto m) {
             m[kSealHead + 2] ^= 0x10;
             return m;
         },
         Opened::Forged},
        {"a bit of the tag",
         [](auto m) {
             m.back() ^= 1;
             return m;
         },
         Opened::Forged},
        {"the counter (the nonce)",
         [](auto m) {
             m[12] ^= 4;
             return m;
         },
         Opened::Forged},
        {"the sender (the nonce)",
         [](auto m) {
             m[1] ^= 0x80;
             return m;
         },
         Opened::Forged},
        {"the version",
         [](auto m) {
             m[0] = 2;
             return m;
         },
         Opened::Malformed},
        {"cut short of a tag",
         [](auto m) {
             m.resize(kSealHead + kSealTag - 1);
             return m;
         },
         Opened::Malformed},
        {"over the largest size",
         [](auto m) {
             m.resize(kMostSealed + 1);
             return m;
         },
         Opened::Malformed},
        {"sealed for another room's subject",
         [&](auto) { return Sealer(kRoom.key, other.subject, 7).seal("clock 12:00:00.00\n"); },
         Opened::Forged},
        {"sealed with another code's key",
         [&](auto) { return Sealer(other.key, kRoom.subject, 7).seal("clock 12:00:00.00\n"); },
         Opened::Forged},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        Sealer a(kRoom.key, kRoom.subject, 7);
        const Opener in(kRoom.key, kRoom.subject);
        const auto changed = c.change(a.seal("clock 12:00:00.00\nkey n\n"));
        std::string plain = "untouched";
        uint64_t sender = 0;
        uint32_t counter = 0;
        EXPECT_EQ(in.open(changed.data(), changed.size(), &plain, &sender, &counter), c.expected);
        EXPECT_EQ(plain, "untouched");
    }
}

}  // namespace
}  // namespace gx
