// The ultra-wideband ranging chip on the SPI link: its status walk from reset through the download
// of three firmware segments, which it sinks as they stream in, and then its packet link, whose CRC
// it checks and makes itself. Its clock runs at 38.4 MHz with a settable drift; a sync pulse on its
// sync wire is answered, once the pulse has ended, with the chip's time of the pulse's end.
//
// In its boot ROM the chip takes each segment's boot argument as the segment's length in words. It
// raises its interrupt line at each status change until the status is read; once running it holds
// the line high while packets wait to be read. Every byte it cannot place is counted as a stray.
#pragma once

#include <cstdint>
#include <deque>
#include <functional>
#include <optional>
#include <vector>

#include "rig/board/board.h"
#include "rig/board/device.h"
#include "rig/board/timer.h"
#include "rig/devices/buses/slave.h"

namespace rig {

class RangingChip : public SpiSlave {
 public:
  using Packet = std::vector<std::byte>;
  /// Answers the payload of the response to a command's payload, or nothing to stay silent.
  using CommandHandler =
      std::function<std::optional<Packet>(uint8_t index, std::span<const std::byte> payload)>;

  static constexpr uint64_t kIdentity = 0x5A45'5249'0000'1234;
  static constexpr uint32_t kInformation = 0x2A00'0000 | 1u << 9 | 2u << 7 | 0x15;
  static constexpr uint32_t kVersions = 0x0003'0102;
  static constexpr uint16_t kPowerOnStatus = 0x01, kResetStatus = 0x05;

  explicit RangingChip(Board& board);

  Line& interrupt() { return interrupt_; }
  /// The sync wire, to be connected to the level on the hub's pin.
  void OnSync(bool level);

  // The scenario's face.

  /// Comes out of reset with its boot ROM waiting for the first segment.
  void PowerUp();
  /// Resets as the chip does by itself: the status shows the reset signature.
  void Reset();
  /// The bytes of each downloaded segment, in order.
  const std::vector<std::vector<std::byte>>& segments() const { return segments_; }
  bool running() const { return running_; }
  /// Bytes that came while the chip expected none, and packets whose CRC was wrong.
  uint64_t strays() const { return strays_; }
  uint64_t bad_commands() const { return bad_commands_; }
  /// The commands received, payloads only, in order.
  const std::vector<std::pair<uint8_t, Packet>>& commands() const { return commands_; }

  void set_handler(CommandHandler handler) { handler_ = std::move(handler); }
  /// Parts per million by which the chip's clock runs fast.
  void set_drift_ppm(double ppm) { drift_ppm_ = ppm; }
  /// Leaves sync pulses unanswered, as a chip whose sync input is stuck would.
  void set_sync_silent(bool silent) { sync_silent_ = silent; }
  /// The chip's clock at `time`, in its own ticks.
  uint64_t ChipTime(Time time) const;

  /// Sends an event packet; `corrupt_crc` spoils its checksum.
  void SendEvent(uint8_t index, std::span<const std::byte> payload, bool corrupt_crc = false);
  /// Puts any frame in the read queue as it stands.
  void SendRaw(Packet frame);

  // The SPI face.

  void Select() override;
  uint8_t Exchange(uint8_t byte) override;
  void Deselect() override;

 private:
  enum class Access : uint8_t {
    kPacketRead = 0x00,
    kRead = 0x40,
    kPacketWrite = 0x80,
    kWrite = 0xC0
  };

  bool IsRegisterAccess() const;
  uint8_t RegisterByte(uint16_t reg, size_t at) const;
  void WriteRegister(uint16_t reg, std::span<const std::byte> data);
  void BootControl(uint32_t value);
  void ExpectSegment(uint32_t words, uint16_t ready_bit);
  void Sink(std::span<const std::byte> bytes);
  void SegmentComplete();
  void TakeCommand(std::span<const std::byte> packet);
  void Queue(uint8_t index, uint8_t type, uint16_t answered, std::span<const std::byte> payload,
             bool corrupt_crc = false);
  void SetStatus(uint16_t status);
  void UpdateLine();

  Board& board_;
  Line interrupt_;
  uint16_t status_ = 0;
  bool powered_ = false;
  bool running_ = false;
  std::optional<size_t> expected_bytes_;  ///< While a segment streams in.
  uint32_t segment_stage_ = 0;
  std::vector<std::vector<std::byte>> segments_;
  std::vector<std::byte> transaction_;
  std::deque<Packet> outbox_;
  uint16_t sequence_ = 0;
  uint64_t strays_ = 0;
  uint64_t bad_commands_ = 0;
  std::vector<std::pair<uint8_t, Packet>> commands_;
  CommandHandler handler_;
  std::array<std::byte, 8> calibration_{};
  uint32_t test_mode_ = 0;
  double drift_ppm_ = 0;
  std::optional<Time> sync_fell_;
  bool sync_silent_ = false;
};

/// The link's CRC: x^16 + x^15 + x^2 + 1, least significant bit first, from 0, bit by bit.
uint16_t RangingCrc(std::span<const std::byte> bytes);

}  // namespace rig
