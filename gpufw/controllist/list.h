// What the control-list processor's commands share: the command being executed with its operands
// read in place, how a command ends, and the steps that several commands take.
#pragma once

#include <cstdint>
#include <optional>
#include <span>

#include "base/wire.h"
#include "gpufw/scheduler_table.h"
#include "gpufw/wire/work_commands.h"

namespace gpufw::controllist {

/// How a command leaves the list.
enum class Flow : uint8_t {
  kNext,      ///< Advance by the command's size.
  kMoved,     ///< The command set the position itself.
  kYield,     ///< The list waits or its sub-queue was released: schedule the queue again.
  kEndQueue,  ///< Go on with the next hardware queue.
  kFault,     ///< The list is bad: it ends through the fault path.
};

/// The command under execution.
struct Command {
  SchedulerTable& table;
  uint32_t queue;
  uint32_t subqueue;
  uint32_t slot;
  uint64_t position;
  uint32_t word;
  std::span<const std::byte> bytes;  ///< The whole command, once `Fetch` has found it.
  uint32_t size = 4;

  SchedulerSlot& Slot() const { return table.slots[slot]; }
  uint32_t Bit() const { return uint32_t{1} << subqueue; }
  /// Finds `size` bytes of the command within the list; false leaves the list to the fault path.
  [[nodiscard]] bool Fetch(uint32_t command_size);
  /// Finds the command within the list as its record, in place; null leaves the list to the fault
  /// path.
  template <typename Record>
  [[nodiscard]] const Record* FetchAs() {
    static_assert(alignof(Record) == 1, "a command lies at any alignment in its list");
    return Fetch(sizeof(Record)) ? base::View<Record>(bytes) : nullptr;
  }
  uint32_t U32(uint32_t offset) const {
    return base::Load<base::Le<uint32_t>>(bytes, offset).value_or(base::Le<uint32_t>{});
  }
  uint64_t U64(uint32_t offset) const {
    return base::Load<base::Le<uint64_t>>(bytes, offset).value_or(base::Le<uint64_t>{});
  }
};

/// A scratch register by number, or none for a number of 4 or more.
uint64_t* Scratch(uint32_t number);
/// A register offset that lies in the main window, aligned to the access's width.
bool RegisterFits(uint64_t offset, uint32_t width);

/// Steps 3 to 6 of `END`: the sub-queue goes back to free and the slot continues at `next`.
void ReleaseSubqueue(SchedulerTable& table, uint32_t queue, uint32_t subqueue, uint64_t next);
/// The sub-queue release of `STOP_QUEUES` and of a suspending finish.
void ReleaseStopped(SchedulerTable& table, uint32_t queue, uint32_t subqueue, uint64_t next);

/// Host or firmware memory of a list operand.
template <typename T>
T* Record(uint64_t address);

/// The work commands (opcodes 32, 33, 35 to 40, 48 to 51).
Flow WorkMark(Command& command);
Flow PixelReload(Command& command);
Flow StartVertex(Command& command);
Flow FinishVertex(Command& command);
Flow StartPixel(Command& command);
Flow FinishPixel(Command& command);
Flow StartPixelResume(Command& command);
Flow FinishPixelResume(Command& command);
Flow StopQueues(Command& command);
Flow ComputePreempt(Command& command);
Flow StartCompute(Command& command);
Flow FinishCompute(Command& command);

/// The pixel reload program over the pixel command record at `command`.
void PixelReloadProgram(uint64_t command);

/// Takes a tracker for each range of a start command's list, for the data master's sub-queue.
void TrackersProgram(uint32_t data_master, uint32_t subqueue, const wire::GfxRangeList& list,
                     uint32_t owner);
/// Releases every memory-range tracker of the data master's sub-queue, and signals the
/// completion events named by `events` (four u64) when it is given.
void TrackersRelease(uint32_t data_master, uint32_t subqueue, const wire::GfxEventMask* events);

}  // namespace gpufw::controllist
