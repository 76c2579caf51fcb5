// A data master's host-shared state record as the submission, retirement and tracking see it:
// its hardware-queue record, its completion tracking, its sub-queue rows and its halt words. The
// record is found once, through the root record, and every field is reached through this view.
#pragma once

#include <cstdint>
#include <span>

#include "gpufw/scheduler_table.h"
#include "gpufw/wire/work_layout.h"

namespace gpufw {

class DmState {
 public:
  /// The state record of data master `dm` (0 vertex, 1 pixel, 2 compute); empty when the host
  /// named none or it is not mapped.
  static DmState Of(uint32_t dm);

  explicit operator bool() const { return !bytes_.empty(); }
  uint32_t dm() const { return dm_; }
  uint64_t address() const { return address_; }
  const wire::DataMasterLayout& layout() const { return wire::kDataMasterLayouts[dm_]; }

  wire::GfxHardwareQueue& queue() const;
  wire::GfxTracking& tracking() const;
  SchedulerTable& table() const { return orvProcessor.tables[kQueueOfDataMaster[dm_]]; }
  /// The u32 at `offset` of the record.
  uint32_t& Word(uint32_t offset) const;
  /// The firmware address of the sub-queue row array.
  uint64_t rows() const { return address_ + layout().rows; }

  /// Whether sub-queue `subqueue` has work bound, by its row's busy word.
  bool SubqueueBusy(uint32_t subqueue) const;
  bool AnySubqueueBusy() const;
  /// Any halt word set.
  bool Halted() const;
  void HaltsClear() const;
  /// The word after each halt word, the check counter of the progress record.
  void CheckCountersClear() const;
  /// The lane-occupancy word that `channel`'s work counts in.
  uint32_t LaneWord(const wire::WorkChannel& channel) const;
  /// The lane byte of the channel's level.
  uint8_t& Lane(const wire::WorkChannel& channel) const;
  /// The arbitration unit of the channel's work: vertex 0, pixel 1, compute 2 + its queue.
  uint32_t Unit(const wire::WorkChannel& channel) const;

 private:
  uint32_t dm_ = 0;
  uint64_t address_ = 0;
  std::span<std::byte> bytes_;
};

/// The compute queue of a channel, 0 when it has none yet.
uint32_t ComputeQueueOf(const wire::WorkChannel& channel);

}  // namespace gpufw
