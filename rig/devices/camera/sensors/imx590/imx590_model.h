// The IMX590 time-of-flight sensor as a chip: its identity and revision, the OTP page window
// (over a scenario's image), four register banks at 0x0300-0x0963 loaded between a begin and an
// end command, TBCBSY busy for 10 to 50 µs after each command, TBCERR from its own CRC of a bank
// that asked for the check, and in I2C-triggered sync, for each write of 1 to 0x01F8, a cycle of
// as many frames as the transmitter-bank count says (0x01D0, 1 to 4; one otherwise), each
// starting as the one before ends, with 0x01D1 showing the trigger taken until the last ends. Every
// frame carries a metadata line. Every other register is storage, the bias-monitor (VBD) registers
// included. A triggered frame reaches the chip's sensor interface as a frame start and, a frame
// later, its end; the frames are not rendered (an interface that is armed and enabled to write one
// fails the run).
//
// Model choices: the shift command adds its x and y to the open bank's super-pixel addresses; a
// frame lasts 1/120 s and uses the banks in the order of the transmitter-bank context sequence
// (0x01CC-0x01CF), the frame counter modulo 4 choosing the entry; the metadata line is the frame
// counter (4 bytes, high first), the bank, the temperature code and the bank's period word
// (4 bytes, high first).
#pragma once

#include <array>
#include <cstdint>
#include <vector>

#include "rig/board/timer.h"
#include "rig/devices/camera/sensors/base/sensor_model.h"

namespace rig::camera::sensors {

class Imx590Model final : public SensorModel {
 public:
  static constexpr uint32_t kBanks = 4;
  static constexpr uint32_t kBankBytes = 0x0964 - 0x0300;
  /// The first silicon (revision code 1) checks the CRC of its shorter bank, 0x0300-0x0951.
  static constexpr uint8_t kRevisionEs1 = 1;
  static constexpr uint32_t kBankBytesEs1 = 0x0952 - 0x0300;
  static constexpr uint32_t kMetadataBytes = 10;
  using BankImage = std::array<uint8_t, kBankBytes>;

  /// One write transaction: its first register and the bytes it carried.
  struct WriteTransfer {
    Time at;
    uint32_t first;
    std::vector<uint8_t> bytes;
  };
  struct TofFrame {
    uint64_t frame;
    Time start;
    uint8_t bank;
  };

  /// `revision` is 0x0008's code (1 ES1, 2 ES2, 3 ES2.1).
  Imx590Model(Board& board, uint8_t revision, uint16_t vt_pll_multiplier);

  const BankImage& bank(unsigned n) const { return banks_.at(n); }
  /// The model's own CRC of the last end command that asked for the check.
  uint16_t last_crc() const { return last_crc_; }
  const std::vector<uint32_t>& commands() const { return commands_; }
  const std::vector<WriteTransfer>& writes() const { return writes_; }
  void ClearLogs() {
    writes_.clear();
    commands_.clear();
  }
  /// Write transactions that began inside the bank registers.
  unsigned BankBursts() const;
  uint32_t Value32(uint32_t address) const { return Value({address, 4}); }
  const std::vector<TofFrame>& tof_frames() const { return tof_frames_; }
  std::array<uint8_t, kMetadataBytes> MetadataLine(const TofFrame& frame) const;
  /// Register reads since the last ClearReads, for poll budgets.
  uint64_t reads() const { return reads_; }
  void ClearReads() { reads_ = 0; }
  bool busy() const { return (*const_cast<Imx590Model*>(this))[0x01E4] != 0; }
  /// While held, TBCBSY reads busy: a chip that never finishes its command.
  void HoldBusy(bool held);
  /// While held, the OTP page never reads ready (0x3201 bit 0 stays clear).
  void HoldOtpNotReady(bool held) { otp_held_ = held; }

  bool Start(bool read) override;

 protected:
  uint8_t ReadRegister(uint32_t address) override;
  void WriteRegister(uint32_t address, uint8_t value) override;
  void OnReset() override;

 private:
  void Command(uint32_t word);
  void OpenBank(uint32_t first, uint32_t second);
  void CloseBank(uint32_t word);
  void ShiftBank(uint8_t x, uint8_t y);
  void Trigger();
  void StartFrame();
  void FrameEnds();

  std::array<BankImage, kBanks> banks_{};
  int open_first_ = -1, open_second_ = -1;
  uint16_t last_crc_ = 0;
  std::vector<uint32_t> commands_;
  std::vector<WriteTransfer> writes_;
  bool new_write_ = false;
  bool reading_ = false;
  uint64_t reads_ = 0;
  std::vector<TofFrame> tof_frames_;
  FrameRecord sif_frame_{};  ///< The triggered frame as its sensor interface sees it.
  Timer busy_;
  Timer frame_end_;
  unsigned cycle_left_ = 0;  ///< Frames of the triggered cycle not yet ended, this one included.
  bool busy_held_ = false;
  bool otp_held_ = false;
  const uint8_t revision_;
  const uint16_t multiplier_;
};

}  // namespace rig::camera::sensors
