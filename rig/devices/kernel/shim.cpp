/*
 * Ties the fill state of a set of FIFOs to three interrupt lines. Bytes enter and leave each FIFO
 * either through its data port, on the firmware's side, or through Push and Pull, on the
 * peripheral's side. The pairs write their events and refused port accesses into the flags of the
 * owning shim, then call Update, which works out the lines afresh. Data status is computed from
 * the present levels, while events and unavailable bits stay latched until a register write clears
 * them.
 */
#include "rig/devices/kernel/shim.h"

#include <algorithm>

#include "rig/board/failure.h"

namespace rig {
namespace {

using namespace kernel::wire::shim;

constexpr Direction kReceive = Direction::kReceive;
constexpr Direction kTransmit = Direction::kTransmit;

}  // namespace

Shim::Shim(Board& board, const std::string& name, uint64_t base, uint64_t size, uint32_t block)
    : Storage(size), board_(board), name_(name), block_(Block(block)) {
  board.bus().AddDevice(name, base, size, *this);
}

Shim::FifoPair& Shim::AddFifos(uint32_t index, uint64_t base) {
  // Map nodes do not move, so the reference handed to the bus and the caller stays valid as
  // further indices are added. An index already present yields its existing pair.
  FifoPair& pair = fifos_.try_emplace(index, *this, index).first->second;
  board_.bus().AddDevice(Format("%s FIFO %u", name_.c_str(), index), base, fifo::kWindowSize, pair);
  return pair;
}

uint32_t Shim::DataStatus(Direction direction) const {
  uint32_t wanting = 0;
  for (const auto& [index, pair] : fifos_)
    wanting |= base::Bit{index}.of(pair.WantsService(direction));
  // A FIFO that wants service but is not enabled here shows neither in the status register nor on
  // the line.
  return wanting & flags_[Side(direction)].data_enabled;
}

uint32_t Shim::EventStatus(Direction direction) const {
  return flags_[Side(direction)].events & flags_[Side(direction)].events_enabled;
}

void Shim::Update() {
  data_interrupt_.Set(DataStatus(kReceive) | DataStatus(kTransmit));
  event_interrupt_.Set(EventStatus(kReceive) | EventStatus(kTransmit));
  error_interrupt_.Set(flags_[Side(kReceive)].unavailable | flags_[Side(kTransmit)].unavailable);
}

uint64_t Shim::Read(uint64_t offset, unsigned size) {
  for (const Direction direction : {kReceive, kTransmit}) {
    const auto is = [&](RegisterPair pair) { return offset == block_ + pair.of(direction); };
    if (is(kDataStatus)) return DataStatus(direction);
    if (is(kEventStatus)) return EventStatus(direction);
    if (is(kUnavailableStatus)) return flags_[Side(direction)].unavailable;
  }
  return Peek(offset, size);
}

void Shim::Write(uint64_t offset, unsigned size, uint64_t value) {
  for (const Direction direction : {kReceive, kTransmit}) {
    const auto is = [&](RegisterPair pair) { return offset == block_ + pair.of(direction); };
    Flags& flags = flags_[Side(direction)];
    if (is(kDataDisable)) flags.data_enabled &= ~value;
    if (is(kDataEnable)) flags.data_enabled |= value;
    if (is(kUnavailableClear)) flags.unavailable &= ~value;
    if (is(kEventDisable)) flags.events_enabled &= ~value;
    // Enabling an event first forgets its latched bit, so one that happened before does not
    // interrupt at once.
    if (is(kEventEnable)) {
      flags.events &= ~value;
      flags.events_enabled |= value;
    }
  }
  Poke(offset, size, value);
  Update();
}

Shim::FifoPair::FifoPair(Shim& shim, uint32_t index)
    : Storage(fifo::kWindowSize), shim_(shim), bit_{index} {}

uint32_t Shim::FifoPair::Register(Direction direction, uint32_t offset) const {
  return Peek32(fifo::kRegisters.of(direction) + offset);
}

bool Shim::FifoPair::IsEnabled(Direction direction) const {
  return Register(direction, fifo::kEnable) != 0;
}

size_t Shim::FifoPair::Capacity(Direction direction) const {
  // The register field counts words: 16 gives 64 bytes.
  return fifo::kSizeWords.in(Register(direction, fifo::kMemory)) * sizeof(uint32_t);
}

// Level is what the firmware can move now: bytes to read on receive, free room on transmit. With
// 24 of 64 bytes held, that is 24 and 40.
size_t Shim::FifoPair::Level(Direction direction) const {
  return direction == kReceive ? BytesHeld(direction) : Capacity(direction) - BytesHeld(direction);
}

bool Shim::FifoPair::WantsService(Direction direction) const {
  // A watermark of 0 counts as 1, or a FIFO with nothing to move would ask for service.
  return IsEnabled(direction) && Register(direction, fifo::kArm) != 0 &&
         Level(direction) >= std::max(Register(direction, fifo::kWatermark), 1u);
}

void Shim::FifoPair::Push(std::span<const uint8_t> bytes) {
  if (!IsEnabled(kReceive)) return;
  // With 60 of 64 bytes held and 10 delivered, 4 are kept and the event bit is set for the other
  // 6.
  const size_t taken = std::min(bytes.size(), Capacity(kReceive) - BytesHeld(kReceive));
  std::deque<uint8_t>& held = contents_[Side(kReceive)];
  held.insert(held.end(), bytes.begin(), bytes.begin() + taken);
  shim_.flags_[Side(kReceive)].events |= bit_.of(taken < bytes.size());
  shim_.Update();
}

std::vector<uint8_t> Shim::FifoPair::Pull(size_t count) {
  std::deque<uint8_t>& held = contents_[Side(kTransmit)];
  const auto end = held.begin() + std::min(count, held.size());
  // The copy comes before the erase, which invalidates both iterators.
  const std::vector<uint8_t> bytes(held.begin(), end);
  held.erase(held.begin(), end);
  shim_.flags_[Side(kTransmit)].events |= bit_.of(bytes.size() < count);
  shim_.Update();
  return bytes;
}

// An enabled FIFO must have the level for the whole access, which is at most 4 bytes. A disabled
// one latches its unavailable bit and the access has no effect; the callers run Update afterwards
// to show it.
bool Shim::FifoPair::CheckPortAccess(Direction direction, unsigned size) {
  if (IsEnabled(direction)) {
    if (size > sizeof(uint32_t) || size > Level(direction)) {
      Fail("%u-byte access to a shim FIFO whose level is %zu", size, Level(direction));
    }
    return true;
  }
  shim_.flags_[Side(direction)].unavailable |= bit_.mask();
  return false;
}

uint64_t Shim::FifoPair::Read(uint64_t offset, unsigned size) {
  for (const Direction direction : {kReceive, kTransmit}) {
    if (offset == fifo::kRegisters.of(direction) + fifo::kLevel) return Level(direction);
  }
  if (offset != fifo::kDataPort.receive) return Peek(offset, size);
  uint64_t value = 0;
  if (CheckPortAccess(kReceive, size)) {
    std::deque<uint8_t>& held = contents_[Side(kReceive)];
    // The oldest byte lands lowest: 0x11 then 0x22 reads as 0x2211.
    for (unsigned i = 0; i < size; ++i) value |= uint64_t{held[i]} << 8 * i;
    held.erase(held.begin(), held.begin() + size);
  }
  shim_.Update();
  return value;
}

void Shim::FifoPair::Write(uint64_t offset, unsigned size, uint64_t value) {
  if (offset != fifo::kDataPort.transmit) {
    Poke(offset, size, value);
  } else if (CheckPortAccess(kTransmit, size)) {
    for (unsigned i = 0; i < size; ++i) contents_[Side(kTransmit)].push_back(value >> 8 * i);
  }
  // This runs after the Poke, so a write that turns a FIFO off already counts here and empties it.
  for (const Direction direction : {kReceive, kTransmit}) {
    if (!IsEnabled(direction)) contents_[Side(direction)].clear();
  }
  shim_.Update();
}

}  // namespace rig
