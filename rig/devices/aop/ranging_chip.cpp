/*
 * Simulates a ranging chip behind an SPI link. Bytes gathered between Select and Deselect form one
 * transaction, which Exchange answers byte by byte and Deselect then acts on as a whole. Writes to
 * the boot control register walk through the segment downloads, and completing the third sets
 * running_, which packet traffic needs. Commands are checked, passed to the handler and answered
 * through Queue after a delay; events and sync stamps join the same outbox_. The interrupt line
 * follows both status changes and that queue.
 */
#include "rig/devices/aop/ranging_chip.h"

#include <cstring>

#include "base/wire.h"
#include "zizov/wire/zerith.h"

namespace rig {
namespace {

namespace wire = spu::wire::zerith;
namespace st = wire::status;
using namespace std::chrono_literals;

// The gap between a command, or the end of a sync pulse, and the packet that answers it.
constexpr Duration kAnswerDelay = 200us;
/// The sync pulse that the chip takes for one: shorter ones are noise.
constexpr Duration kShortestSync = 10ms;
// A header plus 32 data bytes, the length of the identity block, which is the longest register
// served here.
constexpr size_t kLongestRegisterAccess = sizeof(wire::AccessHeader) + 32;
constexpr uint16_t Bit(base::Bit bit) { return static_cast<uint16_t>(bit.mask()); }

}  // namespace

// The register starts at 0, so an empty span gives 0 and leading zero bytes do not change the
// result.
uint16_t RangingCrc(std::span<const std::byte> bytes) {
  uint16_t crc = 0;
  for (const std::byte byte : bytes) {
    crc ^= std::to_integer<uint8_t>(byte);
    // 0xA001 is the polynomial 0x8005 with its bits reversed, to match the right shift. The single
    // byte 0x01 ends as 0xC0C1.
    for (int bit = 0; bit < 8; ++bit) crc = (crc & 1) != 0 ? (crc >> 1) ^ 0xA001 : crc >> 1;
  }
  return crc;
}

RangingChip::RangingChip(Board& board) : board_(board) {}

// With no drift one second is 38,400,000 ticks; at 10 ppm it is about 384 more. The drift scales
// the whole time since zero, so changing it makes the clock jump at once. The fraction of a tick
// is dropped.
uint64_t RangingChip::ChipTime(Time time) const {
  const double micros = std::chrono::duration<double, std::micro>(time).count();
  return static_cast<uint64_t>(micros * 38.4 * (1 + drift_ppm_ * 1e-6));
}

void RangingChip::PowerUp() {
  powered_ = true;
  SetStatus(kPowerOnStatus);
}

// A download in progress is abandoned, since a leftover expected_bytes_ would take later transfers
// for segment data. Power, calibration, the downloaded segments and the counters survive.
void RangingChip::Reset() {
  running_ = false;
  expected_bytes_.reset();
  outbox_.clear();
  sequence_ = 0;
  SetStatus(kResetStatus);
}

/// A change is news: a fresh rising edge, and the line stays up until the status is read.
void RangingChip::SetStatus(uint16_t status) {
  status_ = status;
  // If an earlier status is still unread the line is already high, and without this drop the new
  // status would show no edge.
  interrupt_.Set(false);
  interrupt_.Set(true);
}

/// Once the news is read, up only while packets wait to be read.
void RangingChip::UpdateLine() { interrupt_.Set(running_ && !outbox_.empty()); }

// The SPI transaction.

void RangingChip::Select() { transaction_.clear(); }

uint8_t RangingChip::Exchange(uint8_t byte) {
  const size_t at = transaction_.size();
  transaction_.push_back(std::byte{byte});
  if (at < sizeof(wire::AccessHeader) || !powered_) return 0;
  // The register number comes low byte first: 0x34 then 0x12 is 0x1234.
  const auto reg = static_cast<uint16_t>(std::to_integer<uint8_t>(transaction_[1]) |
                                         std::to_integer<uint8_t>(transaction_[2]) << 8);
  const auto access = static_cast<Access>(std::to_integer<uint8_t>(transaction_[3]));
  const size_t offset = at - sizeof(wire::AccessHeader);
  if (access == Access::kRead && transaction_[0] == std::byte{0}) return RegisterByte(reg, offset);
  if (access == Access::kPacketRead && running_ && !outbox_.empty()) {
    // The packet is only looked at here and leaves the queue in Deselect. Reading past its end
    // gives zeros.
    const Packet& packet = outbox_.front();
    return offset < packet.size() ? std::to_integer<uint8_t>(packet[offset]) : 0;
  }
  return 0;
}

void RangingChip::Deselect() {
  // Without power or a full header there is nothing to decode, so the whole transfer counts as
  // strays.
  if (!powered_ || transaction_.size() < sizeof(wire::AccessHeader)) {
    strays_ += transaction_.size();
    return;
  }
  // Segment data has no header of its own, so this test must come before the bytes are decoded as
  // one. Short register accesses still pass, which lets the status be read between chunks.
  if (expected_bytes_ && !IsRegisterAccess()) return Sink(transaction_);
  const auto reg = static_cast<uint16_t>(std::to_integer<uint8_t>(transaction_[1]) |
                                         std::to_integer<uint8_t>(transaction_[2]) << 8);
  const std::span<const std::byte> data = std::span(transaction_).subspan(4);
  switch (static_cast<Access>(std::to_integer<uint8_t>(transaction_[3]))) {
    case Access::kWrite:
      return WriteRegister(reg, data);
    case Access::kPacketWrite:
      return TakeCommand(data);
    case Access::kPacketRead:
      // One read transaction uses up one packet, however few of its bytes were clocked out.
      if (running_ && !outbox_.empty()) outbox_.pop_front();
      return UpdateLine();
    case Access::kRead:
      // The line drops at the end of the status read, unless the chip runs and packets still wait.
      if (reg == wire::reg::kStatus) UpdateLine();
      return;
  }
  strays_ += transaction_.size();
}

/// While a segment streams in, only a short transfer with a register header is not segment data.
bool RangingChip::IsRegisterAccess() const {
  const auto access = std::to_integer<uint8_t>(transaction_[3]);
  return transaction_[0] == std::byte{0} && transaction_.size() <= kLongestRegisterAccess &&
         (access == wire::access::kRegisterRead || access == wire::access::kRegisterWrite);
}

// Registers.

uint8_t RangingChip::RegisterByte(uint16_t reg, size_t at) const {
  // Registers read low byte first: kVersions, 0x00030102, comes out as 02 01 03 00. The bounds
  // below keep the shift within the value.
  const auto byte_of = [at](uint64_t value) { return static_cast<uint8_t>(value >> (8 * at)); };
  switch (reg) {
    case wire::reg::kStatus:
      return at < 4 ? byte_of(status_) : 0;
    case wire::reg::kInformation:
      return at < 4 ? byte_of(kInformation) : 0;
    case wire::reg::kVersions:
      return at < 4 ? byte_of(kVersions) : 0;
    case wire::reg::kIdentityLow:
      return at < 4 ? byte_of(kIdentity & 0xFFFFFFFF) : 0;
    case wire::reg::kIdentityHigh:
      return at < 4 ? byte_of(kIdentity >> 32) : 0;
    case wire::reg::kIdentityBlock:
      return at < 32 ? static_cast<uint8_t>(0xA0 + at) : 0;
    case wire::reg::kCalibration:
      return at < calibration_.size() ? std::to_integer<uint8_t>(calibration_[at]) : 0;
    case wire::reg::kTestMode:
      return at < 4 ? byte_of(test_mode_) : 0;
    default:
      return 0;
  }
}

// A write shorter than four bytes leaves the rest of the word at 0, and a short calibration write
// changes just the leading bytes.
void RangingChip::WriteRegister(uint16_t reg, std::span<const std::byte> data) {
  uint32_t word = 0;
  std::memcpy(&word, data.data(), std::min(data.size(), sizeof(word)));
  switch (reg) {
    case wire::reg::kBootControl:
      return BootControl(word);
    case wire::reg::kCalibration:
      std::memcpy(calibration_.data(), data.data(), std::min(data.size(), calibration_.size()));
      return;
    case wire::reg::kTestMode:
      test_mode_ = word & 1;
      return;
    default:
      strays_ += data.size();
  }
}

/// The boot ROM's steps, by stage.
void RangingChip::BootControl(uint32_t value) {
  const uint32_t stage = wire::boot::kStage.in(value);
  const uint32_t words = wire::boot::kArgument.in(value);
  switch (stage) {
    case wire::boot::kFreshBoot:
      segments_.clear();
      return SetStatus(kPowerOnStatus);
    case wire::boot::kFirstSegment:
      segments_.clear();
      // The first segment clears those of an earlier download; the second and third append to it.
      return ExpectSegment(words, Bit(st::kDataReady));
    case wire::boot::kSecondSegment:
      return ExpectSegment(words, Bit(st::kDataReady));
    case wire::boot::kApplicationStart:
      // The loaded program runs: boot state 2, its code ready, and a fresh nonce.
      return SetStatus(2 | Bit(st::kAppCodeReady) | Bit(st::kNonceGenerated));
    case wire::boot::kThirdSegment:
      return ExpectSegment(words, Bit(st::kAppDataReady));
    default:
      ++bad_commands_;
  }
}

// The length is in 32-bit words, so 10 words expect 40 bytes. The stage is the number of segments
// since the last clear, not the boot stage that was written.
void RangingChip::ExpectSegment(uint32_t words, uint16_t ready_bit) {
  segments_.emplace_back();
  expected_bytes_ = size_t{words} * 4;
  segment_stage_ = static_cast<uint32_t>(segments_.size());
  SetStatus(static_cast<uint16_t>((status_ & ~Bit(st::kReceived)) | ready_bit));
  // No data will follow an empty segment to complete it, so it completes here.
  if (words == 0) SegmentComplete();
}

// A segment may arrive over several transfers. With 40 bytes expected and 32 held, a transfer of
// 16 gives 8 to the segment and 8 to the strays.
void RangingChip::Sink(std::span<const std::byte> bytes) {
  std::vector<std::byte>& segment = segments_.back();
  const size_t room = *expected_bytes_ - segment.size();
  const size_t taken = std::min(room, bytes.size());
  segment.insert(segment.end(), bytes.begin(), bytes.begin() + static_cast<ptrdiff_t>(taken));
  strays_ += bytes.size() - taken;
  if (segment.size() == *expected_bytes_) SegmentComplete();
}

void RangingChip::SegmentComplete() {
  expected_bytes_.reset();
  uint16_t status = status_ & ~(Bit(st::kDataReady) | Bit(st::kAppDataReady));
  switch (segment_stage_) {
    case 1:
      status |= Bit(st::kReceived);
      break;
    case 2:
      status |= Bit(st::kProgramOk) | Bit(st::kCodeReady);
      break;
    default:
      // The two low bits become 3, following the boot state 2 that application start reported.
      // From here on packets are accepted.
      status = static_cast<uint16_t>((status & ~3u) | 3 | Bit(st::kAppOk));
      running_ = true;
      break;
  }
  SetStatus(status);
}

// Packets.

void RangingChip::TakeCommand(std::span<const std::byte> packet) {
  const std::optional<wire::ZerithPacketHeader> header =
      base::Load<wire::ZerithPacketHeader>(packet);
  // The length covers header and payload. It must be bounded on both sides before it is used
  // below, or the copy would run past the packet and the payload size would wrap. Bytes beyond it
  // are ignored.
  if (!running_ || !header || header->magic != wire::kMagic || header->length > packet.size() ||
      header->length < sizeof(wire::ZerithPacketHeader) ||
      header->type != wire::packet_type::kCommand) {
    ++bad_commands_;
    return;
  }
  // The CRC is computed with its own field at zero, so the check works on a copy with those two
  // bytes cleared.
  std::vector<std::byte> checked(packet.begin(), packet.begin() + header->length);
  checked[offsetof(wire::ZerithPacketHeader, crc)] =
      checked[offsetof(wire::ZerithPacketHeader, crc) + 1] = std::byte{0};
  if (RangingCrc(checked) != header->crc) {
    ++bad_commands_;
    return;
  }
  const auto payload = std::span(packet).subspan(sizeof(wire::ZerithPacketHeader),
                                                 header->length - sizeof(wire::ZerithPacketHeader));
  // Logged before the handler runs, so a command left unanswered is still listed.
  commands_.emplace_back(header->index, Packet(payload.begin(), payload.end()));
  const std::optional<Packet> answer =
      handler_ ? handler_(header->index, payload) : std::optional<Packet>(Packet());
  if (!answer) return;
  const uint8_t index = header->index;
  const uint16_t answered = header->sequence;
  // The answer is captured by value because it is sent later. Queue tests running_ again then, so
  // a chip that is reset and still down drops it.
  board_.After(kAnswerDelay, [this, index, answered, answer = *answer] {
    Queue(index, wire::packet_type::kResponse, answered, answer);
  });
}

void RangingChip::SendEvent(uint8_t index, std::span<const std::byte> payload, bool corrupt_crc) {
  Queue(index, wire::packet_type::kEvent, 0, payload, corrupt_crc);
}

// Unlike Queue this takes a frame before the chip runs, but the frame cannot be read until it
// does.
void RangingChip::SendRaw(Packet frame) {
  outbox_.push_back(std::move(frame));
  UpdateLine();
}

void RangingChip::Queue(uint8_t index, uint8_t type, uint16_t answered,
                        std::span<const std::byte> payload, bool corrupt_crc) {
  if (!running_) return;
  const bool response = type == wire::packet_type::kResponse;
  // Responses and events share one sequence counter, which wraps from 65535 to 0. The length field
  // is one byte, so header and payload together must fit in 255.
  const wire::ZerithPacketHeader header{
      .magic = wire::kMagic,
      .index = index,
      .type = type,
      .length = static_cast<uint8_t>(sizeof(wire::ZerithPacketHeader) + payload.size()),
      .sequence = sequence_++,
      .crc = 0,
      .response = static_cast<uint8_t>(response ? 1 : 0),
      .answered = answered,
      .reserved = {}};
  Packet packet(sizeof(header));
  std::memcpy(packet.data(), &header, sizeof(header));
  packet.insert(packet.end(), payload.begin(), payload.end());
  // One flipped bit is enough to make the receiver's check fail.
  const uint16_t crc = static_cast<uint16_t>(RangingCrc(packet) ^ (corrupt_crc ? 1 : 0));
  packet[offsetof(wire::ZerithPacketHeader, crc)] = std::byte{static_cast<uint8_t>(crc)};
  packet[offsetof(wire::ZerithPacketHeader, crc) + 1] = std::byte{static_cast<uint8_t>(crc >> 8)};
  SendRaw(std::move(packet));
}

// Time sync: the pulse pulls the wire low; its rising end is the instant the chip stamps.

void RangingChip::OnSync(bool level) {
  if (!level) {
    sync_fell_ = board_.now();
    return;
  }
  // A pulse of 9 ms is ignored, one of 10 ms counts.
  if (!sync_fell_ || board_.now() - *sync_fell_ < kShortestSync || !running_) return;
  sync_fell_.reset();
  if (sync_silent_) return;
  std::array<std::byte, 16> payload{};
  // The time is taken now, at the rising edge, and not when the event goes out 200 µs later.
  const base::Le<uint64_t> chip_time(ChipTime(board_.now()));
  std::memcpy(payload.data() + 8, &chip_time, sizeof(chip_time));
  board_.After(kAnswerDelay, [this, payload] { SendEvent(3, payload); });
}

}  // namespace rig
