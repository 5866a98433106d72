// The interrupt gateway: the two machine-code thunks of the original, kept as their hex tables
// and decoded at start-up. They cannot run here, so a call hands the interrupt number and the
// four register words to a service that answers in their place.
#pragma once

#include <array>
#include <cstdint>
#include <string>

#include "machine/mouse_driver.h"

namespace gx {

class Gateway {
  public:
    explicit Gateway(InterruptService& service) : service_(service) {}

    // Decodes the mouse thunk's table into mouseCode (57 bytes).
    void buildMouseCode();
    // Decodes the general thunk's table into bytes 0..52 of gatewayCode.
    void buildGateway();
    // Calls interrupt intNo (its low 8 bits go to byte 26 of gatewayCode) and returns AX.
    // Before buildGateway it stops the program with "Mouse error, program stopped".
    int16_t callInterrupt(int intNo, int16_t& ax, int16_t& bx, int16_t& cx, int16_t& dx);
    // Calls the mouse driver through the mouse thunk; it makes no test of being built.
    void mouseCall(int16_t& ax, int16_t& bx, int16_t& cx, int16_t& dx);
    // Power-on: neither thunk decoded.
    void reset() { s_ = {}; }

    const std::string& mouseCode() const { return s_.mouseCode; }
    const std::array<uint8_t, 100>& gatewayCode() const { return s_.gatewayCode; }

    // The decoded thunks; the service they call stays.
    struct State {
        std::string mouseCode;
        std::array<uint8_t, 100> gatewayCode{};
    };
    State save() const { return s_; }
    void restore(const State& s) { s_ = s; }

  private:
    InterruptService& service_;
    State s_;
};

}  // namespace gx
