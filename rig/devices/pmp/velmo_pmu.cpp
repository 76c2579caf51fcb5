/*
 * Runs two ADC ports whose timers follow the control registers and a shared master enable.
 * Register writes are stored first and then acted on: Schedule reads the stored values back to
 * decide whether a port runs and how fast. Each timer tick runs Round, which adds to the sums that
 * ReadRegister later hands out byte by byte. Battery readings are simply placed in the register
 * storage.
 */
#include "rig/devices/pmp/velmo_pmu.h"

#include <cmath>

namespace rig {
namespace {

constexpr uint8_t kEnd = 255;
constexpr uint8_t kFirstRate = 0x83;
constexpr Duration kPortIntervals[2][8] = {
    {1ms, 1ms, 2ms, 4ms, 8ms, 16ms, 32ms, 64ms},
    {128ms, 128ms, 256ms, 512ms, 1024ms, 2048ms, 4096ms, 8192ms},
};
constexpr uint16_t kSecondStart = 3;  ///< From a port's control base.
constexpr uint16_t kInterruptMask = 0x7E48;

}  // namespace

VelmoPmu::VelmoPmu(Board& board, SpmiMaster& master, std::array<uint32_t, 2> lines)
    : master_(master),
      lines_(lines),
      ports_{{{0x7E07, 0x8000, 0x81BC, 0x81FC, kInterruptMask},
              {0x7E0B, 0x8080, 0x833C, 0x837C, kInterruptMask + 1}}},
      timers_{{{board, [this] { Round(0); }}, {board, [this] { Round(1); }}}} {
  // Masked until the driver unmasks them.
  SpmiRegisterChip::WriteRegister(kInterruptMask, 1);
  SpmiRegisterChip::WriteRegister(kInterruptMask + 1, 1);
}

void VelmoPmu::PutBattery(uint32_t offset, double value) {
  // Values are stored as 16.16 fixed point, low byte first: 3.5 becomes 0x00038000 and is written
  // as 00, 80, 03, 00.
  const auto fixed = static_cast<uint32_t>(std::llround(value * 65536.0));
  for (uint32_t i = 0; i < 4; ++i)
    SpmiRegisterChip::WriteRegister(kBatteryBlock + offset + i, (fixed >> (8 * i)) & 0xFF);
}

void VelmoPmu::SetBattery(double milliwatts, double millivolts, double amperes) {
  PutBattery(0x10, amperes);
  PutBattery(0x0C, millivolts);
  for (uint32_t offset : {0x2C, 0x30, 0x34, 0x38}) PutBattery(offset, milliwatts);
}

bool VelmoPmu::port_running(uint32_t port) {
  const uint8_t rate = SpmiRegisterChip::ReadRegister(ports_[port].control);
  // A port runs only while bits 2 and 3 of its control register hold 1 and bit 0 of the master
  // enable is set.
  return ((rate >> 2) & 3) == 1 && (SpmiRegisterChip::ReadRegister(kMasterEnable) & 1) != 0;
}

Duration VelmoPmu::interval(uint32_t port) {
  const uint8_t rate = SpmiRegisterChip::ReadRegister(ports_[port].control) & 0xF3;
  // The run field is masked out before the rate is decoded: control 0xA7 becomes 0xA3, and (0xA3 -
  // 0x83) / 0x10 = 2, so port 0 converts every 2 ms. Rates below 0x83 use level 0.
  const uint32_t level = rate >= kFirstRate ? std::min<uint32_t>((rate - kFirstRate) / 0x10, 7) : 0;
  return kPortIntervals[port][level];
}

void VelmoPmu::Schedule(uint32_t port) {
  if (!port_running(port)) {
    timers_[port].Stop();
  } else if (!timers_[port].running()) {
    timers_[port].StartPeriodic(interval(port));
  }
}

void VelmoPmu::Round(uint32_t port) {
  Port& each = ports_[port];
  for (uint32_t n = 0; n < each.sums.size(); ++n) {
    // The base class's read fetches the stored list entry directly, past the computed registers of
    // the override.
    const uint8_t channel = SpmiRegisterChip::ReadRegister(each.list + n);
    if (channel == kEnd) break;
    const auto found = codes_.find(channel);
    each.sums[n] += found != codes_.end() ? found->second : 0;
  }
  // round_count is what the driver reads, and it restarts with the sums; total_rounds is left
  // alone by that restart.
  ++each.round_count;
  ++each.total_rounds;
  if ((SpmiRegisterChip::ReadRegister(each.mask) & 1) == 0) {
    ++each.events;
    master_.RaiseInterrupt(lines_[port]);
  }
}

uint8_t VelmoPmu::ReadRegister(uint16_t address) {
  for (const Port& each : ports_) {
    if (address >= each.results && address < each.results + 4 * each.sums.size()) {
      const uint32_t offset = address - each.results;
      return (each.sums[offset / 4] >> (8 * (offset % 4))) & 0xFF;
    }
    if (address >= each.rounds && address < each.rounds + 4)
      return (each.round_count >> (8 * (address - each.rounds))) & 0xFF;
  }
  return SpmiRegisterChip::ReadRegister(address);
}

void VelmoPmu::WriteRegister(uint16_t address, uint8_t value) {
  SpmiRegisterChip::WriteRegister(address, value);
  for (uint32_t port = 0; port < 2; ++port) {
    Port& each = ports_[port];
    // Writing 1 to the second start register, 0x7E0A for port 0 and 0x7E0E for port 1, begins a
    // new accumulation without touching the timer.
    if (address == each.control + kSecondStart && value == 1) {
      each.sums.fill(0);
      each.round_count = 0;
    }
    // Stopping first makes Schedule start the timer afresh, since it would otherwise keep a
    // running timer at its old interval.
    if (address == each.control) timers_[port].Stop();
    if (address == each.control || address == kMasterEnable) Schedule(port);
  }
}

}  // namespace rig
