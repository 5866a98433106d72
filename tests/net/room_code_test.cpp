#include "host/net/room_code.h"

#include <gtest/gtest.h>

#include <set>

#include "host/net/nats_keys.h"

namespace gx {
namespace {

TEST(RoomCode, NewCodesAreWholeCodesAndDiffer) {
    std::set<std::string> seen;
    for (int i = 0; i < 200; ++i) {
        const std::string code = newRoomCode();
        ASSERT_EQ(code.size(), 24u + 5u) << code;
        EXPECT_EQ(normalRoomCode(code), code);
        seen.insert(code);
    }
    EXPECT_EQ(seen.size(), 200u);
}

TEST(RoomCode, TypedFormsAreReadAsTheOneCode) {
    const std::string code = "0123-4567-89AB-CDEF-GHJK-MNPQ";
    struct Case {
        std::string typed;
        bool isCode;
    } cases[] = {
        {"0123-4567-89AB-CDEF-GHJK-MNPQ", true},
        {"0123456789abcdefghjkmnpq", true},
        {" 0123 4567 89ab cdef ghjk mnpq", true},
        {"O123-4567-89AB-CDEF-GHJK-MNPQ", true},  // O read as 0
        {"0l23-4567-89AB-CDEF-GHJK-MNPQ", true},  // L as 1, in either case
        {"0123-4567-89AB-CDEF-GHJK-MNP", false},  // one short
        {"0123-4567-89AB-CDEF-GHJK-MNPQR", false},
        {"0123-4567-89AB-CDEF-GHJK-MNPU", false},  // U is no digit
        {"0123-4567-89AB-CDEF-GHJK-MNP!", false},
        {std::string("0123-4567-89AB-CDEF-GHJK-MNP\0", 29), false},
        {"", false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.typed);
        const auto got = normalRoomCode(c.typed);
        ASSERT_EQ(got.has_value(), c.isCode);
        if (c.isCode) {
            EXPECT_EQ(*got, code);
            EXPECT_EQ(roomKeys(c.typed).key, roomKeys(code).key);
        }
    }
    EXPECT_EQ(*normalRoomCode("1111-1111-1111-1111-1111-111I"), "1111-1111-1111-1111-1111-1111");
}

// The page derives the same with WebCrypto: these are HKDF-SHA256 of the code, salt
// "gambolix room v1", infos "user" (the seed of the room's Ed25519 user key, written as NATS
// writes keys) and "key", worked out apart from our code.
TEST(RoomCode, KeysAreHkdfOfTheCode) {
    const RoomKeys k = roomKeys("0123-4567-89AB-CDEF-GHJK-MNPQ");
    EXPECT_EQ(k.name, "UDFCC5OXBS34EU52TSOMOGZKJOWQBHKNNMX5R2XBQ2MW7I555X4NHMJY");
    EXPECT_EQ(NKey(KeyKind::User, k.user).seed(),
              "SUAIUTC7RB5XKT2J44SPS5SW3BNGO4EO5IZ7N47NXJYH3A6HLJN6HZLRSY");
    EXPECT_EQ(k.subject, "gbx." + k.name + ".in");
    EXPECT_EQ(k.stream, k.name);
    const uint8_t key[32] = {0xb6, 0x84, 0x40, 0x51, 0x56, 0xef, 0x4c, 0xad, 0x70, 0xaa, 0x5b,
                             0x99, 0x99, 0xc6, 0x41, 0x6e, 0xc3, 0x6e, 0xd2, 0x3d, 0x19, 0xec,
                             0x23, 0x08, 0xb4, 0xc0, 0x17, 0x8b, 0xb3, 0xfe, 0x6d, 0x96};
    EXPECT_TRUE(std::equal(k.key.begin(), k.key.end(), key));
    const RoomKeys other = roomKeys("0123-4567-89AB-CDEF-GHJK-MNPR");
    EXPECT_NE(other.name, k.name);
    EXPECT_NE(other.key, k.key);
}

TEST(RoomCode, TheLinkKeepsTheCodeAfterTheHash) {
    EXPECT_EQ(pageUrlWithRoom("http://127.0.0.1:8000/", "AAAA"),
              "http://127.0.0.1:8000/#room=AAAA");
    EXPECT_EQ(pageUrlWithRoom("https://x.example/play/#old", "AAAA"),
              "https://x.example/play/#room=AAAA");
    EXPECT_EQ(pageUrlWithRoom("http://127.0.0.1:8080/", "AAAA", "ws://127.0.0.1:8081"),
              "http://127.0.0.1:8080/#room=AAAA&server=ws://127.0.0.1:8081");
}

}  // namespace
}  // namespace gx
