// gambolix-room-bench: rooms on a server, each with two participants in this process: A sends a
// poll's input every --interval-ms, B follows the room's stream and opens each message through
// the room's lockstep, as a participant does before its program is given it. Prints the time
// from A's send to B's message opened (the program then takes it at its next poll: at once
// headless, within a frame in a window): the median, the 99th percentile and the largest, and
// the part of it until the server stored the message; and the CPU, over the measured spell, of
// this process (its loops and the client's threads, four a link) and of --server-pids.
//
// The rooms are opened a few dozen at a time and the spell begins once every room is followed.
// Then the bench sleeps until a room's next message is due or a link has one: a few loop threads
// share the rooms, each with a queue of the times its rooms send next.
//
// With --kill PID --kill-after S it kills PID (kill -9: a server of a cluster) S seconds into
// the spell, and says apart the messages sent before it, those sent in the --settle seconds
// after it, and those sent later. --slow FILE lists every message over 20 ms.
//
// With --peer it is one participant of one room whose other participant is elsewhere (the page,
// in scripts/net-figures.sh), and says what happened when, for the other's times to be set
// beside: see runPeer.
//   gambolix-room-bench --servers nats://127.0.0.1:4222[,...] [--rooms 1] [--interval-ms 2000]
//                       [--seconds 30] [--setup-seconds 600] [--server-pids PID,...]
//                       [--kill PID --kill-after S [--settle 5]] [--slow FILE]
//   gambolix-room-bench --peer --servers URLS [--interval-ms 500] [--seconds 30]
//                       [--server-pids PID,...]
#include <nats/nats.h>
#include <signal.h>
#include <sys/resource.h>
#include <unistd.h>

#include <algorithm>
#include <atomic>
#include <chrono>
#include <condition_variable>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <ctime>
#include <iostream>
#include <map>
#include <memory>
#include <mutex>
#include <queue>
#include <random>
#include <string>
#include <thread>
#include <vector>

#include "host/net/lockstep.h"
#include "host/net/nats_keys.h"
#include "host/net/room_code.h"
#include "host/net/room_link.h"
#include "host/net/room_seal.h"
#include "host/net/room_server.h"

namespace {

using Clock = std::chrono::steady_clock;

int64_t nowNs() {
    return std::chrono::duration_cast<std::chrono::nanoseconds>(Clock::now().time_since_epoch())
        .count();
}

int64_t wallNs() {
    timespec t{};
    clock_gettime(CLOCK_REALTIME, &t);
    return static_cast<int64_t>(t.tv_sec) * 1'000'000'000 + t.tv_nsec;
}

// The CPU this process has used, user and system, all its threads.
int64_t cpuNs() {
    rusage u{};
    getrusage(RUSAGE_SELF, &u);
    const auto ns = [](const timeval& t) {
        return static_cast<int64_t>(t.tv_sec) * 1'000'000'000 + t.tv_usec * 1000;
    };
    return ns(u.ru_utime) + ns(u.ru_stime);
}

// The CPU clock ticks (user and system) process `pid` has used; 0 when it has gone.
int64_t cpuTicks(int pid) {
    FILE* f = std::fopen(("/proc/" + std::to_string(pid) + "/stat").c_str(), "r");
    if (!f) return 0;
    char line[1024] = {};
    const size_t n = std::fread(line, 1, sizeof line - 1, f);
    std::fclose(f);
    line[n] = 0;
    // After the name in parentheses: the state, then fields 4 to 13, then utime and stime.
    const char* at = std::strrchr(line, ')');
    if (!at) return 0;
    long long v[14] = {};
    char state = 0;
    if (std::sscanf(at + 1, " %c %lld %lld %lld %lld %lld %lld %lld %lld %lld %lld %lld %lld",
                    &state, &v[0], &v[1], &v[2], &v[3], &v[4], &v[5], &v[6], &v[7], &v[8], &v[9],
                    &v[10], &v[11]) != 13)
        return 0;
    return v[10] + v[11];
}

struct Settings {
    std::vector<std::string> servers;
    int rooms = 1, intervalMs = 2000, seconds = 30;
    int killPid = 0;
    double killAfter = 0, settle = 5;
    double setupSeconds = 600;
    std::vector<int> serverPids;
    std::string slowFile;
    bool peer = false;
};

// One message's way, for the messages measured.
struct Measured {
    int64_t sentNs;   // steady clock
    double ms;        // A's send to B's message opened
    double storedMs;  // A's send to the server's storing it (its clock, the same machine's)
    int room;
};

struct Sent {
    int64_t steady, wall;
};

struct Room {
    std::unique_ptr<gx::RoomLink> a, b;
    std::unique_ptr<gx::Sealer> seal;
    std::unique_ptr<gx::Opener> opener;
    gx::Lockstep lockstep;
    std::map<uint32_t, Sent> sent;
    int64_t nextNs = 0;
    int x = 0;
    bool late = false;
};

// A loop thread and the rooms it serves: woken by its links, or at its next room's send.
struct Loop {
    std::mutex mutex;
    std::condition_variable cv;
    std::vector<int> woken;  // rooms whose links have something, each once
    std::vector<int> rooms;
    std::vector<Measured> measured;
    long sent = 0, lost = 0, late = 0;
};

struct Bench {
    Settings s;
    std::vector<std::unique_ptr<Loop>> loops;
    std::unique_ptr<std::atomic<bool>[]> flagged;
    int64_t startNs = 0, endNs = 0;
    // Last, so that the links, which wake the loops until they close, go first.
    std::vector<Room> rooms;

    Loop& loopOf(int room) { return *loops[static_cast<size_t>(room) % loops.size()]; }

    void wake(int room) {
        Loop& l = loopOf(room);
        if (flagged[room].exchange(true)) return;
        {
            std::lock_guard lock(l.mutex);
            l.woken.push_back(room);
        }
        l.cv.notify_one();
    }

    void send(Room& r, int64_t now, Loop& l) {
        r.x = (r.x + 2) % 640;
        gx::ScriptCommand move;
        move.kind = gx::ScriptCommand::Kind::Move;
        move.x = r.x;
        move.y = 100;
        const std::string plain = gx::roomPollText(gx::TimeOfDay{12, 0, 0, 0}, {move});
        auto sealed = r.seal->seal(plain);
        r.sent[r.seal->counter()] = {now, wallNs()};
        if (now >= startNs) ++l.sent;
        std::string id = gx::messageId(sealed);
        r.a->send(std::move(sealed), std::move(id));
    }

    void take(int i, Loop& l) {
        Room& r = rooms[static_cast<size_t>(i)];
        gx::StreamMessage m;
        while (r.a->next(&m)) {
        }
        while (r.b->next(&m)) {
            const int64_t got = nowNs();
            gx::OpenedMessage o;
            o.timeNs = m.timeNs;
            o.why = r.opener->open(m.data.data(), m.data.size(), &o.plain, &o.sender, &o.counter);
            if (!r.lockstep.next(o).ok) continue;
            const auto sent = r.sent.find(o.counter);
            if (sent == r.sent.end()) continue;
            if (sent->second.steady >= startNs)
                l.measured.push_back({sent->second.steady, (got - sent->second.steady) / 1e6,
                                      (m.timeNs - sent->second.wall) / 1e6, i});
            r.sent.erase(sent);
        }
    }

    // Sends each room's messages when due until the spell ends, then waits a while for the last
    // ones to come back.
    void run(Loop& l) {
        using Due = std::pair<int64_t, int>;
        std::priority_queue<Due, std::vector<Due>, std::greater<>> due;
        for (int i : l.rooms) due.push({rooms[static_cast<size_t>(i)].nextNs, i});
        const int64_t giveUpNs = endNs + 15'000'000'000LL;
        std::vector<int> woken;
        for (;;) {
            {
                std::unique_lock lock(l.mutex);
                const int64_t until = due.empty() ? giveUpNs : std::min(due.top().first, giveUpNs);
                l.cv.wait_until(lock, Clock::time_point(std::chrono::nanoseconds(until)),
                                [&] { return !l.woken.empty(); });
                woken.swap(l.woken);
            }
            for (int i : woken) {
                flagged[i] = false;
                take(i, l);
            }
            woken.clear();
            const int64_t now = nowNs();
            while (!due.empty() && due.top().first <= now) {
                const int i = due.top().second;
                due.pop();
                Room& r = rooms[static_cast<size_t>(i)];
                if (now >= endNs) continue;
                if (!(r.a->ready() && r.b->ready())) {
                    // Not followed yet: looked at again shortly, and counted late once.
                    if (now > startNs && !r.late) r.late = true, ++l.late;
                    due.push({now + 20'000'000, i});
                    continue;
                }
                send(r, now, l);
                r.nextNs += static_cast<int64_t>(s.intervalMs) * 1'000'000;
                due.push({std::max(r.nextNs, now), i});
            }
            if (now >= endNs) {
                bool waiting = false;
                for (int i : l.rooms) waiting |= !rooms[static_cast<size_t>(i)].sent.empty();
                if (!waiting || now >= giveUpNs) break;
            }
        }
        for (int i : l.rooms) {
            for (const auto& [counter, sent] : rooms[static_cast<size_t>(i)].sent)
                if (sent.steady >= startNs) ++l.lost;
        }
    }
};

// The network's round trip to the first server: the median of 20 PING/PONG exchanges, connected
// as a room's user as every participant is.
double roundTripMs(const std::string& server) {
    struct User {
        gx::NKey key;
    } user{gx::NKey(gx::KeyKind::User, gx::roomKeys(gx::newRoomCode()).user)};
    natsOptions* opts = nullptr;
    natsOptions_Create(&opts);
    natsOptions_SetURL(opts, server.c_str());
    natsOptions_SetUserCredentialsCallbacks(
        opts,
        [](char** token, char**, void* closure) {
            const auto* u = static_cast<User*>(closure);
            *token = ::strdup(gx::roomUserToken(u->key, std::time(nullptr)).c_str());
            return *token ? NATS_OK : NATS_NO_MEMORY;
        },
        &user,
        [](char**, unsigned char** signature, int* length, const char* nonce, void* closure) {
            const gx::Signature sig = static_cast<User*>(closure)->key.sign(nonce);
            *signature = static_cast<unsigned char*>(std::malloc(sig.size()));
            if (!*signature) return NATS_NO_MEMORY;
            std::memcpy(*signature, sig.data(), sig.size());
            *length = static_cast<int>(sig.size());
            return NATS_OK;
        },
        &user);
    natsConnection* nc = nullptr;
    const natsStatus s = natsConnection_Connect(&nc, opts);
    natsOptions_Destroy(opts);
    if (s != NATS_OK) return -1;
    std::vector<double> times;
    for (int i = 0; i < 21; ++i) {
        const int64_t t = nowNs();
        natsConnection_FlushTimeout(nc, 5000);
        if (i > 0) times.push_back((nowNs() - t) / 1e6);
    }
    natsConnection_Destroy(nc);
    std::sort(times.begin(), times.end());
    return times[times.size() / 2];
}

struct Summary {
    size_t count = 0;
    double median = 0, p99 = 0, max = 0;
};

Summary summary(std::vector<double> ms) {
    Summary s;
    if (ms.empty()) return s;
    std::sort(ms.begin(), ms.end());
    const auto at = [&](double q) {
        return ms[std::min(ms.size() - 1, static_cast<size_t>(q * ms.size()))];
    };
    s.count = ms.size();
    s.median = at(0.5);
    s.p99 = at(0.99);
    s.max = ms.back();
    return s;
}

int64_t serversTicks(const std::vector<int>& pids) {
    int64_t ticks = 0;
    for (int pid : pids) ticks += cpuTicks(pid);
    return ticks;
}

// One participant of a room, the other elsewhere: it makes the room's code and prints "room
// CODE", follows the room and prints "ready SENDER" (its sender id, 16 hex digits) once
// followed, and waits for a line on its standard input (the other has joined). Then two spells
// of --seconds, a second apart, which it prints first as "spells A0 A1 B0 B1": in the first it
// sends a move every --interval-ms, in the second it only listens while the other gives its
// input. After the second, and 5 s for the last messages, it prints each of its sends ("sent
// COUNTER NS"), each of the other's messages opened ("opened SENDER COUNTER NS X Y", where its
// last move put the pointer, "- -" for none), and a last line of the round trip and of the CPU
// over both spells, its own and --server-pids'. Times are the wall clock's, ns since 1970: the
// other participant's, on this machine, are set beside them.
int runPeer(const Settings& s) {
    const double rtt = roundTripMs(s.servers[0]);
    const std::string code = gx::newRoomCode();
    const gx::RoomKeys k = gx::roomKeys(code);
    std::printf("room %s\n", code.c_str());
    std::fflush(stdout);
    gx::Sealer seal(k.key, k.subject, gx::SenderKey::generate());
    gx::Opener opener(k.key, k.subject);
    gx::Lockstep lockstep;
    gx::RoomLink link(gx::roomLinkSettings(s.servers, k));
    const int64_t giveUp = nowNs() + static_cast<int64_t>(s.setupSeconds * 1e9);
    while (!link.ready() && nowNs() < giveUp) link.wait(20'000'000);
    if (!link.ready()) {
        std::printf("the room was not followed in %.0f s\n", s.setupSeconds);
        std::fflush(stdout);
        std::_Exit(1);
    }
    std::printf("ready %016llx\n", static_cast<unsigned long long>(seal.senderId()));
    std::fflush(stdout);
    std::string go;
    if (!std::getline(std::cin, go)) std::_Exit(1);

    const int64_t second = 1'000'000'000, interval = int64_t{s.intervalMs} * 1'000'000;
    const int64_t spell = int64_t{s.seconds} * second;
    // The spells on the steady clock, and the wall clock's reading of the same moments.
    const int64_t a0 = nowNs() + second, a1 = a0 + spell, b0 = a1 + second, b1 = b0 + spell;
    const int64_t wallOffset = wallNs() - nowNs();
    std::printf("spells %lld %lld %lld %lld\n", static_cast<long long>(a0 + wallOffset),
                static_cast<long long>(a1 + wallOffset), static_cast<long long>(b0 + wallOffset),
                static_cast<long long>(b1 + wallOffset));
    std::fflush(stdout);
    struct Sent {
        uint32_t counter;
        int64_t wall;
    };
    struct Got {
        uint64_t sender;
        uint32_t counter;
        int64_t wall;
        int x, y;
    };
    std::vector<Sent> sent;
    std::vector<Got> got;
    size_t back = 0;
    int x = 0;
    int64_t due = a0, cpu0 = 0, servers0 = 0, cpu1 = 0, servers1 = 0;
    const int64_t end = b1 + 5 * second;
    for (;;) {
        const int64_t now = nowNs();
        if (cpu0 == 0 && now >= a0) cpu0 = cpuNs(), servers0 = serversTicks(s.serverPids);
        if (cpu1 == 0 && now >= b1) cpu1 = cpuNs(), servers1 = serversTicks(s.serverPids);
        if (now >= end) break;
        if (due < a1 && now >= due) {
            x = (x + 2) % 640;
            gx::ScriptCommand move;
            move.kind = gx::ScriptCommand::Kind::Move;
            move.x = x;
            move.y = 100;
            const int64_t wall = wallNs();
            auto sealed = seal.seal(gx::roomPollText(gx::TimeOfDay{12, 0, 0, 0}, {move}));
            sent.push_back({seal.counter(), wall});
            std::string id = gx::messageId(sealed);
            link.send(std::move(sealed), std::move(id));
            due += interval;
        }
        const int64_t until =
            std::min({due < a1 ? due : end, cpu0 == 0 ? a0 : end, cpu1 == 0 ? b1 : end, end});
        link.wait(std::max<int64_t>(until - nowNs(), 0));
        gx::StreamMessage m;
        while (link.next(&m)) {
            gx::OpenedMessage o;
            o.timeNs = m.timeNs;
            o.why = opener.open(m.data.data(), m.data.size(), &o.plain, &o.sender, &o.counter);
            const gx::Applied a = lockstep.next(o);
            if (!a.ok) continue;
            const int64_t wall = wallNs();
            if (a.sender == seal.senderId()) {
                ++back;
                continue;
            }
            Got g{a.sender, o.counter, wall, -1, -1};
            for (const gx::ScriptCommand& c : a.commands)
                if (c.kind == gx::ScriptCommand::Kind::Move) g.x = c.x, g.y = c.y;
            got.push_back(g);
        }
    }
    for (const Sent& e : sent)
        std::printf("sent %u %lld\n", e.counter, static_cast<long long>(e.wall));
    for (const Got& g : got) {
        std::printf("opened %016llx %u %lld ", static_cast<unsigned long long>(g.sender), g.counter,
                    static_cast<long long>(g.wall));
        if (g.x < 0)
            std::printf("- -\n");
        else
            std::printf("%d %d\n", g.x, g.y);
    }
    const double spells = static_cast<double>(b1 - a0);
    std::printf("peer sent %zu unanswered %zu rtt_ms %.2f bench_cpu %.1f servers_cpu %.1f\n",
                sent.size(), sent.size() - std::min(back, sent.size()), rtt,
                100.0 * static_cast<double>(cpu1 - cpu0) / spells,
                100.0 * static_cast<double>(servers1 - servers0) /
                    static_cast<double>(sysconf(_SC_CLK_TCK)) / (spells / 1e9));
    std::fflush(stdout);
    std::_Exit(0);
}

}  // namespace

int main(int argc, char** argv) {
    Bench bench;
    Settings& s = bench.s;
    std::string servers;
    bool bad = false;
    for (int i = 1; i < argc && !bad; ++i) {
        const std::string arg = argv[i];
        if (arg == "--peer") {
            s.peer = true;
            continue;
        }
        if (i + 1 >= argc) {
            bad = true;
            break;
        }
        const char* v = argv[++i];
        if (arg == "--servers")
            servers = v;
        else if (arg == "--rooms")
            s.rooms = std::atoi(v);
        else if (arg == "--interval-ms")
            s.intervalMs = std::atoi(v);
        else if (arg == "--seconds")
            s.seconds = std::atoi(v);
        else if (arg == "--kill")
            s.killPid = std::atoi(v);
        else if (arg == "--kill-after")
            s.killAfter = std::atof(v);
        else if (arg == "--settle")
            s.settle = std::atof(v);
        else if (arg == "--slow")
            s.slowFile = v;
        else if (arg == "--setup-seconds")
            s.setupSeconds = std::atof(v);
        else if (arg == "--server-pids")
            for (const std::string& p : gx::serverList(v))
                s.serverPids.push_back(std::atoi(p.c_str()));
        else
            bad = true;
    }
    s.servers = gx::serverList(servers);
    if (bad || s.servers.empty() || s.rooms < 1 || s.intervalMs < 1 || s.seconds < 1 ||
        s.setupSeconds <= 0 || (s.killPid != 0 && (s.killAfter <= 0 || s.killAfter >= s.seconds))) {
        std::fprintf(stderr,
                     "usage: gambolix-room-bench --servers URLS [--rooms N] [--interval-ms MS] "
                     "[--seconds S] [--setup-seconds S] [--server-pids PID,...] "
                     "[--kill PID --kill-after S [--settle S]] [--slow FILE]\n"
                     "       gambolix-room-bench --peer --servers URLS [--interval-ms MS] "
                     "[--seconds S] [--server-pids PID,...]\n");
        return 2;
    }
    if (s.peer) return runPeer(s);
    const double rtt = roundTripMs(s.servers[0]);
    const size_t loops = static_cast<size_t>(std::min(s.rooms, 4));
    for (size_t i = 0; i < loops; ++i) bench.loops.push_back(std::make_unique<Loop>());
    bench.flagged = std::make_unique<std::atomic<bool>[]>(static_cast<size_t>(s.rooms));
    bench.rooms.resize(static_cast<size_t>(s.rooms));
    // The rooms are opened a few dozen at a time (as many at once would only wait on the
    // server's opener), and the spell begins once all are followed, or after --setup-seconds.
    const int64_t setUpNs = nowNs();
    const int64_t setUpUntil = setUpNs + static_cast<int64_t>(s.setupSeconds * 1e9);
    const auto ready = [&](int i) {
        const Room& r = bench.rooms[static_cast<size_t>(i)];
        return r.a->ready() && r.b->ready();
    };
    int opened = 0, readyRooms = 0;
    std::vector<int> pending;
    while (readyRooms < s.rooms && nowNs() < setUpUntil) {
        while (opened < s.rooms && pending.size() < 64) {
            Room& r = bench.rooms[static_cast<size_t>(opened)];
            const gx::RoomKeys k = gx::roomKeys(gx::newRoomCode());
            r.seal = std::make_unique<gx::Sealer>(k.key, k.subject, gx::SenderKey::generate());
            r.opener = std::make_unique<gx::Opener>(k.key, k.subject);
            bench.loopOf(opened).rooms.push_back(opened);
            const int i = opened;
            r.a = std::make_unique<gx::RoomLink>(
                gx::roomLinkSettings(s.servers, k, [&bench, i] { bench.wake(i); }));
            r.b = std::make_unique<gx::RoomLink>(
                gx::roomLinkSettings(s.servers, k, [&bench, i] { bench.wake(i); }));
            pending.push_back(opened++);
        }
        std::this_thread::sleep_for(std::chrono::milliseconds(20));
        const size_t before = pending.size();
        pending.erase(std::remove_if(pending.begin(), pending.end(), ready), pending.end());
        readyRooms += static_cast<int>(before - pending.size());
    }
    for (int i = opened; i < s.rooms; ++i) bench.loopOf(i).rooms.push_back(i);
    const double setUpSeconds = (nowNs() - setUpNs) / 1e9;
    if (opened < s.rooms) {
        std::printf("rooms %d: only %d opened and %d followed in %.0f s\n", s.rooms, opened,
                    readyRooms, setUpSeconds);
        std::fflush(stdout);
        std::_Exit(1);
    }
    bench.startNs = nowNs() + 2'000'000'000LL;
    bench.endNs = bench.startNs + s.seconds * 1'000'000'000LL;
    std::mt19937 random(1);
    // Each room starts at its own moment within the first interval.
    for (Room& r : bench.rooms)
        r.nextNs = bench.startNs +
                   static_cast<int64_t>(random() % static_cast<unsigned>(s.intervalMs)) * 1'000'000;
    std::vector<std::thread> threads;
    for (auto& l : bench.loops) threads.emplace_back([&bench, &l] { bench.run(*l); });

    // The spell: this process's CPU over it and the servers', and the kill within it.
    std::this_thread::sleep_until(Clock::time_point(std::chrono::nanoseconds(bench.startNs)));
    const int64_t cpu0 = cpuNs();
    std::vector<int64_t> serverTicks0, serverTicks1;
    for (int pid : s.serverPids) serverTicks0.push_back(cpuTicks(pid));
    serverTicks1 = serverTicks0;
    int64_t killNs = 0;
    if (s.killPid != 0) {
        killNs = bench.startNs + static_cast<int64_t>(s.killAfter * 1e9);
        std::this_thread::sleep_until(Clock::time_point(std::chrono::nanoseconds(killNs)));
        // What the server used until it died.
        for (size_t i = 0; i < s.serverPids.size(); ++i)
            if (s.serverPids[i] == s.killPid) serverTicks1[i] = cpuTicks(s.killPid);
        if (::kill(s.killPid, SIGKILL) != 0) std::perror("gambolix-room-bench: kill");
    }
    std::this_thread::sleep_until(Clock::time_point(std::chrono::nanoseconds(bench.endNs)));
    const double spellNs = static_cast<double>(bench.endNs - bench.startNs);
    const double cpuPercent = 100.0 * static_cast<double>(cpuNs() - cpu0) / spellNs;
    int64_t serverTicks = 0;
    for (size_t i = 0; i < s.serverPids.size(); ++i) {
        if (s.serverPids[i] != s.killPid) serverTicks1[i] = cpuTicks(s.serverPids[i]);
        serverTicks += serverTicks1[i] - serverTicks0[i];
    }
    const double serversPercent = 100.0 * static_cast<double>(serverTicks) /
                                  static_cast<double>(sysconf(_SC_CLK_TCK)) / (spellNs / 1e9);
    for (std::thread& t : threads) t.join();

    std::vector<Measured> all;
    long sent = 0, lost = 0, late = 0;
    for (const auto& l : bench.loops) {
        all.insert(all.end(), l->measured.begin(), l->measured.end());
        sent += l->sent;
        lost += l->lost;
        late += l->late;
    }
    if (all.empty()) {
        std::printf("rooms %d: no message came back (%ld late, %ld sent)\n", s.rooms, late, sent);
        return 1;
    }
    std::vector<double> ms, stored;
    for (const Measured& m : all) ms.push_back(m.ms), stored.push_back(m.storedMs);
    const Summary total = summary(ms), store = summary(stored);
    std::printf(
        "rooms %d interval_ms %d messages %zu sent %ld unanswered %ld late_rooms %ld median_ms "
        "%.2f "
        "p99_ms %.2f max_ms %.2f stored_median_ms %.2f stored_p99_ms %.2f rtt_ms %.2f "
        "setup_s %.1f bench_cpu %.1f servers_cpu %.1f\n",
        s.rooms, s.intervalMs, total.count, sent, lost, late, total.median, total.p99, total.max,
        store.median, store.p99, rtt, setUpSeconds, cpuPercent, serversPercent);
    if (killNs != 0) {
        // Before the kill, in the settling after it, and after that.
        const int64_t settledNs = killNs + static_cast<int64_t>(s.settle * 1e9);
        std::vector<double> before, during, after;
        size_t overGoal = 0;
        for (const Measured& m : all) {
            (m.sentNs < killNs ? before : m.sentNs < settledNs ? during : after).push_back(m.ms);
            if (m.sentNs >= killNs && m.sentNs < settledNs && m.ms > 20) ++overGoal;
        }
        const Summary b = summary(before), d = summary(during), a = summary(after);
        std::printf(
            "kill_after_s %.1f settle_s %.1f before %zu %.2f %.2f %.2f during %zu %.2f %.2f %.2f "
            "over_20ms %zu after %zu %.2f %.2f %.2f\n",
            s.killAfter, s.settle, b.count, b.median, b.p99, b.max, d.count, d.median, d.p99, d.max,
            overGoal, a.count, a.median, a.p99, a.max);
    }
    if (!s.slowFile.empty()) {
        // Every message over the goal of 20 ms: when it was sent (s into the spell), its room,
        // its time to being stored and its time to B.
        if (FILE* f = std::fopen(s.slowFile.c_str(), "w")) {
            std::sort(all.begin(), all.end(),
                      [](const Measured& x, const Measured& y) { return x.sentNs < y.sentNs; });
            for (const Measured& m : all)
                if (m.ms > 20)
                    std::fprintf(f, "%.3f %d %.2f %.2f\n", (m.sentNs - bench.startNs) / 1e9, m.room,
                                 m.storedMs, m.ms);
            std::fclose(f);
        }
    }
    // Out without closing the links one by one: a link that never reached its server waits in
    // the client's connect for ever, and 2,000 closings are seconds of nothing measured.
    std::fflush(stdout);
    std::_Exit(0);
}
