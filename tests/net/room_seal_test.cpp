#include "host/net/room_seal.h"

#include <gtest/gtest.h>

#include <functional>

#include "host/net/room_code.h"

namespace gx {
namespace {

const RoomKeys kRoom = roomKeys("0123-4567-89AB-CDEF-GHJK-MNPQ");

TEST(RoomSeal, WhatIsSealedOpensOnceAndInOrder) {
    Sealer a(kRoom.key, kRoom.subject, 0x0102030405060708ULL);
    Opener in(kRoom.key, kRoom.subject);
    const auto m1 = a.seal("clock 12:00:00.00\nkey n\n");
    const auto m2 = a.seal("clock 12:00:00.10\n");
    EXPECT_EQ(messageId(a.senderId(), a.counter()), "0102030405060708-2");
    std::string plain;
    uint64_t sender = 0;
    ASSERT_EQ(in.open(m1.data(), m1.size(), &plain, &sender), Opened::Ok);
    EXPECT_EQ(plain, "clock 12:00:00.00\nkey n\n");
    EXPECT_EQ(sender, a.senderId());
    ASSERT_EQ(in.open(m2.data(), m2.size(), &plain, &sender), Opened::Ok);
    // Sent again, or an older one late: refused.
    EXPECT_EQ(in.open(m2.data(), m2.size(), &plain, &sender), Opened::Stale);
    EXPECT_EQ(in.open(m1.data(), m1.size(), &plain, &sender), Opened::Stale);
    // Another sender's counters are its own.
    Sealer b(kRoom.key, kRoom.subject, 99);
    const auto b1 = b.seal("clock 12:00:00.00\n");
    EXPECT_EQ(in.open(b1.data(), b1.size(), &plain, &sender), Opened::Ok);
    EXPECT_EQ(sender, 99u);
}

// Every change to a sealed message, and every message sealed for another room, fails; and a
// message that fails leaves the counters as they were, so the real one still opens.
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
        Opener in(kRoom.key, kRoom.subject);
        const auto real = a.seal("clock 12:00:00.00\nkey n\n");
        const auto changed = c.change(real);
        std::string plain = "untouched";
        uint64_t sender = 0;
        EXPECT_EQ(in.open(changed.data(), changed.size(), &plain, &sender), c.expected);
        EXPECT_EQ(plain, "untouched");
        EXPECT_EQ(in.open(real.data(), real.size(), &plain, &sender), Opened::Ok);
    }
}

}  // namespace
}  // namespace gx
