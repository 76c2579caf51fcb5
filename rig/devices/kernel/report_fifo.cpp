/*
 * Models a two-way byte queue between firmware and a debug reader, together with the unit that
 * turns its activity into an interrupt. Firmware writes fill outbound_, which Take drains; Send
 * fills inbound_, which firmware reads drain. Take and Send report to the FifoUnit, which latches
 * status bits and recomputes its interrupt line from status and enables.
 */
#include "rig/devices/kernel/report_fifo.h"

#include <algorithm>

#include "rig/board/failure.h"

namespace rig {
namespace {

namespace unit = kernel::wire::fifo_unit;
namespace fifo = kernel::wire::report_fifo;

constexpr uint32_t kBanks = 3;
constexpr uint32_t kSources = 4;

}  // namespace

// The bank number is turned into the offset of that bank's registers at once, so bank_ is added
// directly to register offsets from here on.
FifoUnit::FifoUnit(Board& board, const std::string& name, uint64_t base, uint32_t bank)
    : Storage(unit::kWindowSize), bank_(unit::Bank(bank)) {
  board.bus().AddDevice(name, base, unit::kWindowSize, *this);
  Poke32(unit::kCapabilities, unit::kBankCount.of(kBanks) | unit::kSourceCount.of(kSources));
}

void FifoUnit::Signal(uint32_t source, unit::Direction direction) {
  Latch(unit::kStatus, unit::BitOf(source, direction));
}

void FifoUnit::SignalEvent(uint32_t source) { Latch(unit::kEventStatus, unit::EventOf(source)); }

void FifoUnit::Latch(uint32_t status, base::Bit bit) {
  // The bit is latched even while its enable is off, so enabling it later raises the interrupt
  // straight away.
  Poke32(bank_ + status, bit.with(Peek32(bank_ + status), true));
  Update();
}

void FifoUnit::Update() {
  const auto read = [this](uint32_t offset) { return Peek32(bank_ + offset); };
  interrupt_.Set((read(unit::kStatus) & read(unit::kEnables)) != 0 ||
                 (read(unit::kEventStatus) & read(unit::kEventEnables)) != 0);
}

void FifoUnit::Write(uint64_t offset, unsigned size, uint64_t value) {
  const bool clears = offset == bank_ + unit::kStatus || offset == bank_ + unit::kEventStatus;
  // Status registers clear where a one is written: 0b0110 written with 0b0010 leaves 0b0100. Other
  // registers take the value as it is.
  Poke(offset, size, clears ? Peek32(offset) & ~value : value);
  Update();
}

ReportFifo::ReportFifo(Board& board, const std::string& name, uint64_t base, FifoUnit& unit,
                       uint32_t source)
    : Storage(fifo::kWindowSize), unit_(unit), source_(source) {
  board.bus().AddDevice(name, base, fifo::kWindowSize, *this);
}

std::vector<uint8_t> ReportFifo::Take(size_t count) {
  const auto end = outbound_.begin() + std::min(count, outbound_.size());
  const std::vector<uint8_t> bytes(outbound_.begin(), end);
  outbound_.erase(outbound_.begin(), end);
  // Space is signalled only if bytes were really removed, so polling an empty queue causes no
  // interrupt.
  if (!bytes.empty()) unit_.Signal(source_, unit::Direction::kSpace);
  return bytes;
}

void ReportFifo::Send(std::span<const uint8_t> bytes) {
  // With 250 bytes waiting, 6 more fit and a seventh fails the run.
  if (inbound_.size() + bytes.size() > kInboundCapacity) Fail("the report FIFO has run over");
  inbound_.insert(inbound_.end(), bytes.begin(), bytes.end());
  unit_.Signal(source_, unit::Direction::kData);
  // The threshold is compared only here, after the new bytes are counted; lowering it later does
  // not raise the event by itself.
  if (fifo::kEventInterrupt.in(Peek32(fifo::kControl)) &&
      inbound_.size() >= Peek32(fifo::kThreshold)) {
    unit_.SignalEvent(source_);
  }
}

uint64_t ReportFifo::Read(uint64_t offset, unsigned size) {
  if (offset == fifo::kFreeSpace) return kOutboundCapacity - outbound_.size();
  if (offset == fifo::kAvailable) return inbound_.size();
  // The port's offset, not the access size, says how many bytes to take. The oldest byte lands
  // lowest: 0x11, 0x22, 0x33 read through the three-byte port give 0x332211.
  for (uint32_t bytes = 1; bytes <= fifo::kMostBytesAnAccess; ++bytes) {
    if (offset != fifo::ReadPort(bytes)) continue;
    if (inbound_.size() < bytes) Fail("read of the empty report FIFO");
    uint32_t word = 0;
    for (uint32_t i = 0; i < bytes; ++i) word |= uint32_t{inbound_[i]} << 8 * i;
    inbound_.erase(inbound_.begin(), inbound_.begin() + bytes);
    return word;
  }
  return Peek(offset, size);
}

void ReportFifo::Write(uint64_t offset, unsigned size, uint64_t value) {
  // Any value written here, even zero, empties both directions, and no signal is sent to the unit.
  if (offset == fifo::kFlush) {
    outbound_.clear();
    inbound_.clear();
  }
  for (uint32_t bytes = 1; bytes <= fifo::kMostBytesAnAccess; ++bytes) {
    if (offset != fifo::WritePort(bytes)) continue;
    if (outbound_.size() + bytes > kOutboundCapacity) Fail("write to the full report FIFO");
    // The lowest byte goes first, and push_back into a byte queue drops the higher bits.
    for (uint32_t i = 0; i < bytes; ++i) outbound_.push_back(value >> 8 * i);
  }
  Poke(offset, size, value);
}

}  // namespace rig
