// Open-loop voice-coil drivers as the bus sees them. Two shapes:
// - command-word chips at 0x0C, written bare 16-bit words (24-bit slew settings on one), each
//   decoding its own word into a DAC code or a power-down;
// - register chips behind a one-byte sub-address with a 16-bit position register.
// Both keep a timed log of the write transactions and drive a `VcmLens`.
#pragma once

#include <cstdint>
#include <map>
#include <vector>

#include "rig/board/time.h"
#include "rig/devices/buses/slave.h"
#include "rig/devices/camera/chips/vcm_lens.h"

namespace rig {

class Board;

/// One write transaction: the bytes after the address.
struct ChipWrite {
  Time at;
  std::vector<uint8_t> bytes;
};

/// What the chips share: the transaction log, the lens and power.
class VoiceCoilChip : public I2cSlave {
 public:
  VoiceCoilChip(const Board& board, VcmLens& lens) : board_(board), lens_(lens) {}

  bool Start(bool read) override;
  bool Write(uint8_t byte) override;
  void Stop() override;

  const std::vector<ChipWrite>& writes() const { return writes_; }
  void ClearWrites() { writes_.clear(); }
  bool powered_down() const { return powered_down_; }
  /// The last code the chip decoded for the coil.
  uint32_t dac() const { return lens_.code(); }

 protected:
  virtual void Written(const std::vector<uint8_t>& bytes) = 0;
  /// The bytes written before a repeated start: a sub-address.
  virtual void Selected(const std::vector<uint8_t>&) {}
  void Drive(uint32_t code);
  void PowerDown();

  const Board& board_;

 private:
  VcmLens& lens_;
  std::vector<uint8_t> pending_;
  bool writing_ = false;
  bool powered_down_ = false;
  std::vector<ChipWrite> writes_;
};

class CommandWordVcm : public VoiceCoilChip {
 public:
  enum class Kind : uint8_t {
    kAd5820,
    kDw9712,
    kDw9717A,
    kRohm64241,
    kRohm64290,
    kRohm64742,
    kRohm64293,
  };

  CommandWordVcm(const Board& board, VcmLens& lens, Kind kind)
      : VoiceCoilChip(board, lens), kind_(kind) {}

  /// Two bytes a read; the ROHM64293 answers 12 in the second after the query byte 0xC0.
  uint8_t Read() override;
  /// The last 16-bit word that was not a position: set-up, slew or power words.
  uint32_t last_setting() const { return last_setting_; }

 private:
  void Written(const std::vector<uint8_t>& bytes) override;
  const Kind kind_;
  uint32_t last_setting_ = 0;
  bool queried_ = false;
  unsigned read_ = 0;
};

class RegisterVcm : public VoiceCoilChip {
 public:
  enum class Kind : uint8_t { kAd5816, kAd5823, kDw9718, kSx8750, kStamfi };
  static constexpr uint8_t kAd5816Address = 0x0E, kVcmAddress = 0x0C, kStamfiAddress = 0x70;

  RegisterVcm(const Board& board, VcmLens& lens, Kind kind);

  uint8_t Read() override;
  uint8_t& operator[](uint8_t reg) { return registers_[reg]; }

 private:
  void Written(const std::vector<uint8_t>& bytes) override;
  void Selected(const std::vector<uint8_t>& bytes) override;
  /// SX8750 registers hold 16-bit words; the others bytes.
  bool wide() const { return kind_ == Kind::kSx8750; }
  const Kind kind_;
  std::map<uint8_t, uint8_t> registers_;
  std::map<uint8_t, uint8_t> identity_;  ///< What reads answer in place of what was written.
  uint8_t selected_ = 0;
  unsigned byte_in_word_ = 0;
};

}  // namespace rig
