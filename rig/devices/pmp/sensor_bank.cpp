/*
 * Holds samples as ready-made register words keyed by their offset in the window, so that a read
 * is a plain lookup. Set and Clear both find the word through OffsetOf, which rejects banks and
 * channels that the board does not have.
 */
#include "rig/devices/pmp/sensor_bank.h"

#include "k4417pmp/wire/sensor_bank.h"
#include "rig/board/failure.h"

namespace rig {
namespace {

namespace sb = k4417pmp::wire::sensor_bank;

constexpr int32_t kLowest = -(1 << 14);
constexpr int32_t kHighest = (1 << 14) - 1;

}  // namespace

SensorBank::SensorBank(Board& board, const std::string& name, uint64_t base) {
  board.bus().AddDevice(name, base, sb::kSpan, *this);
}

uint64_t SensorBank::OffsetOf(uint32_t bank, uint32_t channel) {
  // Bank 0 is refused, and an offset of 0 in the table marks a bank that is absent.
  if (bank == 0 || bank >= sb::kBankOffsets.size() || sb::kBankOffsets[bank] == 0)
    Fail("sensor bank: the board has no bank %u", bank);
  const uint64_t offset = sb::ChannelOffset(bank, channel);
  // The whole 4-byte register has to fit in the window, not just its first byte.
  if (offset + sizeof(uint32_t) > sb::kSpan)
    Fail("sensor bank: channel %u of bank %u lies outside the window", channel, bank);
  return offset;
}

void SensorBank::Set(uint32_t bank, uint32_t channel, int32_t value) {
  if (value < kLowest || value > kHighest) Fail("sensor bank: %d does not fit a sample", value);
  samples_[OffsetOf(bank, channel)] = static_cast<uint32_t>(
      sb::sample::kValid.mask() | sb::sample::kValue.of(static_cast<uint32_t>(value)));
}

void SensorBank::Clear(uint32_t bank, uint32_t channel) { samples_.erase(OffsetOf(bank, channel)); }

uint64_t SensorBank::Read(uint64_t offset, unsigned size) {
  if (size != sizeof(uint32_t))
    Fail("sensor bank: a %u-byte read at 0x%llx", size, static_cast<unsigned long long>(offset));
  const auto sample = samples_.find(offset);
  // The 0 for an unset or cleared channel has no valid bit, unlike a sample of value 0 that was
  // set.
  return sample == samples_.end() ? 0 : sample->second;
}

}  // namespace rig
