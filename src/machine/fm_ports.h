// The FM chip's two I/O ports: 0x388 selects a register on write and gives the status on read,
// 0x389 takes the value. Every port access costs a fixed time on a virtual bus clock; each
// register write is queued with the bus time at which it was made, for the sound output to
// apply at that time in its sample stream.
//
// Threads: the program writes and reads the ports and the host moves the bus clock (both on the
// program's thread); the sound output takes the queued writes on its own thread. One mutex,
// held only for a few instructions, guards the clock and the queue.
#pragma once

#include <cstddef>
#include <cstdint>
#include <functional>
#include <mutex>
#include <vector>

namespace gx {

// One register write, stamped with the bus time at which the value reached port 0x389.
struct FmWrite {
    uint64_t timeNs = 0;
    uint8_t reg = 0;
    uint8_t value = 0;
};

class FmPorts {
  public:
    static constexpr uint16_t kAddressPort = 0x388;
    static constexpr uint16_t kDataPort = 0x389;
    // What an idle OPL2 with its timers stopped answers on 0x388: no timer flags, and bits 1
    // and 2, which the YM3812 always reads as set.
    static constexpr uint8_t kIdleStatus = 0x06;
    // Any other port, and a read of 0x389, finds nothing on the bus.
    static constexpr uint8_t kOpenBus = 0xFF;

    // The cost of one port access on the bus clock. The program paces the chip only by its
    // status reads: a register write is 1 out, 6 in, 1 out and 35 in, 43 accesses, so a note
    // (11 writes) takes 473 accesses and the refusal sweep (22 notes, 10,406 accesses) takes
    // 0.40 s at 38 us an access: short, and slow enough to hear each of its 21 steps rise.
    static constexpr uint64_t kAccessNs = 38'000;

    // At most this many writes wait for the sound output: four refusal sweeps' worth (968) and
    // a little more. While the queue is full the bus clock stands still, so the writes made
    // meanwhile all fall on one instant, and a write to a register already queued at that
    // instant only replaces its value: a burst of refusals plays its first sweeps in full, the
    // rest collapse into the chip state they end in (silence), and the queue never holds more
    // than kQueueCapacity plus one entry for each of the 256 registers. Nothing blocks. Only a
    // sound output that stops taking writes altogether while the host's time runs on past the
    // queue (so that the clock moves again) can fill that reserve too; writes are then dropped.
    static constexpr size_t kQueueCapacity = 1024;
    static constexpr size_t kRingSize = kQueueCapacity + 256;

    // When the queue is empty, nextWriteNs() answers this.
    static constexpr uint64_t kNever = UINT64_MAX;

    // ---- the program's side ----
    void out(uint16_t port, uint8_t value);
    uint8_t in(uint16_t port);

    // The bus clock, in nanoseconds. The host moves it forward to its own time at each poll
    // (it never goes back), so that writes made after an idle spell start at that time, while
    // writes made during a sweep that is still queued follow it.
    uint64_t busTimeNs() const;
    void advanceTo(uint64_t ns);

    // Power-on, as far as the sound output can tell: the writes still queued are dropped, the
    // latch cleared, and a key-off for each of the chip's nine channels is queued at the bus
    // time, so that a note cut short stops sounding. The bus clock keeps its time: it never
    // goes back, since the sound output's stream does not.
    void reset();
    // While silent, accesses cost no bus time and register writes go nowhere: a replay of a
    // session runs the program again without a sound and without moving the clock that
    // stamps the writes made afterwards.
    void setSilent(bool silent);

    // Called on the program's thread for every register write, with its stamp (for tests and
    // tracing; an observer must not use the ports).
    void setWriteObserver(std::function<void(const FmWrite&)> observer);

    // ---- the sound output's side ----
    // Takes the oldest queued write if it is stamped at or before untilNs.
    bool takeDue(uint64_t untilNs, FmWrite& write);
    // The stamp of the oldest queued write, or kNever.
    uint64_t nextWriteNs() const;
    size_t queued() const;

  private:
    void tick();  // one access; the mutex is held

    mutable std::mutex mutex_;
    uint64_t busNs_ = 0;
    uint8_t latch_ = 0;  // the register selected by the last write to 0x388
    bool silent_ = false;
    // The queue, a ring reserved once so that neither side allocates: count_ writes from head_.
    std::vector<FmWrite> ring_ = std::vector<FmWrite>(kRingSize);
    size_t head_ = 0;
    size_t count_ = 0;
    std::function<void(const FmWrite&)> observer_;
};

}  // namespace gx
