// The FM ports: the address latch, the status a silent idle chip gives, and the queue of timed
// register writes between the program and the sound output.
#include "machine/fm_ports.h"

#include <algorithm>

namespace gx {

void FmPorts::tick() {
    // A full queue stops the clock (see kQueueCapacity).
    if (count_ < kQueueCapacity && !silent_) busNs_ += kAccessNs;
}

void FmPorts::out(uint16_t port, uint8_t value) {
    FmWrite write;
    {
        std::lock_guard lock(mutex_);
        tick();
        if (port == kAddressPort) {
            latch_ = value;
            return;
        }
        if (port != kDataPort || silent_) return;
        write = FmWrite{busNs_, latch_, value};
        bool taken = false;
        if (count_ >= kQueueCapacity) {
            // Merge with a write of the same instant to the same register; those stand at the end.
            for (size_t i = count_; i-- > 0;) {
                FmWrite& queued = ring_[(head_ + i) % kRingSize];
                if (queued.timeNs != write.timeNs) break;
                if (queued.reg == write.reg) {
                    queued.value = write.value;
                    taken = true;
                    break;
                }
            }
        }
        if (!taken && count_ < kRingSize) {
            ring_[(head_ + count_) % kRingSize] = write;
            ++count_;
        }
    }
    if (observer_) observer_(write);
}

uint8_t FmPorts::in(uint16_t port) {
    std::lock_guard lock(mutex_);
    tick();
    return port == kAddressPort ? kIdleStatus : kOpenBus;
}

uint64_t FmPorts::busTimeNs() const {
    std::lock_guard lock(mutex_);
    return busNs_;
}

void FmPorts::advanceTo(uint64_t ns) {
    std::lock_guard lock(mutex_);
    busNs_ = std::max(busNs_, ns);
}

void FmPorts::reset() {
    std::lock_guard lock(mutex_);
    head_ = 0;
    count_ = 0;
    latch_ = 0;
    // 0xB0..0xB8: key-on bit and the F-number's high bits, one register a channel.
    for (uint8_t channel = 0; channel < 9; ++channel)
        ring_[count_++] = FmWrite{busNs_, static_cast<uint8_t>(0xB0 + channel), 0};
}

void FmPorts::setSilent(bool silent) {
    std::lock_guard lock(mutex_);
    silent_ = silent;
}

void FmPorts::setWriteObserver(std::function<void(const FmWrite&)> observer) {
    observer_ = std::move(observer);
}

bool FmPorts::takeDue(uint64_t untilNs, FmWrite& write) {
    std::lock_guard lock(mutex_);
    if (count_ == 0 || ring_[head_].timeNs > untilNs) return false;
    write = ring_[head_];
    head_ = (head_ + 1) % kRingSize;
    --count_;
    return true;
}

uint64_t FmPorts::nextWriteNs() const {
    std::lock_guard lock(mutex_);
    return count_ == 0 ? kNever : ring_[head_].timeNs;
}

size_t FmPorts::queued() const {
    std::lock_guard lock(mutex_);
    return count_;
}

}  // namespace gx
