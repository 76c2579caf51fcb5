// The GPU's three data masters as the work engine drives them. A start register begins a job on
// the sub-queue that the unit's queue-select register names; the job runs for the work amount in
// the unit's first work register (µs, at least 1) and then raises its completion status bit with
// the sub-queue in the bit's detail register. The interrupt line is high while an enabled status
// bit is set; acknowledging status or detail bits clears them, and a detail that still holds
// sub-queues keeps its status bit. Each job's start and end are logged, for checks against the
// host's graph. A finished job adds its work amount to the 16-bit work counter of its unit and
// sub-queue, which the counter select register makes readable.
//
// A parameter-buffer read-back command completes after a short busy time. A scenario can give a
// sub-queue's work a tag, which the unit's tag register shows while its
// select register names the sub-queue, and raise a page fault for it. When the GPU goes off, the
// jobs still running are lost and the interrupt and fault status clears. Each unit's progress
// counter counts the µs of work its sub-queue has done; a hung unit's jobs stop moving and never
// end.
//
//   DataMasters masters(board, gpu.main(), line);
//   masters.runs();  // every job that ended, in order of its end
#pragma once

#include <cstdint>
#include <vector>

#include "rig/board/board.h"
#include "rig/board/device.h"
#include "rig/board/storage.h"

namespace rig {

class DataMasters {
 public:
  enum Unit : uint32_t { kVertex = 0, kPixel = 1, kCompute = 2 };

  struct Run {
    Unit unit;
    uint32_t subqueue;
    Time start;
    Time end;
    uint64_t work;  ///< What the unit's work register held, which a host may use as a tag.
  };

  DataMasters(Board& board, Storage& registers, Line& line);

  /// Called for every write to the main window, after it was stored.
  void Written(uint64_t offset, uint64_t value);

  const std::vector<Run>& runs() const { return runs_; }
  /// Jobs that have started and not yet ended.
  uint32_t running() const { return running_; }

  uint16_t counter(Unit unit, uint32_t subqueue) const { return counters_[unit][subqueue % 3]; }
  void SetCounter(Unit unit, uint32_t subqueue, uint16_t value) {
    counters_[unit][subqueue % 3] = value;
  }

  /// Raises a page fault of `requestor` on the work tagged `tag`, which runs on `subqueue`.
  void PageFault(Unit unit, uint32_t subqueue, uint32_t requestor, uint32_t tag);
  /// The unit's running jobs stop making progress, until the GPU goes off.
  void Hang(Unit unit);
  /// The GPU went off.
  void PowerOff();
  /// Jobs lost to a power-off.
  uint32_t lost() const { return lost_; }

 private:
  void Start(Unit unit);
  void Finish(Unit unit, uint32_t subqueue, Time start, uint64_t work);
  void Acknowledge(uint64_t bits);
  void DetailAcknowledge(uint32_t event, uint32_t bits);
  void CounterSelect(uint64_t selector);
  uint64_t Progress(Unit unit, uint32_t subqueue) const;
  /// Status bits follow their details; the line follows status and enable.
  void Update();

  Board& board_;
  Storage& registers_;
  Line& line_;
  std::vector<Run> runs_;
  uint32_t running_ = 0;
  uint16_t counters_[3][3] = {};
  uint32_t tags_[3][3] = {};
  /// Work done by each unit's sub-queue, µs, and when its running job last moved.
  uint64_t progress_[3][3] = {};
  Time moving_since_[3][3] = {};
  bool busy_[3][3] = {};
  bool hung_[3] = {};
  /// Counts power-offs; a job that finishes in a later one was lost.
  uint32_t epoch_ = 0;
  uint32_t lost_ = 0;
};

}  // namespace rig
