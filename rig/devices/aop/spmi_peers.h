// The chips at the far ends of the hub's SPMI links. The modem (slave 13) takes messages in 64-byte
// windows, each rung with register 0 and answered by its ready interrupt, and offers its own in a
// window whose first read gives the bytes waiting. The Bluetooth radio (slave 14) offers one
// message at a time and waits for register-0 value 0x0F before the next. Both check what they are
// given as their firmware would, with a CRC of their own.
#pragma once

#include <cstdint>
#include <deque>
#include <functional>
#include <optional>
#include <vector>

#include "rig/board/board.h"
#include "rig/devices/buses/slave.h"
#include "rig/devices/kernel/spmi_master.h"

namespace rig {

/// CRC-16/MODBUS, bit by bit.
uint16_t ModbusCrc(std::span<const uint8_t> bytes);

class BasebandModem : public SpmiSlave {
 public:
  struct Message {
    uint8_t type = 0;
    uint8_t flags = 0;
    uint8_t sequence = 0;
    std::vector<uint8_t> payload;
  };
  /// What the modem answers to a raw request from the hub: a type-128 payload, or nothing.
  using RequestHandler = std::function<std::optional<std::vector<uint8_t>>(const Message&)>;

  BasebandModem(Board& board, SpmiMaster& master);

  /// Queues a message for the hub; with `window` it is offered in windows of that many bytes.
  void Send(uint8_t type, std::vector<uint8_t> payload, uint8_t flags = 0, bool spoil_crc = false,
            size_t window = 64);
  /// Offers bytes as they stand, in one window.
  void SendRaw(std::vector<uint8_t> bytes);
  /// Nothing is waiting for the hub to read.
  bool idle() const { return outbox_.empty() && offered_.empty(); }

  const std::vector<Message>& received() const { return received_; }
  uint64_t bad_messages() const { return bad_messages_; }
  /// The register-0 values that were written, in order.
  const std::vector<uint8_t>& register_zero() const { return register_zero_; }
  std::vector<size_t> window_sizes() const { return window_sizes_; }
  void set_handler(RequestHandler handler) { handler_ = std::move(handler); }

  bool Write(uint16_t address, std::span<const uint8_t> data) override;
  bool Read(uint16_t address, std::span<uint8_t> data) override;
  bool WriteRegisterZero(uint8_t value) override;

 private:
  void TakeWindow();
  void TakeMessages();
  void OfferNext();

  Board& board_;
  SpmiMaster& master_;
  std::vector<uint8_t> inbound_window_;
  size_t inbound_written_ = 0;
  std::vector<uint8_t> inbound_;
  std::vector<Message> received_;
  std::vector<uint8_t> register_zero_;
  std::vector<size_t> window_sizes_;
  uint64_t bad_messages_ = 0;
  std::deque<std::vector<uint8_t>> outbox_;  ///< Windows, in order.
  std::vector<uint8_t> offered_;
  bool count_due_ = false;
  size_t consumed_ = 0;
  RequestHandler handler_;
  uint8_t sequence_ = 0;
};

class BluetoothRadio : public SpmiSlave {
 public:
  BluetoothRadio(Board& board, SpmiMaster& master);

  /// Queues a message: bytes 0 and 2 are the recipient's, then the payload.
  void Send(uint8_t first, std::vector<uint8_t> payload, uint8_t third = 0);
  /// A header whose length byte says `length` whatever follows.
  void SendWithLength(uint8_t length, std::vector<uint8_t> payload);
  /// Messages the hub has acknowledged.
  size_t taken() const { return taken_; }
  bool waiting() const { return !offered_.empty(); }

  bool Write(uint16_t address, std::span<const uint8_t> data) override;
  bool Read(uint16_t address, std::span<uint8_t> data) override;
  bool WriteRegisterZero(uint8_t value) override;

 private:
  void OfferNext();

  Board& board_;
  SpmiMaster& master_;
  std::deque<std::vector<uint8_t>> outbox_;
  std::vector<uint8_t> offered_;
  uint64_t offers_ = 0;
  size_t taken_ = 0;
};

}  // namespace rig
