// The room's stream on NATS JetStream, through the C client: the link connects as the room's
// user (room_server.h), asks the server's opener for the room's stream, publishes every message
// with an id the server tells retries apart by and retries it until the server has it, and follows
// the stream with an ordered consumer that delivers it whole from its first message, resuming by
// itself after a lost connection. A thread of its own publishes; the client's threads deliver.
// Nothing here opens or reads a message: they are sealed bytes.
#pragma once

#include <atomic>
#include <condition_variable>
#include <cstdint>
#include <deque>
#include <functional>
#include <memory>
#include <mutex>
#include <string>
#include <thread>
#include <vector>

#include "host/net/nats_keys.h"
#include "host/net/room_code.h"

namespace gx {

// One message of the stream as the server delivered it, sealed.
struct StreamMessage {
    uint64_t sequence = 0;
    int64_t timeNs = 0;  // the server's time of storing it, ns since 1970 (UTC)
    std::vector<uint8_t> data;
};

struct RoomLinkSettings {
    std::vector<std::string> servers;  // nats://HOST:PORT or tls://HOST:PORT each (room_address.h)
    std::string name;                  // the room's name on the server: its user's public key
    KeyBytes user{};                   // the seed of the room's user key pair
    // Called from the client's threads when a message has come or the connection changed.
    std::function<void()> wake;
    // A CA's certificates (PEM) trusted beside the system's, for a server's own CA.
    std::string ca{};
};

class RoomLink {
  public:
    explicit RoomLink(RoomLinkSettings settings);
    ~RoomLink();
    RoomLink(const RoomLink&) = delete;
    RoomLink& operator=(const RoomLink&) = delete;

    // Queues a sealed message; it goes out in order, each retried with its id until acknowledged.
    void send(std::vector<uint8_t> sealed, std::string id);
    // The next message delivered, in the stream's order, each once; false when none is waiting.
    bool next(StreamMessage* m);
    // Waits up to `ns` for a message (or a wake); whether one is waiting.
    bool wait(int64_t ns);

    // The connection is down, or a message has waited for its acknowledgement over a second. A
    // first connection counts as lost once an attempt has failed, two seconds on; a lost one
    // once the reason is known, or a second on.
    bool lost() const;
    // What went wrong last, for the one line on stderr; "" while nothing did. Why no server could
    // be reached: "connection refused", "host name not found: HOST", "timed out", "TLS: ...".
    std::string trouble() const;
    // A server has been reached at least once.
    bool reached() const { return everUp_; }
    // The room's stream is there and followed.
    bool ready() const { return ready_; }
    // The messages sent and acknowledged so far.
    uint64_t acknowledged() const { return acked_; }

    // For the link's callbacks.
    void delivered(StreamMessage m);
    void connectionChanged(bool up);
    // The room's user token, and the server's nonce signed with the room's user key.
    std::string userToken() const;
    Signature signNonce(const std::string& nonce) const { return user_.sign(nonce); }

    // Why `settings` cannot make a link at all (a --server that is no address, a CA file that
    // cannot be read, nats:// and tls:// mixed); "" when they can.
    static std::string settingsTrouble(const RoomLinkSettings& settings);

  private:
    void run();
    bool setUp();
    bool connect();
    void sayWhyDown();
    void say(const std::string& what);
    bool openRoom();

    RoomLinkSettings settings_;
    NKey user_;
    std::string subject_, inbox_;
    struct Nats;
    std::unique_ptr<Nats> nats_;
    int64_t startNs_;
    mutable std::mutex mutex_;
    std::condition_variable cv_;
    std::deque<StreamMessage> in_;
    uint64_t lastSequence_ = 0;
    struct Out {
        std::vector<uint8_t> data;
        std::string id;
    };
    std::deque<Out> out_;
    int64_t headSinceNs_ = 0;  // when the message at the head of out_ was first tried
    std::atomic<bool> up_{false};
    std::atomic<bool> everUp_{false};
    bool whyKnown_ = false;    // since the connection went down, or since the start
    int64_t downSinceNs_ = 0;  // when the connection went down
    std::atomic<bool> stop_{false};
    std::atomic<bool> ready_{false};
    bool refused_ = false;  // the opener refused the room last time (the sending thread's own)
    std::atomic<uint64_t> acked_{0};
    std::string trouble_;
    std::thread thread_;
};

// The settings of a link to the room `keys` names, on `servers`.
inline RoomLinkSettings roomLinkSettings(std::vector<std::string> servers, const RoomKeys& keys,
                                         std::function<void()> wake = {}, std::string ca = "") {
    return {std::move(servers), keys.name, keys.user, std::move(wake), std::move(ca)};
}

// The servers of a --server value: a comma-separated list of nats:// or tls:// addresses.
std::vector<std::string> serverList(const std::string& value);

}  // namespace gx
