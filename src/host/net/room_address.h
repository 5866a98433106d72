// The rooms' server as a player names it with --server: its addresses, the page's link that
// reaches the same server, and, when it cannot be reached, why, in a few words for the one line
// on stderr and the window's notice.
#pragma once

#include <optional>
#include <string>
#include <vector>

namespace gx {

// One address: nats://HOST[:PORT] (TLS when the server asks for it: for loopback and a trusted
// LAN), tls://HOST[:PORT] (TLS or nothing, the server's certificate checked against the host
// name), or HOST[:PORT] as nats://. A user and password before an '@' are left out of `host`.
struct ServerAddress {
    bool tls = false;
    std::string host;  // an IPv6 address without its brackets
    int port = 4222;
    // host:port, an IPv6 address in brackets.
    std::string hostPort() const;
};

// Nothing when `url` is no such address.
std::optional<ServerAddress> parseServer(const std::string& url);

// The page's address for a room on `server` (the first of --server's): the page at `page` when one
// is given (GAMBOLIX_PAGE), else the one on the server's host: https://HOST/ for tls:// (the
// public setup, Caddy on 443, the WebSocket on the page's own host), scripts/web.sh serve's
// http://HOST:8080/ otherwise. The rooms' WebSocket goes in the link (&server=) unless it is
// the page's own host over wss: `webSocket` when given (GAMBOLIX_PAGE_SERVER), else
// ws://HOST:8081 (wss:// for tls://), scripts/net.sh serve's. The link is for people to read
// and copy: every byte of it that is not printable ASCII is shown as \xNN (shownText).
std::string roomPageUrl(const ServerAddress& server, const std::string& code,
                        const std::string& page = "", const std::string& webSocket = "");

// Why a TLS handshake failed, from the NATS client's words for it ("SSL handshake error: 20:unable
// to get local issuer certificate:..."): an untrusted certificate, one for another name, one out
// of date, or the client's words.
std::string tlsTrouble(const std::string& clientError, const std::string& host);

// Whether the server takes a TCP connection within `timeoutMs`: "" when it does, else why not
// ("connection refused", "host name not found: HOST", "timed out", ...).
std::string tcpTrouble(const ServerAddress& server, int timeoutMs);

}  // namespace gx
