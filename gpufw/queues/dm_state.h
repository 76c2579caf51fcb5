// A data master's host-shared state record as the submission, retirement and tracking see it:
// its hardware-queue record, its completion tracking, its sub-queue rows and its halt words. The
// record is found once, through the root record, and every field is reached through this view.
#pragma once

#include <cstdint>

#include "gpufw/scheduler_table.h"
#include "gpufw/wire/work_layout.h"

namespace gpufw {

/// Where a data master's state record was last found: the address the root named and its bytes.
struct DmRecord {
  uint64_t address = 0;
  std::byte* bytes = nullptr;  ///< Null until the address resolved to a whole, aligned record.
  uint32_t dm = 0;
};

class DmState {
 public:
  /// The state record of data master `dm` (0 vertex, 1 pixel, 2 compute); empty when the host
  /// named none, or it is not mapped whole or not aligned for its fields.
  static DmState Of(uint32_t dm);

  explicit operator bool() const { return record_ != nullptr; }
  uint32_t dm() const { return record_->dm; }
  uint64_t address() const { return record_->address; }
  const wire::DataMasterLayout& layout() const { return wire::kDataMasterLayouts[dm()]; }

  wire::GfxHardwareQueue& queue() const {
    return *reinterpret_cast<wire::GfxHardwareQueue*>(record_->bytes + layout().queue);
  }
  wire::GfxTracking& tracking() const {
    return *reinterpret_cast<wire::GfxTracking*>(record_->bytes + layout().tracking);
  }
  SchedulerTable& table() const { return orvProcessor.tables[kQueueOfDataMaster[dm()]]; }
  /// The u32 at `offset` of the record.
  uint32_t& Word(uint32_t offset) const {
    if (offset > wire::kDataMasterStateSize - sizeof(uint32_t) || offset % 4 != 0) [[unlikely]]
      Outside(offset);
    return *reinterpret_cast<uint32_t*>(record_->bytes + offset);
  }
  /// The firmware address of the sub-queue row array.
  uint64_t rows() const { return address() + layout().rows; }

  /// Whether sub-queue `subqueue` has work bound, by its row's busy word.
  bool SubqueueBusy(uint32_t subqueue) const;
  bool AnySubqueueBusy() const;
  /// Any halt word set.
  bool Halted() const;
  void HaltsClear() const;
  /// The word after each halt word, the check counter of the progress record. Inline: every
  /// idle call of a scheduling pass clears them.
  void CheckCountersClear() const {
    std::byte* const bytes = record_->bytes;
    const wire::DataMasterLayout& words = layout();
    const auto clear = [bytes](uint32_t offset) {
      base::WriteOnce(*reinterpret_cast<uint32_t*>(bytes + offset), 0u);
    };
    // At most three, one per ordering class.
    if (words.halt_count > 0) clear(words.check_counters[0]);
    if (words.halt_count > 1) clear(words.check_counters[1]);
    if (words.halt_count > 2) clear(words.check_counters[2]);
  }
  /// The lane-occupancy word that `channel`'s work counts in.
  uint32_t LaneWord(const wire::WorkChannel& channel) const;
  /// The lane byte of the channel's level.
  uint8_t& Lane(const wire::WorkChannel& channel) const;
  /// The arbitration unit of the channel's work: vertex 0, pixel 1, compute 2 + its queue.
  uint32_t Unit(const wire::WorkChannel& channel) const;

 private:
  [[noreturn]] static void Outside(uint32_t offset);

  /// One word, so that a view is passed and returned in a register: the submission, idle and
  /// retirement paths ask for a record many times a job.
  const DmRecord* record_ = nullptr;
};

/// The compute queue of a channel, 0 when it has none yet.
uint32_t ComputeQueueOf(const wire::WorkChannel& channel);

}  // namespace gpufw
