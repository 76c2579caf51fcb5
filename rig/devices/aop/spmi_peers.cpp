/*
 * Plays the far ends of the SPMI links, turning register writes and window reads into whole
 * messages and back. Outgoing data waits in an outbox; OfferNext moves one entry at a time into
 * offered_ and raises its interrupt after a short delay. The modem's entry leaves once it has been
 * read to its end, the radio's once the hub acknowledges it or the offer times out. Incoming modem
 * bytes gather in a window until register 0 is rung, then join a stream that is cut into messages,
 * and a handler may answer a request through Send.
 */
#include "rig/devices/aop/spmi_peers.h"

#include <cstring>

#include "zizov/wire/spmi_links.h"

namespace rig {
namespace {

namespace wire = spu::wire::spmi_link;
using namespace std::chrono_literals;

constexpr Duration kTurnaround = 50us;
constexpr Duration kGiveUp = 50ms;

}  // namespace

// Starts from all ones and shifts right, folding in the reflected polynomial 0xA001 whenever a 1
// falls out. Empty input gives 0xFFFF and a single zero byte gives 0x40BF.
uint16_t ModbusCrc(std::span<const uint8_t> bytes) {
  uint16_t crc = 0xFFFF;
  for (const uint8_t byte : bytes) {
    crc ^= byte;
    for (int bit = 0; bit < 8; ++bit) crc = (crc & 1) != 0 ? (crc >> 1) ^ 0xA001 : crc >> 1;
  }
  return crc;
}

// The modem.

BasebandModem::BasebandModem(Board& board, SpmiMaster& master)
    : board_(board), master_(master), inbound_window_(wire::kWindowBytes) {}

// The highest end reached is kept, so 16 bytes at offset 0 and 16 at offset 16 leave 32 to take. A
// write outside the window is counted as bad, changes nothing else and still returns true.
bool BasebandModem::Write(uint16_t address, std::span<const uint8_t> data) {
  if (address < wire::kBasebandReceiveWindow ||
      address + data.size() > wire::kBasebandReceiveWindow + wire::kWindowBytes) {
    ++bad_messages_;
    return true;
  }
  const size_t offset = address - wire::kBasebandReceiveWindow;
  std::memcpy(inbound_window_.data() + offset, data.data(), data.size());
  inbound_written_ = std::max(inbound_written_, offset + data.size());
  return true;
}

bool BasebandModem::WriteRegisterZero(uint8_t value) {
  register_zero_.push_back(value);
  if (value == wire::kWindowFull) TakeWindow();
  return true;
}

/// A rung window joins what came before; room for the next is told by the ready interrupt.
void BasebandModem::TakeWindow() {
  window_sizes_.push_back(inbound_written_);
  inbound_.insert(inbound_.end(), inbound_window_.begin(),
                  inbound_window_.begin() + static_cast<ptrdiff_t>(inbound_written_));
  // The window buffer is not cleared, so this reset is what stops a shorter next window from
  // carrying old bytes along.
  inbound_written_ = 0;
  TakeMessages();
  board_.After(kTurnaround, [this] { master_.RaiseInterrupt(wire::kBasebandReadyInterrupt); });
}

void BasebandModem::TakeMessages() {
  while (inbound_.size() >= sizeof(wire::BasebandHeader)) {
    const size_t length = inbound_[4] | inbound_[5] << 8;
    // A length out of range leaves no way to find where the next message begins, so everything
    // gathered is dropped.
    if (length < wire::kBasebandOverhead || length > wire::kMostBasebandBytes) {
      ++bad_messages_;
      inbound_.clear();
      return;
    }
    // The rest comes with a later window; what has arrived stays in the stream until then.
    if (inbound_.size() < length) return;
    const uint16_t crc = inbound_[length - 2] | inbound_[length - 1] << 8;
    const bool good = ModbusCrc(std::span(inbound_).first(length - 2)) == crc &&
                      std::memcmp(inbound_.data(), "PEL", 3) == 0;
    Message message{.type = inbound_[3], .flags = inbound_[6], .sequence = inbound_[7]};
    message.payload.assign(inbound_.begin() + 8,
                           inbound_.begin() + static_cast<ptrdiff_t>(length) - 2);
    inbound_.erase(inbound_.begin(), inbound_.begin() + static_cast<ptrdiff_t>(length));
    // The length was plausible, so this message alone is lost and those behind it are still
    // parsed.
    if (!good) {
      ++bad_messages_;
      continue;
    }
    received_.push_back(message);
    if (message.type == wire::baseband_type::kRequest && handler_) {
      if (std::optional<std::vector<uint8_t>> reply = handler_(message))
        Send(wire::baseband_type::kReply, std::move(*reply));
    }
  }
}

// A 100-byte message with a window of 64 is queued as 64 and then 36 bytes. The sequence number
// steps before use, so the first message carries 1 and 255 is followed by 0. The window must be
// above zero, since it is the loop's step.
void BasebandModem::Send(uint8_t type, std::vector<uint8_t> payload, uint8_t flags, bool spoil_crc,
                         size_t window) {
  const size_t length = payload.size() + wire::kBasebandOverhead;
  std::vector<uint8_t> message = {
      'P',   'E',        'L', type, static_cast<uint8_t>(length), static_cast<uint8_t>(length >> 8),
      flags, ++sequence_};
  message.insert(message.end(), payload.begin(), payload.end());
  const uint16_t crc = static_cast<uint16_t>(ModbusCrc(message) ^ (spoil_crc ? 1 : 0));
  message.push_back(static_cast<uint8_t>(crc));
  message.push_back(static_cast<uint8_t>(crc >> 8));
  for (size_t at = 0; at < message.size(); at += window) {
    const size_t end = std::min(message.size(), at + window);
    outbox_.emplace_back(message.begin() + static_cast<ptrdiff_t>(at),
                         message.begin() + static_cast<ptrdiff_t>(end));
  }
  OfferNext();
}

void BasebandModem::SendRaw(std::vector<uint8_t> bytes) {
  outbox_.push_back(std::move(bytes));
  OfferNext();
}

void BasebandModem::OfferNext() {
  // An offer still being read must not be replaced. With this guard any caller may try at any
  // time, and the outbox keeps its order.
  if (!offered_.empty() || outbox_.empty()) return;
  offered_ = std::move(outbox_.front());
  outbox_.pop_front();
  count_due_ = true;
  consumed_ = 0;
  board_.After(kTurnaround, [this] { master_.RaiseInterrupt(wire::kBasebandReceiveInterrupt); });
}

/// The first read of the window after the interrupt gives its count; the others its bytes.
bool BasebandModem::Read(uint16_t address, std::span<uint8_t> data) {
  std::ranges::fill(data, 0);
  if (address < wire::kBasebandTransmitWindow) return true;
  // The count goes in byte 0 with zeros after it and consumes nothing, so the next read at this
  // same address gives the data.
  if (address == wire::kBasebandTransmitWindow && count_due_) {
    count_due_ = false;
    data[0] = static_cast<uint8_t>(offered_.size());
    return true;
  }
  const size_t offset = address - wire::kBasebandTransmitWindow;
  for (size_t i = 0; i < data.size() && offset + i < offered_.size(); ++i)
    data[i] = offered_[offset + i];
  // This is the furthest point read, not a sum: with 40 bytes offered, reads of 32 at offset 0 and
  // 16 at offset 32 end at 40, which frees the window for the next offer.
  consumed_ = std::max(consumed_, std::min(offered_.size(), offset + data.size()));
  if (!offered_.empty() && consumed_ == offered_.size()) {
    offered_.clear();
    board_.After(kTurnaround, [this] { OfferNext(); });
  }
  return true;
}

// The Bluetooth radio.

BluetoothRadio::BluetoothRadio(Board& board, SpmiMaster& master) : board_(board), master_(master) {}

void BluetoothRadio::Send(uint8_t first, std::vector<uint8_t> payload, uint8_t third) {
  std::vector<uint8_t> message = {first, static_cast<uint8_t>(payload.size()), third};
  message.insert(message.end(), payload.begin(), payload.end());
  outbox_.push_back(std::move(message));
  OfferNext();
}

void BluetoothRadio::SendWithLength(uint8_t length, std::vector<uint8_t> payload) {
  std::vector<uint8_t> message = {0, length, 0};
  message.insert(message.end(), payload.begin(), payload.end());
  outbox_.push_back(std::move(message));
  OfferNext();
}

/// A message that the hub never takes is given up after a while, as the radio's firmware does.
void BluetoothRadio::OfferNext() {
  if (!offered_.empty() || outbox_.empty()) return;
  offered_ = std::move(outbox_.front());
  outbox_.pop_front();
  const uint64_t offer = ++offers_;
  board_.After(kTurnaround, [this] { master_.RaiseInterrupt(wire::kBluetoothReceiveInterrupt); });
  // The captured number ties this timeout to its own offer. If offer 1 was taken and offer 2 is
  // out, the timer of offer 1 sees 2 and leaves it alone.
  board_.After(kGiveUp, [this, offer] {
    if (offer != offers_ || offered_.empty()) return;
    offered_.clear();
    OfferNext();
  });
}

// Reading does not use the message up: the same bytes can be read again until the hub acknowledges
// them or the offer expires.
bool BluetoothRadio::Read(uint16_t address, std::span<uint8_t> data) {
  std::ranges::fill(data, 0);
  if (address < wire::kBluetoothTransmitWindow) return true;
  const size_t offset = address - wire::kBluetoothTransmitWindow;
  for (size_t i = 0; i < data.size() && offset + i < offered_.size(); ++i)
    data[i] = offered_[offset + i];
  return true;
}

bool BluetoothRadio::Write(uint16_t, std::span<const uint8_t>) { return true; }

/// The hub has the message: the next may come.
bool BluetoothRadio::WriteRegisterZero(uint8_t value) {
  // An acknowledgement with nothing on offer is ignored, so a repeated one does not raise the
  // count.
  if (value != wire::kMessageTaken || offered_.empty()) return true;
  offered_.clear();
  ++taken_;
  board_.After(kTurnaround, [this] { OfferNext(); });
  return true;
}

}  // namespace rig
