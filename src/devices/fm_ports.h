// The FM chip's two I/O ports: 0x388 selects a register on write and gives the status on read,
// 0x389 takes the value. Every port access costs a fixed time on a virtual bus clock; each
// register write is queued with the bus time at which it was made, for the sound output to
// apply at that time in its sample stream.
#pragma once

#include <cstdint>

namespace gx {

class FmPorts {
public:
    void out(uint16_t port, uint8_t value);
    uint8_t in(uint16_t port);

    // The bus clock, in nanoseconds. The host moves it forward to its own time at each poll
    // (it never goes back), so that writes made after an idle spell start at that time.
    uint64_t busTimeNs() const;
    void advanceTo(uint64_t ns);
};

}  // namespace gx
