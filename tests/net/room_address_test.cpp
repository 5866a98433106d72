#include "host/net/room_address.h"

#include <gtest/gtest.h>
#include <openssl/x509_vfy.h>

#include <algorithm>

#include "host/net/room_link.h"

namespace gx {
namespace {

// The page's link from --server (and GAMBOLIX_PAGE, GAMBOLIX_PAGE_SERVER): the host players
// reach, never a user and password, and no WebSocket of its own where the page's host over wss
// is the server's.
TEST(RoomAddress, ThePagesLinkNamesTheServersHost) {
    const struct {
        const char* server;
        const char* page;
        const char* webSocket;
        const char* link;
    } cases[] = {
        {"nats://10.0.0.2:4222", "", "", "http://10.0.0.2:8080/#room=C&server=ws://10.0.0.2:8081"},
        {"nats://user:pass@x.example:4222", "", "",
         "http://x.example:8080/#room=C&server=ws://x.example:8081"},
        {"nats://token@x.example", "", "",
         "http://x.example:8080/#room=C&server=ws://x.example:8081"},
        {"nats://[::1]:4222", "", "", "http://[::1]:8080/#room=C&server=ws://[::1]:8081"},
        {"nats://[fd00::2]", "", "", "http://[fd00::2]:8080/#room=C&server=ws://[fd00::2]:8081"},
        {"x.example:4222", "", "", "http://x.example:8080/#room=C&server=ws://x.example:8081"},
        // The public setup: the https page alone, its WebSocket on its own host.
        {"tls://play.example:4222", "", "", "https://play.example/#room=C"},
        {"tls://[2001:db8::1]", "", "", "https://[2001:db8::1]/#room=C"},
        {"tls://Play.Example:4222", "https://play.example:443/gx/", "",
         "https://play.example:443/gx/#room=C"},
        // A page elsewhere, or on another port: the server's own WebSocket, over wss.
        {"tls://play.example:4222", "https://pages.example/", "",
         "https://pages.example/#room=C&server=wss://play.example:8081"},
        {"tls://play.example:4222", "https://play.example:8443/", "",
         "https://play.example:8443/#room=C&server=wss://play.example:8081"},
        {"nats://10.0.0.2", "http://10.0.0.9/", "wss://rooms.example:443",
         "http://10.0.0.9/#room=C&server=wss://rooms.example:443"},
    };
    for (const auto& c : cases) {
        const auto server = parseServer(c.server);
        ASSERT_TRUE(server) << c.server;
        EXPECT_EQ(roomPageUrl(*server, "C", c.page, c.webSocket), c.link) << c.server;
    }
}

TEST(RoomAddress, AnAddressIsNatsOrTlsWithAHostAndAPort) {
    const struct {
        const char* url;
        bool ok, tls;
        const char* hostPort;
    } cases[] = {
        {"tls://h.example:4443", true, true, "h.example:4443"},
        {"TLS://h.example", true, true, "h.example:4222"},
        {"nats://u:p@[fe80::1]:7", true, false, "[fe80::1]:7"},
        {"h.example", true, false, "h.example:4222"},
        {"ws://h.example:8081", false, false, ""},
        {"nats://::1:4222", false, false, ""},
        {"nats://h.example:0", false, false, ""},
        {"nats://h.example:65536", false, false, ""},
        {"nats://h.example:", false, false, ""},
        {"nats://h.example/x", false, false, ""},
        {"nats://:4222", false, false, ""},
        {"", false, false, ""},
    };
    for (const auto& c : cases) {
        const auto a = parseServer(c.url);
        ASSERT_EQ(a.has_value(), c.ok) << c.url;
        if (!a) continue;
        EXPECT_EQ(a->tls, c.tls) << c.url;
        EXPECT_EQ(a->hostPort(), c.hostPort) << c.url;
    }
}

// Why a handshake failed, from the client's words: its verify code read as a number, however
// many digits it has.
TEST(RoomAddress, ATlsFailureIsSaidInAFewWords) {
    auto said = [](int code, const std::string& rest) {
        return "(openssl.c:1): SSL handshake error: " + std::to_string(code) + ":" + rest;
    };
    const struct {
        std::string clientError, trouble;
    } cases[] = {
        {said(X509_V_ERR_HOSTNAME_MISMATCH, "hostname mismatch"),
         "TLS: the server's certificate is not for h.example"},
        {said(X509_V_ERR_UNABLE_TO_GET_ISSUER_CERT_LOCALLY, "unable to get local issuer"),
         "TLS: the server's certificate is not trusted; its CA is given with --ca"},
        {said(X509_V_ERR_CERT_HAS_EXPIRED, "certificate has expired"),
         "TLS: the server's certificate has expired"},
        {said(X509_V_ERR_CERT_REVOKED, "certificate revoked:more"),
         "TLS: certificate revoked:more"},
        {"SSL handshake error: 99999999999999999999:odd", "TLS: 99999999999999999999:odd"},
        {"SSL handshake error: :odd", "TLS: :odd"},
        {"(conn.c:733): something else", "TLS: something else"},
    };
    for (const auto& c : cases) EXPECT_EQ(tlsTrouble(c.clientError, "h.example"), c.trouble);
}

// What --server, --ca, GAMBOLIX_PAGE and GAMBOLIX_PAGE_SERVER give reaches the messages and the
// printed link as plain text: a control (ESC, BEL), an 8-bit control (\x9B, which a terminal
// takes as ESC [) and UTF-8 alike as \xNN.
TEST(RoomAddress, TextFromOutsideIsShownEscaped) {
    const std::string odd = "\x1b]0;T\a\x9b\xc3\xa9", shown = "\\x1B]0;T\\x07\\x9B\\xC3\\xA9";
    const ServerAddress plain = *parseServer("nats://10.0.0.2");
    const ServerAddress oddHost = *parseServer("nats://h" + odd + ":4222");
    const struct {
        const char* what;
        std::string said, shown;
        bool whole;  // else its beginning: the rest is the system's or the client's words, which
                     // may quote the name again (the CA's does)
    } cases[] = {
        {"GAMBOLIX_PAGE", roomPageUrl(plain, "C", "http://p.example/" + odd + "/"),
         "http://p.example/" + shown + "/#room=C&server=ws://10.0.0.2:8081", true},
        {"GAMBOLIX_PAGE_SERVER", roomPageUrl(plain, "C", "http://p.example/", "ws://" + odd),
         "http://p.example/#room=C&server=ws://" + shown, true},
        {"--server's host in the link", roomPageUrl(oddHost, "C"),
         "http://h" + shown + ":8080/#room=C&server=ws://h" + shown + ":8081", true},
        {"--server's host, a certificate for another",
         tlsTrouble("SSL handshake error: " + std::to_string(X509_V_ERR_HOSTNAME_MISMATCH) + ":x",
                    oddHost.host),
         "TLS: the server's certificate is not for h" + shown, true},
        {"--server's host, not found", tcpTrouble(oddHost, 1000), "host name not", false},
        {"--ca",
         RoomLink::settingsTrouble(
             roomLinkSettings({"nats://127.0.0.1"}, RoomKeys{}, {}, "/nowhere/ca" + odd + ".pem")),
         "cannot read the CA of --ca, /nowhere/ca" + shown + ".pem: ", false},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        EXPECT_EQ(c.whole ? c.said : c.said.substr(0, c.shown.size()), c.shown);
        EXPECT_TRUE(std::all_of(c.said.begin(), c.said.end(), [](unsigned char ch) {
            return ch >= 0x20 && ch < 0x7f;
        })) << c.said;
    }
    // The host, wherever the lookup's answer puts it.
    EXPECT_NE(cases[4].said.find(": h" + shown), std::string::npos) << cases[4].said;
}

}  // namespace
}  // namespace gx
