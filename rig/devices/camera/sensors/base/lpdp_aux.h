// An LPDP chip's bridge from its AUX window to the DPCD of the receiver, beside the LPDP receiver's
// model. A command with its start bit clears the ready flag for a jittered time, then
// answers: a read fills the data bytes from the DPCD, a write stores them, and the reply status
// reads 1, 0, 0. The DPCD keeps what is written; its lane status (0x00202-0x00207) reads 0 until
// the chip has started its link (both link-start registers 1) and a settable number of status
// reads have passed, then 0x77, 0x07, 0, 0, 0, 0: lanes 0 and 1 with clock recovery, equalisation
// and symbol lock, lanes 2 and 3 with lane 2's. Clearing a link-start register drops the link.
#pragma once

#include <array>
#include <cstdint>
#include <map>
#include <optional>
#include <vector>

#include "rig/board/board.h"
#include "rig/board/timer.h"
#include "rig/devices/camera/sensors/base/sensor_model.h"

namespace rig::camera::sensors {

class LpdpAuxBridge final : public AuxPort {
 public:
  /// How long a command keeps the ready flag clear, before jitter. Synthetic.
  static constexpr Duration kBusyTime = 20us;
  static constexpr uint32_t kLaneStatus = 0x00202, kLaneStatusEnd = 0x00208;
  static constexpr uint8_t kTrainedStatus[6] = {0x77, 0x07, 0, 0, 0, 0};

  struct Transaction {
    Time at;
    uint32_t address;
    uint8_t length;
    bool write;
  };

  /// The chip's description must have an AUX window.
  LpdpAuxBridge(Board& board, SensorModel& chip);
  ~LpdpAuxBridge();

  /// The DPCD byte at `address` (20 bits), for a scenario to set or judge.
  uint8_t& dpcd(uint32_t address) { return dpcd_[address & kDpcdMask]; }
  /// Status reads after the link's start that still find it untrained.
  void SetTrainingDelay(unsigned reads) { training_delay_ = reads; }
  // ---- IMX356A link face: lanes that recover the clock and equalise but never lock their
  // symbols, so that the lane status reads 0x77, 0x03 for ever once the link has started.
  void SetSymbolLockLost(bool lost) { symbol_lock_lost_ = lost; }
  static constexpr uint8_t kPartialStatus[6] = {0x77, 0x03, 0, 0, 0, 0};
  /// While hung, a started command clears the ready flag and the reply status and never
  /// finishes; release sets the ready flag again.
  void SetHung(bool hung);
  /// Reads of the ready flag so far.
  unsigned ready_reads() const { return ready_reads_; }
  bool started() const { return started_; }
  bool trained() const;
  const std::vector<Transaction>& log() const { return log_; }

  std::optional<uint8_t> AuxRead(uint32_t address) override;
  bool AuxWrite(uint32_t address, uint8_t value) override;

 private:
  static constexpr uint32_t kDpcdMask = 0xF'FFFF;
  static constexpr uint32_t kCommand = 3, kStatus = 4, kReady = 8, kData = 0x10;
  static constexpr uint8_t kStart = 0x80, kWrite = 0x40;

  void Command();
  void Finish();
  uint8_t DpcdRead(uint32_t address);
  /// Whether both link-start registers hold 1, `written_value` standing for the one at
  /// `written_address` that is about to land.
  bool LinkStartHeld(uint32_t written_address, uint8_t written_value) const;

  Board& board_;
  SensorModel& chip_;
  const AuxWindow& window_;
  std::array<uint8_t, AuxWindow::kSize> bytes_{};
  std::map<uint32_t, uint8_t> dpcd_;
  Timer busy_;
  unsigned training_delay_ = 3;
  unsigned reads_to_train_ = 0;
  bool started_ = false;
  bool hung_ = false;
  bool symbol_lock_lost_ = false;
  unsigned ready_reads_ = 0;
  std::vector<Transaction> log_;
};

}  // namespace rig::camera::sensors
