// gambolix-rooms: the rooms' server's own trusted process, beside nats-server (scripts/net.sh
// starts both). `setup DIR` makes the server's operator, accounts and keys; `serve DIR` opens
// rooms on their users' behalf and removes old ones. It carries no game traffic: the players'
// clients publish into and follow their rooms' streams on the server themselves.
#include <fcntl.h>
#include <nats/nats.h>
#include <sys/stat.h>
#include <unistd.h>

#include <atomic>
#include <cerrno>
#include <chrono>
#include <csignal>
#include <cstdio>
#include <cstring>
#include <ctime>
#include <fstream>
#include <iostream>
#include <mutex>
#include <set>
#include <sstream>
#include <string>
#include <thread>
#include <vector>

#include "host/net/nats_keys.h"
#include "host/net/room_opener.h"
#include "host/net/room_server.h"
#include "host/net/room_server_setup.h"
#include "machine/clock.h"
#include "machine/number_text.h"
#include "machine/shown_text.h"

namespace gx {
namespace {

// Printed to standard error with status 2 for a command line that does not fit, and to standard
// output with status 0 for --help.
constexpr char kUsage[] =
    "usage: gambolix-rooms setup DIR [--rooms N] [--room-mb MB] [--connections N]\n"
    "       gambolix-rooms serve DIR --server URL[,URL...] [--ca FILE] [--tls-name NAME]\n"
    "                            [--replicas N]\n"
    "                            [--rooms-per-hour N] [--rooms-per-address N] [--idle-days D]\n"
    "                            [--empty-hours H] [--sweep-seconds S]\n";

// Set by the signal handler and polled by the two waiting loops of serve, so a signal ends the
// process through the ordinary clean-up rather than in the middle of a call.
std::atomic<bool> stopping{false};

// Nothing but the flag is touched here, since little else may be done inside a signal handler. The
// loops notice it once their current sleep is over: 50 ms while connecting, 100 ms while serving.
void onSignal(int) {
    stopping = true;
}

int usage() {
    std::cerr << kUsage;
    return 2;
}

// False when the file cannot be opened or read, and then *out may be untouched or incomplete. An
// empty file counts as read, so callers that need content check it themselves, as setup does with
// the length of the secret.
bool readWhole(const std::string& path, std::string* out) {
    std::ifstream in(path, std::ios::binary);
    if (!in) return false;
    std::ostringstream s;
    s << in.rdbuf();
    *out = s.str();
    return static_cast<bool>(in) || in.eof();
}

// Written whole beside its name and renamed into place, readable by its owner alone (`secret`)
// or by anyone.
bool writeFile(const std::string& path, const std::string& text, bool secret, std::string* error) {
    // The temporary file lies in the same folder as its target, so the rename stays within one
    // file system and replaces the old file in one step. mkstemp overwrites the six X's in place,
    // so from here on temp holds the real name that rename and unlink need.
    std::string temp = path + ".XXXXXX";
    const int fd = ::mkstemp(temp.data());  // made 0600
    if (fd < 0) {
        *error = "cannot write " + shownText(path) + ": " + std::strerror(errno);
        return false;
    }
    // Set on the descriptor, so the mode is exact whatever the umask, and it is in place before
    // the first byte is written.
    bool ok = ::fchmod(fd, secret ? 0600 : 0644) == 0;
    // A write may take less than it was given, so the loop goes on from where it stopped: of 1000
    // bytes with 600 taken, the next call offers the 400 from offset 600. An interrupted call is
    // tried again, and an empty text writes nothing and still succeeds.
    for (size_t at = 0; ok && at < text.size();) {
        const ssize_t n = ::write(fd, text.data() + at, text.size() - at);
        if (n < 0 && errno == EINTR) continue;
        if (n <= 0)
            ok = false;
        else
            at += static_cast<size_t>(n);
    }
    // The content has to be on the disk before the rename gives it the final name; otherwise a
    // crash could leave an empty or partial file in place of a good one.
    ok = ok && ::fsync(fd) == 0;
    // Kept before close, which can overwrite errno with a result of its own. The message below
    // uses it when an earlier step failed, and the fresh errno when the rename did.
    const int saved = errno;
    // close stands first in the condition so that the descriptor is released even when ok is
    // already false.
    ok = ::close(fd) == 0 && ok;
    if (ok && ::rename(temp.c_str(), path.c_str()) == 0) return true;
    *error = "cannot write " + shownText(path) + ": " + std::strerror(ok ? errno : saved);
    ::unlink(temp.c_str());
    return false;
}

// Makes the folder, or updates it: existing keys and an existing secret are read back and written
// again unchanged, while the accounts, credentials and settings are made anew from this call's
// options. Returns the exit status: 2 for a bad command line, 1 for a failure, 0 when all six
// files are in place.
int setup(const std::vector<std::string>& args) {
    if (args.empty()) return usage();
    const std::string dir = args[0];
    RoomsCapacity capacity;
    // Options come in pairs of name and value, hence the step of two; a name without a value at
    // the end is a usage error. Nothing is written until the whole line has been accepted.
    for (size_t i = 1; i < args.size(); i += 2) {
        if (i + 1 >= args.size()) return usage();
        int64_t v = 0;
        const std::string& o = args[i];
        if (o == "--rooms" && wholeNumber(args[i + 1], 1, 1'000'000, &v)) {
            capacity.rooms = static_cast<int>(v);
        } else if (o == "--room-mb" && wholeNumber(args[i + 1], 1, 1 << 20, &v)) {
            // Megabytes to bytes: 64 becomes 67,108,864. The upper bound of 1 << 20 MB gives 2^40
            // bytes, well within 64 bits.
            capacity.roomBytes = v << 20;
        } else if (o == "--connections" && wholeNumber(args[i + 1], 1, 10'000'000, &v)) {
            capacity.connections = static_cast<int>(v);
        } else {
            std::cerr << "gambolix-rooms: " << shownText(o) << " " << shownText(args[i + 1])
                      << ": not a setting of setup\n";
            return usage();
        }
    }
    // A folder that is already there is taken as it is, with the mode it has. The parent must
    // exist, as mkdir makes one level.
    if (::mkdir(dir.c_str(), 0700) != 0 && errno != EEXIST) {
        std::cerr << "gambolix-rooms: cannot make " << shownText(dir) << ": "
                  << std::strerror(errno) << '\n';
        return 1;
    }
    // The keys are kept: setting up again (other limits) leaves the server's identity as it was.
    const std::string keysPath = dir + "/keys";
    std::string text;
    std::optional<ServerKeys> keys;
    if (readWhole(keysPath, &text)) {
        keys = readServerKeys(text);
        // A file that does not parse stops the setup before anything is written, because new keys
        // in its place would cut off whatever was issued under the old ones.
        if (!keys) {
            std::cerr << "gambolix-rooms: " << shownText(keysPath)
                      << " is not a keys file of ours; nothing was changed\n";
            return 1;
        }
    } else {
        keys = newServerKeys();
    }
    // The opener's own secret, for the digests of the addresses it counts rooms by.
    std::string secret;
    // A stored secret of 32 characters or more is kept, so digests made with it still match. A
    // missing or shorter one is replaced by 32 random bytes as base64url text, at least 43
    // characters, which passes this test the next time.
    if (!readWhole(dir + "/secret", &secret) || secret.size() < 32) {
        uint8_t raw[32];
        try {
            randomBytes(raw, sizeof raw);
        } catch (const std::exception& e) {
            std::cerr << "gambolix-rooms: " << e.what() << '\n';
            return 1;
        }
        secret = base64Url(raw, sizeof raw);
    }
    // One time for the accounts and both sets of credentials, so that they agree with each other.
    const int64_t now = std::time(nullptr);
    std::string error;
    // serve reads this line back into its limits, so the size of a room is chosen here and not on
    // serve's command line. With --room-mb 64 it says "room-bytes 67108864".
    const std::string settings = "room-bytes " + std::to_string(capacity.roomBytes) + "\n";
    // The chain stops at the first file that fails and reports that one. The keys go first: if a
    // later file fails, the keys it depends on are already on disk, and running setup again
    // continues with the same ones.
    if (!writeFile(keysPath, serverKeysText(*keys), true, &error) ||
        !writeFile(dir + "/secret", secret, true, &error) ||
        !writeFile(dir + "/accounts.conf", accountsConfig(*keys, capacity, now), false, &error) ||
        !writeFile(dir + "/opener-rooms.creds", adminCredentials(*keys, now), true, &error) ||
        !writeFile(dir + "/opener-service.creds", serviceCredentials(*keys, now), true, &error) ||
        !writeFile(dir + "/opener.conf", settings, false, &error)) {
        std::cerr << "gambolix-rooms: " << error << '\n';
        return 1;
    }
    std::cout << "gambolix-rooms: the server's accounts are in " << shownText(dir)
              << "/accounts.conf (include it in nats-server's configuration)\n";
    return 0;
}

// ---- serve ----

struct Connection {
    // Both are owned here and stay null until connect fills them, so the destructor copes with an
    // attempt that failed halfway. The connection goes before its options.
    natsOptions* options = nullptr;
    natsConnection* nc = nullptr;
    ~Connection() {
        if (nc) {
            natsConnection_Close(nc);
            natsConnection_Destroy(nc);
        }
        if (options) natsOptions_Destroy(options);
    }
};

std::string natsError(natsStatus s) {
    // The library keeps the last error per thread, so this has to be called on the thread where
    // the call failed, before another call of the library replaces it.
    const char* last = nats_GetLastError(nullptr);
    // Escaped: the client's words may quote a file's name or an address it was given.
    return std::string(natsStatus_GetText(s)) +
           (last && *last ? " (" + shownText(last, kShownNameLength) + ")" : "");
}

// `tlsName`: the name the server's certificate is checked for, when it is not the address's host
// (the opener reaches its own server on this machine by 127.0.0.1).
bool connect(Connection& c, const std::vector<std::string>& servers, const std::string& creds,
             const std::string& ca, const std::string& tlsName, const char* inbox,
             std::string* error) {
    natsOptions_Create(&c.options);
    std::vector<const char*> urls;
    bool tls = false;
    for (const std::string& s : servers) {
        // Pointers into the strings of servers, which must stay alive and unchanged until
        // natsOptions_SetServers has returned.
        urls.push_back(s.c_str());
        tls |= s.rfind("tls://", 0) == 0;
    }
    natsOptions_SetServers(c.options, urls.data(), static_cast<int>(urls.size()));
    // -1 means no limit: the opener keeps trying, 250 ms apart, through a restart of the server
    // however long it takes.
    natsOptions_SetMaxReconnect(c.options, -1);
    natsOptions_SetReconnectWait(c.options, 250);
    natsOptions_SetRetryOnFailedConnect(c.options, true, nullptr, nullptr);
    // With no separate seed file, the one file has to hold both the user's token and its seed.
    natsOptions_SetUserCredentialsFromFiles(c.options, creds.c_str(), nullptr);
    // Replies to this connection's own requests arrive under the prefix, which has to be one its
    // credentials may subscribe to. Null keeps the library's default.
    if (inbox) natsOptions_SetCustomInboxPrefix(c.options, inbox);
    if (tls || !tlsName.empty()) natsOptions_SetSecure(c.options, true);
    if (!tlsName.empty()) natsOptions_SetExpectedHostname(c.options, tlsName.c_str());
    if (!ca.empty() && natsOptions_LoadCATrustedCertificates(c.options, ca.c_str()) != NATS_OK) {
        *error = "cannot read the CA file " + shownText(ca);
        return false;
    }
    const natsStatus s = natsConnection_Connect(&c.nc, c.options);
    // Not yet connected is no failure here: the library goes on trying, and serve waits for the
    // status to become connected.
    if (s != NATS_OK && s != NATS_NOT_YET_CONNECTED) {
        *error = "cannot reach the server: " + natsError(s);
        return false;
    }
    return true;
}

// Ties the tally of rooms per opener (rooms_) to the streams on the server. The queue's threads
// enter through answer, while serve's own thread calls countRooms and sweep; mutex_ keeps the
// tally consistent between them. A room is one stream, named by a user public key, whose
// description records who opened it, so the tally can be rebuilt from the server after a restart.
class Opener {
  public:
    Opener(OpenerLimits limits, std::string secret, jsCtx* js)
        : rooms_(limits, std::move(secret)), js_(js) {}

    // Counts the rooms already there by who opened them.
    void countRooms() {
        std::lock_guard lock(mutex_);
        // A stream without a description names no opener and is left out of the count.
        forEachRoom([&](jsStreamInfo* si) {
            if (si->Config && si->Config->Description)
                rooms_.counted(streamOpener(si->Config->Description));
        });
    }

    // Several requests are answered at once (one thread per subscription of the queue): a room's
    // stream on a cluster takes a few hundred milliseconds to make, its group's leader chosen.
    // The JetStream calls are made outside the lock; a room being made is counted for its
    // address at once, so that requests in flight together cannot pass the address's limits
    // (one that then fails is no longer held, though it spent one of the hour's new rooms).
    void answer(natsConnection* nc, natsMsg* msg) {
        const char* subject = natsMsg_GetSubject(msg);
        // Stays null when the message lacks the header; ask then gets an empty text for it.
        const char* info = nullptr;
        natsMsgHeader_Get(msg, "Nats-Request-Info", &info);
        // What follows the fixed part of the subject is the room's name. The minimum keeps substr
        // within the text, as a start beyond the end would throw: for a subject of 6 characters
        // and a prefix of 10 it starts at 6 and gives an empty name.
        const std::string name =
            std::string(subject).substr(std::min(std::strlen(subject), roomOpenSubject("").size()));
        bool exists = false;
        // The name comes from the requester, so it goes into a JetStream call only once it has the
        // form of a user key. Otherwise exists stays false and ask decides on the subject itself.
        if (isPublicKey(name, KeyKind::User)) {
            jsStreamInfo* si = nullptr;
            jsErrCode jerr = static_cast<jsErrCode>(0);
            // A lookup that fails for another reason, such as a timeout, also reads as not there.
            // If the room is then made after all, make accepts a stream that already exists.
            exists = js_GetStreamInfo(&si, js_, name.c_str(), nullptr, &jerr) == NATS_OK;
            if (si) jsStreamInfo_Destroy(si);
        }
        RoomOpener::Answer a;
        bool counts = false;  // this request's making is the one counted for the address
        {
            std::lock_guard lock(mutex_);
            // The verdict and the entry in the tally belong under one hold of the lock. Were it
            // released between them, two requests from one address could both be judged before
            // either was counted.
            a = rooms_.ask(subject, info ? info : "", exists, steadyNs());
            // insert reports false when another thread is already making this name. Such a request
            // still goes on to make and gets its answer, but leaves the tally and making_ to the
            // first.
            if (a.verdict == RoomOpener::Verdict::Open && making_.insert(name).second) {
                rooms_.made(a.opener, steadyNs());
                counts = true;
            }
            if (a.verdict == RoomOpener::Verdict::Refused) ++refused_;
        }
        std::string reply;
        if (a.verdict == RoomOpener::Verdict::Open) {
            // The same room asked twice at once is made twice: the second finds it made.
            const bool ok = make(name, a.opener);
            // The request that counted the room is the one that clears the name, and on failure it
            // takes the room back out of the tally. Skipping the erase would leave later makings
            // of the same name uncounted.
            if (counts) {
                std::lock_guard lock(mutex_);
                making_.erase(name);
                if (!ok) rooms_.removed(a.opener);
            }
            reply = ok ? "{\"ok\":true}" : "{\"error\":\"the server cannot open more rooms now\"}";
        } else if (a.verdict == RoomOpener::Verdict::Exists) {
            reply = "{\"ok\":true}";
        } else {
            reply = "{\"error\":" + jsonString(a.why) + "}";
        }
        // A message sent without a reply subject is handled the same way, but nobody is told the
        // result.
        if (const char* to = natsMsg_GetReply(msg))
            natsConnection_PublishString(nc, to, reply.c_str());
    }

    // Removes the rooms old enough; how many.
    int sweep() {
        // Held through the listing and the deletions, unlike in answer, so requests that need a
        // verdict wait until the sweep is done.
        std::lock_guard lock(mutex_);
        std::vector<std::pair<std::string, std::string>> old;
        // Seconds to nanoseconds, the unit of the stream times it is compared with: 1,700,000,000
        // s becomes 1.7e18, and 64 signed bits reach about 9.2e18.
        const int64_t now = static_cast<int64_t>(std::time(nullptr)) * 1'000'000'000;
        // Names and openers are copied out, because the list they point into is destroyed when
        // forEachRoom returns, before the deletions start.
        forEachRoom([&](jsStreamInfo* si) {
            if (rooms_.stale(si->State.Msgs, si->State.LastTime, si->Created, now))
                old.emplace_back(si->Config->Name, si->Config->Description
                                                       ? streamOpener(si->Config->Description)
                                                       : "");
        });
        int removed = 0;
        for (const auto& [name, opener] : old) {
            jsErrCode jerr = static_cast<jsErrCode>(0);
            // The tally changes only after the server has confirmed the deletion. A room that
            // could not be deleted stays counted and comes up again at the next sweep.
            if (js_DeleteStream(js_, name.c_str(), nullptr, &jerr) == NATS_OK) {
                rooms_.removed(opener);
                ++removed;
            }
        }
        return removed;
    }

  private:
    // Calls f with the streams whose names are user public keys and passes over others in the
    // account. The pointer is valid during the call alone, as the list is freed at the end. When
    // the listing fails, f is not called at all.
    template <typename F>
    void forEachRoom(F f) {
        jsStreamInfoList* list = nullptr;
        jsErrCode jerr = static_cast<jsErrCode>(0);
        if (js_Streams(&list, js_, nullptr, &jerr) != NATS_OK || !list) return;
        for (int i = 0; i < list->Count; ++i) {
            jsStreamInfo* si = list->List[i];
            if (si && si->Config && si->Config->Name &&
                isPublicKey(si->Config->Name, KeyKind::User))
                f(si);
        }
        jsStreamInfoList_Destroy(list);
    }

    // Makes the room's stream; true also when a stream of that name is already there, which lets
    // two requests for one room both succeed. It waits for the server, so answer calls it without
    // the lock.
    bool make(const std::string& name, const std::string& opener) {
        const RoomStream r = roomStream(name, opener, rooms_.limits());
        // cfg borrows its texts from r and subjects, so both must outlive the js_AddStream call.
        jsStreamConfig cfg;
        jsStreamConfig_Init(&cfg);
        const char* subjects[] = {r.subject.c_str()};
        cfg.Name = r.name.c_str();
        cfg.Description = r.description.c_str();
        cfg.Subjects = subjects;
        cfg.SubjectsLen = 1;
        cfg.Storage = js_FileStorage;
        cfg.Retention = js_LimitsPolicy;
        cfg.MaxConsumers = r.maxConsumers;
        cfg.MaxMsgs = r.maxMessages;
        cfg.MaxBytes = r.maxBytes;
        cfg.MaxMsgSize = r.maxMessageSize;
        // A full room takes no more rather than dropping its first messages: one who joins late
        // replays the whole stream, and a stream cut at its start would play another game.
        cfg.Discard = js_DiscardNew;
        // The time within which the server recognises a message sent again with the same id and
        // does not store it twice.
        cfg.Duplicates = r.duplicatesNs;
        cfg.Replicas = r.replicas;
        // These two forbid removing single messages and emptying the stream. Deleting the stream
        // as a whole remains possible, and that is how sweep removes a room.
        cfg.DenyDelete = true;
        cfg.DenyPurge = true;
        jsStreamInfo* si = nullptr;
        jsErrCode jerr = static_cast<jsErrCode>(0);
        const natsStatus s = js_AddStream(&si, js_, &cfg, nullptr, &jerr);
        if (si) jsStreamInfo_Destroy(si);
        // The error code is looked at as well as the status: a name already taken comes back as a
        // failed call, yet the room the caller wants is there.
        if (s == NATS_OK || jerr == JSStreamNameExistErr) return true;
        std::cerr << "gambolix-rooms: a room could not be made: " << natsError(s) << '\n';
        return false;
    }

    // Guards rooms_, making_ and refused_.
    std::mutex mutex_;
    RoomOpener rooms_;
    std::set<std::string> making_;  // rooms being made now
    // Borrowed: serve creates it and destroys it after the subscriptions.
    jsCtx* js_;
    uint64_t refused_ = 0;
};

// Called by the library on a subscription's thread, with the Opener as closure. The callback owns
// the message and must destroy it, but not before answer is done, since the subject and header it
// uses point into it.
void onRequest(natsConnection* nc, natsSubscription*, natsMsg* msg, void* closure) {
    static_cast<Opener*>(closure)->answer(nc, msg);
    natsMsg_Destroy(msg);
}

// Reads the options and setup's files, connects twice, counts the existing rooms, then takes
// requests while this thread sweeps until a signal comes. Status 2 means a bad command line, 1 a
// missing setup or a failed connection or subscription, 0 an end by signal.
int serve(const std::vector<std::string>& args) {
    if (args.empty()) return usage();
    const std::string dir = args[0];
    std::string server, ca, tlsName;
    OpenerLimits limits;
    int64_t sweepSeconds = 3600;
    for (size_t i = 1; i < args.size(); i += 2) {
        if (i + 1 >= args.size()) return usage();
        const std::string& o = args[i];
        const std::string& v = args[i + 1];
        int64_t n = 0;
        if (o == "--server") {
            server = v;
        } else if (o == "--ca") {
            ca = v;
        } else if (o == "--tls-name") {
            tlsName = v;
        } else if (o == "--replicas" && wholeNumber(v, 1, 5, &n)) {
            limits.replicas = static_cast<int>(n);
        } else if (o == "--rooms-per-hour" && wholeNumber(v, 1, 1'000'000, &n)) {
            limits.roomsPerHour = static_cast<int>(n);
        } else if (o == "--rooms-per-address" && wholeNumber(v, 1, 1'000'000, &n)) {
            limits.roomsPerAddress = static_cast<int>(n);
        } else if (o == "--idle-days" && wholeNumber(v, 1, 36500, &n)) {
            // The bounds keep the product within 64 bits: 36500 days are about 3.15e18 ns, and the
            // 2^32 seconds allowed below about 4.29e18. Days and seconds set the same limit, so
            // the last one given counts.
            limits.idleNs = n * 24 * 3600 * 1'000'000'000;
        } else if (o == "--idle-seconds" && wholeNumber(v, 1, 1LL << 32, &n)) {
            limits.idleNs = n * 1'000'000'000;
        } else if (o == "--empty-hours" && wholeNumber(v, 1, 24 * 36500, &n)) {
            limits.emptyNs = n * 3600 * 1'000'000'000;
        } else if (o == "--empty-seconds" && wholeNumber(v, 1, 1LL << 32, &n)) {
            limits.emptyNs = n * 1'000'000'000;
        } else if (o == "--sweep-seconds" && wholeNumber(v, 1, 1LL << 32, &n)) {
            sweepSeconds = n;
        } else {
            std::cerr << "gambolix-rooms: " << shownText(o) << " " << shownText(v)
                      << ": not a setting of serve\n";
            return usage();
        }
    }
    if (server.empty()) return usage();
    std::string secret, settings;
    if (!readWhole(dir + "/secret", &secret) || !readWhole(dir + "/opener.conf", &settings)) {
        std::cerr << "gambolix-rooms: " << shownText(dir)
                  << " holds no server set up (gambolix-rooms setup " << shownText(dir) << ")\n";
        return 1;
    }
    {
        std::istringstream in(settings);
        std::string key, value;
        int64_t n = 0;
        // Pairs of words: unknown keys are passed over, and without a valid room-bytes the default
        // of OpenerLimits stays.
        while (in >> key >> value)
            if (key == "room-bytes" && wholeNumber(value, 1, 1LL << 50, &n)) limits.roomBytes = n;
    }
    std::vector<std::string> servers;
    std::istringstream list(server);
    // Empty entries are dropped, so "a,,b" gives two servers.
    for (std::string one; std::getline(list, one, ',');)
        if (!one.empty()) servers.push_back(one);

    std::signal(SIGINT, onSignal);
    std::signal(SIGTERM, onSignal);
    // A write to a connection the server has closed then fails with an error the library can
    // handle, instead of ending the process.
    std::signal(SIGPIPE, SIG_IGN);
    int status = 0;
    {
        // Two connections with separate credentials: admin carries the JetStream calls, service
        // receives the requests and sends the answers. The enclosing block destroys both before
        // nats_Close shuts the library down.
        Connection admin, service;
        std::string error;
        if (!connect(admin, servers, dir + "/opener-rooms.creds", ca, tlsName, kOpenerInbox,
                     &error) ||
            !connect(service, servers, dir + "/opener-service.creds", ca, tlsName, nullptr,
                     &error)) {
            std::cerr << "gambolix-rooms: " << error << '\n';
            return 1;
        }
        jsCtx* js = nullptr;
        jsOptions jo;
        jsOptions_Init(&jo);
        // Milliseconds a JetStream call waits for the server's answer before it fails.
        jo.Wait = 5000;
        natsConnection_JetStream(&js, admin.nc, &jo);
        Opener opener(limits, secret, js);
        // The server may not be up yet: wait for both connections.
        while (!stopping && (natsConnection_Status(admin.nc) != NATS_CONN_STATUS_CONNECTED ||
                             natsConnection_Status(service.nc) != NATS_CONN_STATUS_CONNECTED))
            std::this_thread::sleep_for(std::chrono::milliseconds(50));
        // Done before the first subscription: a room made by a request in the meantime would enter
        // the tally twice, once when made and once when listed.
        opener.countRooms();
        // Several openers of one server share the requests, and each answers several at once:
        // every subscription of the queue is delivered on a thread of its own.
        constexpr int kAtOnce = 8;
        std::vector<natsSubscription*> subs;
        for (int i = 0; i < kAtOnce && status == 0; ++i) {
            natsSubscription* sub = nullptr;
            if (natsConnection_QueueSubscribe(&sub, service.nc, roomOpenSubject("*").c_str(),
                                              "openers", onRequest, &opener) != NATS_OK) {
                std::cerr << "gambolix-rooms: cannot take requests: " << natsError(NATS_ERR)
                          << '\n';
                // Ends the loop and skips the serving below; the subscriptions already made are
                // still released.
                status = 1;
            } else {
                subs.push_back(sub);
            }
        }
        if (status == 0) {
            // Waits until the server has processed the subscriptions, so the line printed next is
            // true when it appears.
            natsConnection_Flush(service.nc);
            std::cout << "gambolix-rooms: opening rooms on " << shownText(server) << std::endl;
            // Zero makes the first sweep run at once; later ones are timed from the start of the
            // sweep before.
            int64_t nextSweep = 0;
            while (!stopping) {
                const int64_t now = steadyNs();
                if (now >= nextSweep) {
                    opener.sweep();
                    nextSweep = now + sweepSeconds * 1'000'000'000;
                }
                // Short steps rather than one long sleep, so that a signal is noticed soon even
                // when sweeps are an hour apart.
                std::this_thread::sleep_for(std::chrono::milliseconds(100));
            }
        }
        for (natsSubscription* sub : subs) {
            natsSubscription_Unsubscribe(sub);
            natsSubscription_Destroy(sub);
        }
        jsCtx_Destroy(js);
    }
    nats_Close();
    return status;
}

}  // namespace
}  // namespace gx

int main(int argc, char** argv) {
    std::vector<std::string> args(argv + 1, argv + argc);
    // Without a command there is no args[0] to read.
    if (args.empty()) return gx::usage();
    const std::string command = args[0];
    // What remains starts with the folder, which setup and serve expect as their first argument.
    args.erase(args.begin());
    if (command == "setup") return gx::setup(args);
    if (command == "serve") return gx::serve(args);
    if (command == "--help") {
        std::cout << gx::kUsage;
        return 0;
    }
    return gx::usage();
}
