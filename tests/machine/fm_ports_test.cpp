// The FM ports: status, the address latch, the bus clock and the bounded queue of timed writes.
#include "machine/fm_ports.h"

#include <gtest/gtest.h>

#include <thread>
#include <vector>

namespace gx {
namespace {

constexpr uint64_t kCost = 38'000;  // a port access on the bus clock, in ns

// A register write as the program makes it: address, 6 status reads, value, 35 status reads.
void writeRegister(FmPorts& fm, uint8_t reg, uint8_t value) {
    fm.out(FmPorts::kAddressPort, reg);
    for (int i = 0; i < 6; ++i) fm.in(FmPorts::kAddressPort);
    fm.out(FmPorts::kDataPort, value);
    for (int i = 0; i < 35; ++i) fm.in(FmPorts::kAddressPort);
}

std::vector<FmWrite> takeAll(FmPorts& fm) {
    std::vector<FmWrite> all;
    FmWrite w;
    while (fm.takeDue(FmPorts::kNever, w)) all.push_back(w);
    return all;
}

TEST(FmPortsTest, StatusPortReadsAsAnIdleChip) {
    FmPorts fm;
    EXPECT_EQ(fm.in(0x388), 0x06);
    fm.out(0x388, 0x04);
    fm.out(0x389, 0x80);  // a timer reset: the emulated chip has no timers to flag
    EXPECT_EQ(fm.in(0x388), 0x06);
    EXPECT_EQ(fm.in(0x389), 0xFF);
    EXPECT_EQ(fm.in(0x201), 0xFF);
}

TEST(FmPortsTest, DataWritesGoToTheLatchedRegisterStampedWithTheBusTime) {
    FmPorts fm;
    fm.out(0x388, 0xA0);
    fm.in(0x388);
    fm.out(0x389, 0x41);
    fm.out(0x389, 0x42);  // the latch holds until the next address write
    fm.out(0x300, 0x00);  // another port: costs time, writes nothing
    fm.out(0x388, 0xB0);
    fm.out(0x389, 0x20);
    const auto writes = takeAll(fm);
    ASSERT_EQ(writes.size(), 3u);
    EXPECT_EQ(writes[0].reg, 0xA0);
    EXPECT_EQ(writes[0].value, 0x41);
    EXPECT_EQ(writes[0].timeNs, 3 * kCost);
    EXPECT_EQ(writes[1].reg, 0xA0);
    EXPECT_EQ(writes[1].value, 0x42);
    EXPECT_EQ(writes[1].timeNs, 4 * kCost);
    EXPECT_EQ(writes[2].reg, 0xB0);
    EXPECT_EQ(writes[2].timeNs, 7 * kCost);
    EXPECT_EQ(fm.busTimeNs(), 7 * kCost);
}

TEST(FmPortsTest, WritesAreTakenOnlyWhenDue) {
    FmPorts fm;
    writeRegister(fm, 0x20, 1);
    writeRegister(fm, 0x40, 2);
    FmWrite w;
    EXPECT_EQ(fm.nextWriteNs(), 8 * kCost);
    EXPECT_FALSE(fm.takeDue(8 * kCost - 1, w));
    ASSERT_TRUE(fm.takeDue(8 * kCost, w));
    EXPECT_EQ(w.reg, 0x20);
    EXPECT_FALSE(fm.takeDue(50 * kCost, w));
    ASSERT_TRUE(fm.takeDue(51 * kCost, w));
    EXPECT_EQ(w.reg, 0x40);
    EXPECT_EQ(fm.nextWriteNs(), FmPorts::kNever);
}

TEST(FmPortsTest, BusClockFollowsTheHostForwardButNeverBack) {
    FmPorts fm;
    fm.advanceTo(5'000'000'000);
    writeRegister(fm, 0xA0, 1);  // after an idle spell: starts at the host's time
    const uint64_t afterFirst = fm.busTimeNs();
    EXPECT_EQ(afterFirst, 5'000'000'000 + 43 * kCost);
    fm.advanceTo(5'000'000'100);  // the host is behind the bus: a later write queues after
    writeRegister(fm, 0xA0, 2);
    const auto writes = takeAll(fm);
    ASSERT_EQ(writes.size(), 2u);
    EXPECT_EQ(writes[0].timeNs, 5'000'000'000 + 8 * kCost);
    EXPECT_EQ(writes[1].timeNs, afterFirst + 8 * kCost);
}

TEST(FmPortsTest, BurstBeyondTheBoundCollapsesIntoItsFinalRegisterValues) {
    FmPorts fm;
    // Ten sweeps of eleven registers each, nobody taking: far more than the queue holds.
    const uint8_t regs[] = {0x20, 0x40, 0x60, 0x80, 0xA0, 0x23, 0x43, 0x63, 0x83, 0xB0, 0xE0};
    for (int sweep = 0; sweep < 10; ++sweep)
        for (int note = 0; note < 22; ++note)
            for (uint8_t reg : regs)
                writeRegister(
                    fm, reg,
                    reg == 0xA0 ? static_cast<uint8_t>(note == 21 ? 0 : 15 + 10 * note) : reg);
    EXPECT_LE(fm.queued(), 1024 + sizeof regs);  // the queue holds 1024 writes
    const uint64_t frozen = fm.busTimeNs();
    fm.in(0x388);
    EXPECT_EQ(fm.busTimeNs(), frozen);  // a full queue stops the clock: nothing waits on it

    auto writes = takeAll(fm);
    for (size_t i = 1; i < writes.size(); ++i) ASSERT_LE(writes[i - 1].timeNs, writes[i].timeNs);
    // The collapsed tail is the chip state the last sweep ends in: F-number 0, key on.
    uint8_t lastA0 = 0xFF, lastB0 = 0;
    for (const FmWrite& w : writes) {
        if (w.reg == 0xA0) lastA0 = w.value;
        if (w.reg == 0xB0) lastB0 = w.value;
    }
    EXPECT_EQ(lastA0, 0);
    EXPECT_EQ(lastB0, 0xB0);
    // Once taken, the clock runs and writes queue one by one again.
    writeRegister(fm, 0xA0, 99);
    writeRegister(fm, 0xA0, 100);
    writes = takeAll(fm);
    ASSERT_EQ(writes.size(), 2u);
    EXPECT_EQ(writes[1].timeNs - writes[0].timeNs, 43 * kCost);
}

TEST(FmPortsTest, WritesCrossToAnotherThreadInOrder) {
    // The consumer may fall behind and see a burst collapsed, but never a write out of order
    // or a register's last value lost.
    FmPorts fm;
    constexpr int kWrites = 5000;
    std::vector<FmWrite> taken;
    std::thread consumer([&] {
        FmWrite w;
        while (taken.empty() || taken.back().reg != 0x01) {
            if (fm.takeDue(FmPorts::kNever, w))
                taken.push_back(w);
            else
                std::this_thread::yield();
        }
    });
    uint8_t last[9] = {};
    for (int i = 0; i < kWrites; ++i) {
        last[i % 9] = static_cast<uint8_t>(i % 200);
        writeRegister(fm, static_cast<uint8_t>(0xA0 + i % 9), last[i % 9]);
    }
    writeRegister(fm, 0x01, 0xFF);
    consumer.join();
    EXPECT_EQ(fm.queued(), 0u);
    uint8_t seen[9] = {};
    for (size_t i = 0; i < taken.size(); ++i) {
        if (i > 0) {
            ASSERT_LE(taken[i - 1].timeNs, taken[i].timeNs) << i;
        }
        if (taken[i].reg >= 0xA0 && taken[i].reg < 0xA9) seen[taken[i].reg - 0xA0] = taken[i].value;
    }
    for (int r = 0; r < 9; ++r) EXPECT_EQ(seen[r], last[r]) << r;
}

}  // namespace
}  // namespace gx
