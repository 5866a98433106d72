// The refusal feedback: the message in the title line and a rising sweep on the FM chip.
#include "game/shell/game.h"

namespace gx {

namespace {
constexpr uint16_t kFmAddressPort = 0x388;  // register select on write, status on read
constexpr uint16_t kFmDataPort = 0x389;
// The chip's settling waits.
// As the original: they are status reads whose values are thrown away.
constexpr int kReadsAfterAddress = 6;
constexpr int kReadsAfterData = 35;
}  // namespace

void Game::writeFm(int16_t& reg, int16_t& value) {
    m.fm.out(kFmAddressPort, static_cast<uint8_t>(reg & 0xFF));
    for (int i = 0; i < kReadsAfterAddress; ++i) m.fm.in(kFmAddressPort);
    m.fm.out(kFmDataPort, static_cast<uint8_t>(value & 0xFF));
    for (int i = 0; i < kReadsAfterData; ++i) m.fm.in(kFmAddressPort);
}

void Game::fmNote() {
    // Channel 0: modulator at offset 0x00, carrier at 0x03.
    // As the original: key on is set at every note and never cleared; F-number 0 is what
    // silences the channel.
    struct RegisterValue {
        int16_t reg, value;
    };
    const RegisterValue note[] = {
        {0x20, 0x07},      // modulator: multiplier 7
        {0x40, 0x0F},      // modulator: attenuation 15
        {0x60, 0xF0},      // modulator: attack 15, decay 0
        {0x80, 0xF0},      // modulator: sustain level 15, release 0
        {0xA0, toneFreq},  // F-number bits 0..7
        {0x23, 0x0F},      // carrier: multiplier 15
        {0x43, 0x00},      // carrier: full level
        {0x63, 0xF0},      // carrier: attack 15, decay 0
        {0x83, 0xFF},      // carrier: sustain level 15, release 15
        {0xB0, 0x20},      // key on, block 0, F-number bits 8 and 9 zero
        {0xE0, 0x00},      // modulator: sine
    };
    for (RegisterValue rv : note) writeFm(rv.reg, rv.value);
}

void Game::refusalFeedback() {
    titleText = kRefusalMessage;
    messageTime = clockText(m.clock.now());
    messageAge = 0;
    drawTitleBar();
    for (int16_t toneStep = 15; toneStep <= 215; toneStep += 10) {
        toneFreq = toneStep;
        fmNote();
    }
    // As the original: the flag is cleared before the silencing note.
    moveRefused = 0;
    toneFreq = 0;
    fmNote();
}

}  // namespace gx
