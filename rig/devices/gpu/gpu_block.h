// The GPU as the host link sees it: its register windows, which read back what was written, and
// the wrapper's option register. The work engine and the power side give windows models of their
// own; until then a window is plain storage with a log of the firmware's writes.
#pragma once

#include <cstdint>
#include <vector>

#include "rig/board/board.h"
#include "rig/board/storage.h"
#include "rig/devices/gpu/data_masters.h"
#include "rig/devices/gpu/power_controller.h"

namespace rig {

class GpuBlock {
 public:
  struct Write {
    uint64_t window;  ///< The window's bus address.
    uint64_t offset;
    uint64_t value;
  };

  explicit GpuBlock(Board& board);

  Storage& main() { return main_; }
  PowerController& power() { return power_; }
  Storage& units() { return units_; }
  Storage& wrapper_options() { return wrapper_options_; }

  /// Every write of the firmware to the main window, oldest first.
  const std::vector<Write>& main_writes() const { return main_.writes(); }

  DataMasters& data_masters() { return data_masters_; }
  /// The GPU's interrupt line to the co-processor.
  Line& line() { return line_; }

 private:
  /// Storage that remembers the writes. The cycle and reference counters read the clocks.
  class LoggedStorage : public Storage {
   public:
    LoggedStorage(uint64_t base, uint64_t size, Board& board, const PowerController& clock)
        : Storage(size), base_(base), board_(board), clock_(clock) {}
    uint64_t Read(uint64_t offset, unsigned size) override;
    void Write(uint64_t offset, unsigned size, uint64_t value) override {
      writes_.push_back({base_, offset, value});
      Storage::Write(offset, size, value);
      if (observer_ != nullptr) observer_->Written(offset, value);
    }
    void Observe(DataMasters& observer) { observer_ = &observer; }
    const std::vector<GpuBlock::Write>& writes() const { return writes_; }

   private:
    uint64_t base_;
    Board& board_;
    const PowerController& clock_;
    std::vector<GpuBlock::Write> writes_;
    DataMasters* observer_ = nullptr;
  };

  PowerController power_;
  LoggedStorage main_;
  Storage units_;
  Storage wrapper_options_;
  Line line_;
  DataMasters data_masters_;
};

}  // namespace rig
