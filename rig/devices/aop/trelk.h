// The low-power audio co-processor, which runs no code here: its 16 MiB window is plain storage
// (untouched pages cost nothing) that reports two cores, and its ports are words that only keep
// what is written. Switching the parking port on makes it park after a delay that the scenario
// sets, or never: it then raises its parking interrupt and shows the status in its status port
// until the port is switched off. Beside it, the Trelk-W misc block and the data threads' DMA
// FIFOs are plain registers.
#pragma once

#include <array>
#include <optional>

#include "rig/board/board.h"
#include "rig/board/storage.h"
#include "rig/board/timer.h"

namespace rig {

class TrelkWindow : public Storage {
 public:
  /// What the status port shows while parked.
  static constexpr uint32_t kParkedStatus = 0x1;

  explicit TrelkWindow(Board& board);

  /// Unset: it never parks.
  void SetParkingDelay(std::optional<Duration> delay) { parking_delay_ = delay; }
  Line& parking_interrupt() { return parking_interrupt_; }
  unsigned parkings() const { return parkings_; }

  void Write(uint64_t offset, unsigned size, uint64_t value) override;

 private:
  void Park();

  std::optional<Duration> parking_delay_ = std::chrono::milliseconds(5);
  Timer park_timer_;
  Line parking_interrupt_;
  unsigned parkings_ = 0;
};

class Trelk {
 public:
  explicit Trelk(Board& board);

  TrelkWindow& window() { return window_; }
  Storage& misc() { return misc_; }

 private:
  TrelkWindow window_;
  Storage misc_;
  std::array<std::unique_ptr<Storage>, 2> data_fifos_;
};

}  // namespace rig
