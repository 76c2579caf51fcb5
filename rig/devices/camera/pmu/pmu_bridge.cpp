/*
 * Queued command packets are played on a modelled I2C bus as timed events. Each register write
 * ends in TryStart, which takes a complete packet out of its FIFO and starts the timer. When the
 * timer ends, Finish plays the whole packet on the bus at once and looks for the next one. Results
 * reach the firmware through the register array, the read FIFOs and the callbacks that raise
 * lines. At most one packet is in flight, kept in current_ after its FIFO has let it go.
 */
#include "rig/devices/camera/pmu/pmu_bridge.h"

#include "q6isp/drivers/I2C/wire/pemberk_bridge.h"

namespace rig::camera {
namespace {

using namespace q6isp::wire::pemberk_bridge;
using namespace std::chrono_literals;

/// One SCL period at 1 MHz; a byte and its acknowledge take nine.
constexpr Duration kBit = 1us;

// An address and two data bytes are three bytes on the bus: 2 + 9 * 3 = 29 periods, or 29 us.
Duration PacketTime(size_t bytes_on_bus) { return kBit * (2 + 9 * bytes_on_bus); }

}  // namespace

PmuBridge::PmuBridge(Board& board, unsigned index, bool b0, RaiseLine raise, MarkNack nack)
    : board_(board),
      index_(index),
      b0_(b0),
      raise_(std::move(raise)),
      nack_(std::move(nack)),
      playing_(board, [this] { Finish(); }) {}

// Parses without consuming, so a packet still being written gives nullopt and waits for its
// remaining bytes.
std::optional<PmuBridge::Packet> PmuBridge::Head(Priority priority) const {
  const std::deque<uint8_t>& fifo = commands_[priority];
  if (fifo.size() < kPacketHeaderBytes) return std::nullopt;
  const uint8_t header = fifo[0];
  Packet packet{
      .id = uint8_t(b0_ ? kHeaderIdB0.in(header) : kHeaderId.in(header)),
      .completion = kHeaderCompletion.in(header),
      .address_byte = fifo[2],
      .bytes = {},
      .read_count = 0,
      .size = kPacketHeaderBytes,
  };
  // B0 holds the length less one, so a field of 3 means four bytes; the other encoding holds the
  // count itself.
  const size_t count = b0_ ? (fifo[1] & kLengthMaskB0) + 1u : fifo[1];
  // A read is complete with its header alone: the count tells how many bytes the bus returns, so
  // it adds nothing to the size in the FIFO.
  if ((packet.address_byte & kReadFlag) != 0) {
    packet.read_count = count;
    return packet;
  }
  if (fifo.size() < kPacketHeaderBytes + count) return std::nullopt;
  packet.bytes.assign(fifo.begin() + kPacketHeaderBytes, fifo.begin() + kPacketHeaderBytes + count);
  packet.size += count;
  return packet;
}

void PmuBridge::TryStart() {
  if (held_ || playing_.running() || registers_[kControl] != kControlEnable) return;
  // A halted FIFO, or one without a complete packet, is passed over, so LP can play while HP is
  // stuck.
  for (const Priority priority : {kHp, kLp}) {
    if (halted_[priority]) continue;
    std::optional<Packet> packet = Head(priority);
    if (!packet) continue;
    commands_[priority].erase(commands_[priority].begin(),
                              commands_[priority].begin() + packet->size);
    // The leading 1 is the address byte; either the payload or the read count is zero.
    const size_t on_bus = 1 + packet->bytes.size() + packet->read_count;
    current_.emplace(priority, std::move(*packet));
    registers_[kBusy] = 1;
    playing_.Start(PacketTime(on_bus));
    return;
  }
}

void PmuBridge::Finish() {
  registers_[kBusy] = 0;
  if (!current_) return;
  // The packet moves to a local and current_ is emptied first, because TryStart below may fill it
  // again. Play comes before TryStart so that a NACK halts its FIFO before the next packet is
  // chosen.
  const auto [priority, packet] = std::move(*current_);
  current_.reset();
  Play(priority, packet);
  TryStart();
}

void PmuBridge::Play(Priority priority, const Packet& packet) {
  registers_[kLastCommandInfo] =
      uint8_t(kLastCommandId.of(packet.id & kIdMask) | kLastCommandHp.of(priority == kHp));
  played_.push_back(packet.id);
  const bool read = (packet.address_byte & kReadFlag) != 0;
  bool acknowledged = bus_.Start(packet.address_byte);
  for (size_t index = 0; acknowledged && index < packet.bytes.size(); ++index) {
    acknowledged = bus_.Write(packet.bytes[index]);
  }
  // The remaining bytes are dropped. Returning here also means that a NACKed packet signals no
  // completion, even with its flag set.
  if (!acknowledged) {
    bus_.Stop();
    open_ = false;
    return Nack(priority, packet);
  }
  if (read) {
    for (size_t index = 0; index < packet.read_count; ++index)
      reads_[priority].push_back(bus_.Read());
  }
  // A sub-address write followed by its read keeps the bus for a repeated start.
  const std::optional<Packet> next = Head(priority);
  // Only the head of the same FIFO is looked at, and the read must already be queued when the
  // write plays.
  open_ = !read && next && next->address_byte == (packet.address_byte | kReadFlag);
  if (!open_) bus_.Stop();
  if (!packet.completion) return;
  flagged_.push_back(packet.id);
  registers_[priority == kLp ? kLpLastIntCommandId : kHpLastIntCommandId] = packet.id;
  // The id and the done flag are set before the line goes up, so whoever reacts to the line finds
  // them in place.
  registers_[priority == kLp ? kLpDone : kHpDone] = 1;
  raise_(priority == kLp ? LpDoneLine(index_) : HpDoneLine(index_));
}

void PmuBridge::Nack(Priority priority, const Packet& packet) {
  halted_[priority] = true;
  registers_[kNackInfo0] = uint8_t(kNackRecorded.mask());
  registers_[kNackInfo1] = uint8_t(packet.id | kNackHp.of(priority == kHp));
  nack_();
  raise_(kNackLine);
}

// A packet already in flight still finishes; holding only keeps the next one from starting.
// Releasing tries at once.
void PmuBridge::Hold(bool held) {
  held_ = held;
  TryStart();
}

void PmuBridge::RaiseError(uint8_t error0, uint8_t error1) {
  registers_[kEventError0] = error0;
  registers_[kEventError1] = error1;
  raise_(ErrorLine(index_));
}

void PmuBridge::RaiseNack(uint8_t info0, uint8_t info1) {
  registers_[kNackInfo0] = info0;
  registers_[kNackInfo1] = info1;
  nack_();
  raise_(kNackLine);
}

void PmuBridge::SetOverflowWarnings(const std::array<uint8_t, 4>& warnings) {
  for (unsigned index = 0; index < warnings.size(); ++index) {
    registers_[kOverflowWarning + index] = warnings[index];
  }
}

// The packet in flight still counts until Finish, although its bytes have left the FIFO. The total
// stops at 255, so 300 bytes read as 255.
uint8_t PmuBridge::Occupancy(Priority priority) const {
  size_t bytes = commands_[priority].size();
  if (current_ && current_->first == priority) bytes += current_->second.size;
  return static_cast<uint8_t>(std::min<size_t>(bytes, 255));
}

uint8_t PmuBridge::Read(uint8_t offset) {
  switch (offset) {
    case kLpCommandOccupancy:
      if (std::exchange(full_once_, false)) return kOccupancyRetryValue;
      return Occupancy(kLp);
    case kHpCommandOccupancy:
      return Occupancy(kHp);
    case kLpReadOccupancy:
      return static_cast<uint8_t>(reads_[kLp].size());
    case kHpReadOccupancy:
      return static_cast<uint8_t>(reads_[kHp].size());
    case kLpReadWindow:
    case kHpReadWindow: {
      std::deque<uint8_t>& fifo = reads_[offset == kLpReadWindow ? kLp : kHp];
      // Reading an empty window gives 0 and changes nothing.
      if (fifo.empty()) return 0;
      const uint8_t byte = fifo.front();
      fifo.pop_front();
      return byte;
    }
    default:
      return registers_[offset];
  }
}

void PmuBridge::Write(uint8_t offset, uint8_t value) {
  switch (offset) {
    case kLpCommandWindow:
    case kHpCommandWindow:
      commands_[offset == kLpCommandWindow ? kLp : kHp].push_back(value);
      break;
    case kManualFifoControl:
      registers_[offset] = value;
      ManualControl(value);
      break;
    default:
      registers_[offset] = value;
  }
  // Any write may be the one that lets a packet start: its last byte, the enable, or a flush or
  // skip that ends a halt.
  TryStart();
}

void PmuBridge::ManualControl(uint8_t value) {
  const bool flush = (value & 0x0F) == kFlush;
  const bool skip = (value & 0x0F) == kSkip;
  if (!flush && !skip) return;
  const std::pair<uint8_t, Priority> commands[] = {{kSelectLpCommand, kLp},
                                                   {kSelectHpCommand, kHp}};
  for (const auto& [select, priority] : commands) {
    if ((value & select) == 0) continue;
    if (flush) commands_[priority].clear();
    // The NACKed packet left its FIFO when it started, so a skip need only lift the halt and the
    // queued packets follow. A flush drops those as well.
    halted_[priority] = false;
  }
  if (!flush) return;
  if ((value & kSelectLpRead) != 0) reads_[kLp].clear();
  if ((value & kSelectHpRead) != 0) reads_[kHp].clear();
}

}  // namespace rig::camera
