/*
 * Runs each ADC port from a periodic timer that a write to the port's control register starts or
 * stops. Each tick calls Round, which adds the codes set by the scenario to the port's sums,
 * counts the round and raises the line unless it is masked. Reads compute results and round counts
 * from the Port and take the other registers from the base class's storage.
 */
#include "rig/devices/pmp/dialog_pmu.h"

namespace rig {
namespace {

constexpr uint16_t kList = 0xB, kResults = 0x3E, kRounds = 0x9E, kAcknowledge = 0xA1;
constexpr uint16_t kInterruptMask = 0x3220;
constexpr uint8_t kEnd = 255;
constexpr uint8_t kFirstRate = 0x07;
constexpr uint8_t kRateStep = 0x20;
constexpr uint8_t kReady = 0x08;
/// Level 0 of port 0 converts as fast as it can; here, every millisecond.
constexpr Duration kPortIntervals[2][8] = {
    {1ms, 1ms, 2ms, 4ms, 8ms, 16ms, 32ms, 64ms},
    {250ms, 500ms, 1000ms, 2000ms, 4000ms, 8000ms, 16000ms, 32000ms},
};

}  // namespace

DialogPmu::DialogPmu(Board& board, SpmiMaster& master, std::array<uint32_t, 2> lines,
                     uint32_t unlock)
    : master_(master),
      lines_(lines),
      unlock_(unlock),
      timers_{{{board, [this] { Round(0); }}, {board, [this] { Round(1); }}}} {}

// Sums belong to positions in the channel list, not to channel numbers. The walk ends at the first
// 255 or after 16 entries, and a channel without a code adds 0 but still takes up its position.
void DialogPmu::Round(uint32_t port) {
  Port& each = ports_[port];
  for (uint32_t n = 0; n < each.sums.size(); ++n) {
    const uint8_t channel = SpmiRegisterChip::ReadRegister(kBases[port] + kList + n);
    if (channel == kEnd) break;
    const auto found = codes_.find(channel);
    each.sums[n] += found != codes_.end() ? found->second : 0;
  }
  ++each.rounds;
  // A set bit masks the event: bit 2 for port 0, bit 3 for port 1. The round is counted either
  // way.
  if ((SpmiRegisterChip::ReadRegister(kInterruptMask) & (1u << (2 + port))) == 0)
    master_.RaiseInterrupt(lines_[port]);
}

uint8_t DialogPmu::ReadRegister(uint16_t address) {
  if (address == kUnlock) return test_mode_ ? kReady : 0;
  for (uint32_t port = 0; port < 2; ++port) {
    Port& each = ports_[port];
    const uint16_t base = kBases[port];
    if (address >= base + kResults && address < base + kResults + 4 * each.sums.size()) {
      const uint32_t offset = address - base - kResults;
      // Sums read out least significant byte first, so offset 5 is bits 8 to 15 of the second sum.
      return (each.sums[offset / 4] >> (8 * (offset % 4))) & 0xFF;
    }
    if (address >= base + kRounds && address < base + kRounds + 3)
      return (each.rounds >> (8 * (address - base - kRounds))) & 0xFF;
    if (address == base + kAcknowledge) {
      // Reading has a side effect here: the sums and the round count start again from 0, so
      // results must be read before the acknowledge register.
      each.sums.fill(0);
      each.rounds = 0;
      return 0;
    }
    // The status register: never busy, the conversions stop at once.
    if (address == base + 8) return 0;
  }
  return SpmiRegisterChip::ReadRegister(address);
}

void DialogPmu::WriteRegister(uint16_t address, uint8_t value) {
  SpmiRegisterChip::WriteRegister(address, value);
  if (address > kUnlock && address <= kUnlock + 4) {
    const uint32_t shift = 8 * (address - kUnlock - 1);
    unlock_written_ = (unlock_written_ & ~(0xFFu << shift)) | uint32_t{value} << shift;
    // The comparison happens only on the write of the fourth byte, so the other three must be in
    // place by then. An unlock value of 0 means that test mode never opens.
    if (address == kUnlock + 4 && unlock_ != 0 && unlock_written_ == unlock_) test_mode_ = true;
  }
  for (uint32_t port = 0; port < 2; ++port) {
    if (address != kBases[port]) continue;
    timers_[port].Stop();
    if (value >= kFirstRate) {
      // Code 0x47 gives (0x47 - 0x07) / 0x20 = 2, which is 2 ms on port 0 and 1 s on port 1. Codes
      // below 0x07 leave the port stopped.
      const uint32_t level = std::min<uint32_t>((value - kFirstRate) / kRateStep, 7);
      timers_[port].StartPeriodic(kPortIntervals[port][level]);
    }
  }
}

}  // namespace rig
