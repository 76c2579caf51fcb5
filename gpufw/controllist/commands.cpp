// The control-list commands that program registers, move data, branch, keep time and trace. The
// work commands are in work_commands.cpp.
//
// Source value 2 in a four-bit source field means an immediate operand; any other value names a
// scratch register, of which there are four: a larger number is a bad list.
#include "gpufw/controllist/commands.h"

#include <array>
#include <atomic>

#include "gpufw/access.h"
#include "gpufw/arbitration/arbitration.h"
#include "gpufw/events.h"
#include "gpufw/parambuf/parambuf.h"
#include "gpufw/report.h"
#include "gpufw/settings.h"
#include "gpufw/work.h"
#include "hal/cpu.h"
#include "kernel/abort.h"
#include "kernel/arch/cache.h"
#include "kernel/core/scheduler.h"
#include "kernel/core/thread.h"

namespace gpufw::controllist {
namespace {

// Each handler carries out one control-list command: it takes fields from the command word, calls
// Fetch before it reads operands behind the word, does the work and returns a Flow. kNext goes on,
// kMoved means the slot's position has been set, kFault reports a bad list, and kEndQueue ends the
// pass. Commands pass values to each other through the scratch registers and the condition in
// orvProcessor.state, which the conditional branches test. kCommandTable, built from the rows at
// the end, maps an opcode to its handler.
constexpr uint32_t kImmediate = 2;
constexpr base::Field kSource{.shift = 8, .width = 4};
// The offset takes the top 20 bits. In a word such as 0x12345200 the source is 2, so an immediate
// follows, and the register offset is 0x12345.
constexpr base::Field kRegister{.shift = 12, .width = 20};

Flow Skip(Command&) { return Flow::kNext; }

// The top six bits name the targets and bit 25 chooses between the interrupt thread and the
// others. Bits outside the masks are dropped. Without bit 25, targets 0x21 post bit 0 to the
// background thread and also wake the sampler.
Flow Signal(Command& command) {
  const uint32_t targets = command.word >> 26;
  if (base::Bit{25}.in(command.word)) {
    if (const uint32_t bits = targets & 0x9) orvThreads.interrupt.Post(bits);
    return Flow::kNext;
  }
  if (const uint32_t bits = targets & 0x7) orvThreads.background.Post(bits);
  if ((targets & 0x20) != 0) SamplerWake();
  return Flow::kNext;
}

/// The value of a write: an immediate of `width` bytes after the word, or a scratch register.
template <unsigned kWidth>
Flow RegWrite(Command& command) {
  const uint32_t source = kSource.in(command.word);
  const uint64_t offset = kRegister.in(command.word);
  uint64_t value = 0;
  if (source == kImmediate) {
    // Sizes passed to Fetch include the four-byte word, so a 64-bit immediate needs 12. The
    // narrower writes, the one-byte form included, carry a four-byte immediate that is cut to
    // width at the write.
    if (!command.Fetch(kWidth == 8 ? 12 : 8)) return Flow::kFault;
    value = kWidth == 8 ? command.U64(4) : command.U32(4);
  } else if (const uint64_t* r = Scratch(source)) {
    value = *r;
  } else {
    return Flow::kFault;
  }
  // The offset comes from the list, so it has to be checked before the register is touched.
  if (!RegisterFits(offset, kWidth)) return Flow::kFault;
  const Registers gpu = Gpu();
  if constexpr (kWidth == 1) {
    gpu.write8(offset, static_cast<uint8_t>(value));
  } else if constexpr (kWidth == 4) {
    gpu.write32(offset, static_cast<uint32_t>(value));
  } else {
    gpu.write64(offset, value);
  }
  return Flow::kNext;
}

// Writes registers from rows in host memory, each a four-byte offset followed by its value. A
// 64-bit table with 3 rows therefore spans 36 bytes.
Flow RegWriteTable(Command& command) {
  if (!command.Fetch(12)) return Flow::kFault;
  const bool wide = base::Field{.shift = 22, .width = 2}.in(command.word) == 2;
  const uint32_t count = command.word >> 24;
  const uint32_t row_size = wide ? 12 : 8;
  const auto rows = HostBytes(command.U64(4), uint64_t{count} * row_size);
  // Tested before `rows`, so an empty table is accepted whatever its address is.
  if (count == 0) return Flow::kNext;
  if (!rows) return Flow::kFault;
  const Registers gpu = Gpu();
  for (uint32_t i = 0; i < count; ++i) {
    const auto row = rows->subspan(i * row_size, row_size);
    const uint32_t offset = *base::Load<base::Le<uint32_t>>(row);
    // Checked row by row: when one row is bad, the rows before it have already been written.
    if (!RegisterFits(offset, wide ? 8 : 4)) return Flow::kFault;
    if (wide) {
      gpu.write64(offset, *base::Load<base::Le<uint64_t>>(row, 4));
    } else {
      gpu.write32(offset, *base::Load<base::Le<uint32_t>>(row, 4));
    }
  }
  return Flow::kNext;
}

template <unsigned kWidth>
Flow RegRead(Command& command) {
  // Reads have no source field; bit 11 picks scratch register 0 or 1 as the destination, which is
  // why that pointer needs no null check. Narrow values are zero-extended.
  const uint64_t offset = kRegister.in(command.word);
  if (!RegisterFits(offset, kWidth)) return Flow::kFault;
  const Registers gpu = Gpu();
  const uint64_t value = kWidth == 8   ? gpu.read64(offset)
                         : kWidth == 4 ? gpu.read32(offset)
                                       : gpu.read8(offset);
  *Scratch(base::Bit{11}.in(command.word) ? 1 : 0) = value;
  return Flow::kNext;
}

/// Reads a poll spins through before it waits between reads.
constexpr uint32_t kPollSpinReads = 1024;
constexpr base::Micros kPollPause{10};

/// Between two reads of a poll; false when the tables were reset while it waited. Only the
/// recovery flag ends a poll that never matches, and the progress check that raises it runs on a
/// lower thread and takes the interrupt lock for its verdict: after a short spin the poll sleeps
/// between reads, without the interrupt lock, so that the check can run. With the scheduler
/// paused it keeps spinning.
bool PollPause(uint32_t reads, uint32_t resets) {
  // The caller counts the read before calling, so reads 1 to 1023 spin and the 1024th is the first
  // to sleep.
  if (reads < kPollSpinReads || _mrl_preemption_disabled) {
    hal::relax();
    return true;
  }
  // The lock is released only if this thread holds it, and taken again before returning, so the
  // caller's locking is the same on both sides of the sleep.
  const bool held = MRL_lock_owner(&orvLocks.interrupt) == __mrl_current_thread;
  if (held) MRL_lock_unlock(&orvLocks.interrupt);
  MRL_thread_sleep(kPollPause);
  if (held) MRL_lock_lock(&orvLocks.interrupt);
  // Compared after the lock is held again, so that a reset during the sleep is noticed before the
  // poll touches the list's state.
  return OrvQueuesResets() == resets;
}

/// Ends when the register matches or the recovery flag is set. A recovery that reset the tables
/// while the poll slept ends the pass: the list it belonged to is gone.
template <bool kWide>
Flow RegPoll(Command& command) {
  // The word is followed by mask and value: 4 + 8 + 8 bytes in the wide form, 4 + 4 + 4 in the
  // narrow one.
  if (!command.Fetch(kWide ? 20 : 12)) return Flow::kFault;
  const uint64_t offset = kRegister.in(command.word);
  if (!RegisterFits(offset, kWide ? 8 : 4)) return Flow::kFault;
  const uint64_t mask = kWide ? command.U64(4) : command.U32(4);
  const uint64_t value = kWide ? command.U64(12) : command.U32(8);
  const Registers gpu = Gpu();
  // Taken before the loop, so a reset during any of the sleeps shows as a difference.
  const uint32_t resets = OrvQueuesResets();
  uint32_t reads = 0;
  // Only the register is masked. A value with bits outside the mask can never match, and such a
  // poll ends only through recovery or a table reset.
  while (((kWide ? gpu.read64(offset) : gpu.read32(offset)) & mask) != value) {
    // Recovery ends the wait without a fault: the handler returns kNext as it does after a match.
    if (RecoveryPending()) break;
    if (!PollPause(++reads, resets)) return Flow::kEndQueue;
  }
  return Flow::kNext;
}

/// Moves to `target` if it lies within the list.
Flow MoveTo(Command& command, uint64_t target) {
  SchedulerSlot& slot = command.Slot();
  // The range is half open, so a target equal to `end` is a fault. An `end` of 0 means that no
  // bounds are set, and the check is left out.
  if (slot.end != 0 && (target < slot.start || target >= slot.end)) return Flow::kFault;
  slot.position = target;
  return Flow::kMoved;
}

// Jumps by an unsigned 24-bit offset from the stream's origin. With bit 7 set the jump is
// conditional and falls through while the condition is 0.
Flow Jump(Command& command) {
  if (base::Bit{7}.in(command.word) && orvProcessor.state.condition == 0) return Flow::kNext;
  return MoveTo(command, command.table.stream_origin + (command.word >> 8));
}

Flow JumpRelative(Command& command) {
  if (base::Bit{7}.in(command.word) && orvProcessor.state.condition == 0) return Flow::kNext;
  // The signed shift keeps the direction: 0xFFFFF000 gives -16. The offset counts from the start
  // of this command, and the later cast to unsigned wraps so that adding it moves backwards.
  const auto offset = static_cast<int32_t>(command.word) >> 8;
  return MoveTo(command, command.position + static_cast<uint64_t>(int64_t{offset}));
}

/// Stores `width` bytes at a list's memory operand.
bool MemoryStore(uint64_t address, uint64_t value, unsigned width) {
  // Any width other than 8 stores the low four bytes. False means the range can't be reached,
  // which the callers turn into a fault.
  const auto bytes = HostBytes(address, width);
  if (!bytes) return false;
  if (width == 8) return base::Store(*bytes, base::Le<uint64_t>(value));
  return base::Store(*bytes, base::Le<uint32_t>(static_cast<uint32_t>(value)));
}

// A four-byte value is zero-extended. An empty result means that the address can't be reached, so
// the callers can keep it apart from a loaded 0.
std::optional<uint64_t> MemoryLoad(uint64_t address, unsigned width) {
  const auto bytes = HostBytes(address, width);
  if (!bytes) return std::nullopt;
  if (width == 8) return *base::Load<base::Le<uint64_t>>(*bytes);
  return uint64_t{*base::Load<base::Le<uint32_t>>(*bytes)};
}

template <unsigned kWidth>
Flow MemWrite(Command& command) {
  // The source is in the top four bits here, unlike in the register writes. The address always
  // follows the word, and an immediate comes after it at byte 12.
  const uint32_t source = command.word >> 28;
  uint64_t value = 0;
  if (source == kImmediate) {
    if (!command.Fetch(12 + kWidth)) return Flow::kFault;
    value = kWidth == 8 ? command.U64(12) : command.U32(12);
  } else {
    if (!command.Fetch(12)) return Flow::kFault;
    const uint64_t* r = Scratch(source);
    if (r == nullptr) return Flow::kFault;
    value = *r;
  }
  return MemoryStore(command.U64(4), value, kWidth) ? Flow::kNext : Flow::kFault;
}

template <unsigned kWidth>
Flow MemRead(Command& command) {
  if (!command.Fetch(12)) return Flow::kFault;
  const auto value = MemoryLoad(command.U64(4), kWidth);
  // Returning before the assignment leaves the scratch register as it was when the load fails.
  if (!value) return Flow::kFault;
  *Scratch(base::Bit{31}.in(command.word) ? 1 : 0) = *value;
  return Flow::kNext;
}

// Opens or closes a context's address space for the commands that follow. Every map needs its
// unmap, and the context must not be 0: OrvMapGPUVA and OrvUnmapGPUVA abort on a misuse instead of
// returning a fault to the list.
Flow GpuVaMap(Command& command) {
  if (!command.Fetch(12)) return Flow::kFault;
  const uint32_t context = base::Field{.shift = 6, .width = 8}.in(command.word);
  const uint64_t length = base::Field{.shift = 14, .width = 14}.in(command.word);
  // Three bits can name 0 to 7, but there are four scratch registers, so 4 and above are refused.
  uint64_t* destination = Scratch(command.word >> 29);
  if (destination == nullptr) return Flow::kFault;
  const uint64_t address = base::Join32(command.U32(8), command.U32(4));
  // Bit 28 set maps and leaves the address in the scratch register, where MemStore and MemLoad can
  // use it as a base. Clear, it unmaps and zeroes the register, so that no stale address remains.
  if (base::Bit{28}.in(command.word)) {
    *destination = OrvMapGPUVA(address, context);
    return Flow::kNext;
  }
  *destination = 0;
  std::atomic_thread_fence(std::memory_order_seq_cst);
  // Cleans `length` bytes from the cache before the mapping can go away; the field allows at most
  // 16383 bytes.
  OrvUnmapGPUVA(address, context, length);
  return Flow::kNext;
}

// Stores at a scratch register plus an unsigned 32-bit offset. An immediate follows the offset at
// byte 8, so the wide form needs 4 + 4 + 8 bytes.
Flow MemStore(Command& command) {
  const uint32_t source = base::Field{.shift = 24, .width = 4}.in(command.word);
  const uint64_t* base_register = Scratch(base::Field{.shift = 28, .width = 3}.in(command.word));
  const bool wide = base::Bit{31}.in(command.word);
  uint64_t value = 0;
  if (source == kImmediate) {
    if (!command.Fetch(wide ? 16 : 12)) return Flow::kFault;
    value = wide ? command.U64(8) : command.U32(8);
  } else {
    if (!command.Fetch(8)) return Flow::kFault;
    const uint64_t* r = Scratch(source);
    if (r == nullptr) return Flow::kFault;
    value = *r;
  }
  if (base_register == nullptr) return Flow::kFault;
  return MemoryStore(*base_register + command.U32(4), value, wide ? 8 : 4) ? Flow::kNext
                                                                           : Flow::kFault;
}

Flow MemLoad(Command& command) {
  if (!command.Fetch(8)) return Flow::kFault;
  const uint64_t* base_register = Scratch(base::Field{.shift = 28, .width = 3}.in(command.word));
  if (base_register == nullptr) return Flow::kFault;
  // The address is computed before the destination is written, so one register can serve as both
  // base and destination.
  const auto value =
      MemoryLoad(*base_register + command.U32(4), base::Bit{31}.in(command.word) ? 8 : 4);
  if (!value) return Flow::kFault;
  *Scratch(base::Bit{27}.in(command.word) ? 1 : 0) = *value;
  return Flow::kNext;
}

Flow SetCondition(Command& command) {
  const uint64_t* r = Scratch(base::Field{.shift = 27, .width = 4}.in(command.word));
  if (r == nullptr) return Flow::kFault;
  // Bit 31 picks the sense of the test: set, the condition holds for a nonzero register; clear,
  // for a zero one. It stays in force until the next SetCondition, for jumps, subcalls and
  // subreturns alike.
  orvProcessor.state.condition = base::Bit{31}.in(command.word) ? (*r != 0) : (*r == 0);
  return Flow::kNext;
}

Flow Alu(Command& command) {
  // From bit 19 upwards the word holds the operation, the first operand, the second operand and,
  // in bit 31, the destination. Only the second operand can be an immediate; a first operand of 2
  // names scratch register 2.
  const uint32_t operation = base::Field{.shift = 19, .width = 4}.in(command.word);
  const uint32_t second = base::Field{.shift = 27, .width = 4}.in(command.word);
  const uint64_t* first = Scratch(base::Field{.shift = 23, .width = 4}.in(command.word));
  uint64_t operand = 0;
  if (second == kImmediate) {
    if (!command.Fetch(12)) return Flow::kFault;
    operand = command.U64(4);
  } else if (const uint64_t* r = Scratch(second)) {
    operand = *r;
  } else {
    return Flow::kFault;
  }
  if (first == nullptr) return Flow::kFault;
  uint64_t& destination = *Scratch(base::Bit{31}.in(command.word) ? 1 : 0);
  switch (operation) {
    case 0:
      destination = *first & operand;
      break;
    case 1:
      destination = *first | operand;
      break;
    case 2:
      destination = *first ^ operand;
      break;
    case 3:
      // Shifting a 64-bit value by 64 or more is undefined in C++, so the amount is taken modulo
      // 64: 65 shifts by 1.
      destination = *first >> (operand & 63);
      break;
    case 4:
      destination = *first << (operand & 63);
      break;
    // An unknown operation leaves the destination unchanged and is not a fault.
    default:
      break;
  }
  return Flow::kNext;
}

Flow AddImmediate(Command& command) {
  const uint64_t* source = Scratch(base::Field{.shift = 27, .width = 4}.in(command.word));
  if (source == nullptr) return Flow::kFault;
  // Sixteen unsigned bits, so one command adds at most 65535 and can't subtract directly. The sum
  // wraps at 64 bits.
  const uint64_t value = base::Field{.shift = 11, .width = 16}.in(command.word);
  *Scratch(base::Bit{31}.in(command.word) ? 1 : 0) = *source + value;
  return Flow::kNext;
}

constexpr uint32_t kTimestampEvents[3] = {0x2B, 0x2A, 0x2C};
using wire::queue_regs::kEndTime, wire::queue_regs::kStartTime;

// The record holds two addresses, of the minimum and of the maximum. From 0 and 0, a run from 100
// to 180 gives 100 and 180, and a later one from 90 to 150 gives 90 and 180. Addresses that can't
// be reached are skipped without a fault.
void MinMaxUpdate(uint64_t record, uint64_t start, uint64_t end) {
  const auto pointers = HostBytes(record, 16);
  if (!pointers) return;
  const uint64_t minimum = *base::Load<base::Le<uint64_t>>(*pointers);
  const uint64_t maximum = *base::Load<base::Le<uint64_t>>(*pointers, 8);
  if (const auto low = MemoryLoad(minimum, 8)) {
    // A minimum of 0 counts as not yet set; otherwise no start time could ever replace it.
    if (*low == 0 || *low > start) (void)MemoryStore(minimum, start, 8);
  }
  if (const auto high = MemoryLoad(maximum, 8)) {
    if (*high < end) (void)MemoryStore(maximum, end, 8);
  }
}

Flow Timestamp(Command& command) {
  if (!command.Fetch(wire::kTimestampSize)) return Flow::kFault;
  const uint64_t now = orvNow().count();
  command.table.start_time = now;
  uint64_t& accumulator = orvProcessor.state.accumulator[command.queue][command.subqueue];
  if (wire::kBeginForm.in(command.word)) {
    command.Slot().start_time = now;
    // Must come before the new address is stored: what was counted so far belongs to the previous
    // accumulator.
    OrvArbAccumulate(command.queue, command.subqueue);
    accumulator = command.U64(4);
    return Flow::kNext;
  }
  // The last delta has to be read while the work's accumulator address is still in place; clearing
  // it first would lose that delta for the host.
  OrvArbAccumulate(command.queue, command.subqueue);
  accumulator = 0;
  // The time registers and trace events exist for three queues, so this also guards the indexing
  // below.
  if (command.queue >= 3) return Flow::kNext;
  const Registers gpu = Gpu();
  using wire::queue_regs::kTime;
  const uint64_t offset = orvSettings.time_offset.count();
  const uint64_t start = kTime.in(gpu.read64(kStartTime[command.queue])) + offset;
  const uint64_t end = kTime.in(gpu.read64(kEndTime[command.queue])) + offset;
  if (TraceOn(0))
    gpu_trace(kTimestampEvents[command.queue], command.U32(28), command.subqueue, start, end);
  if (const uint64_t record = command.U64(12)) MinMaxUpdate(record, start, end);
  return Flow::kNext;
}

Flow Trace(Command& command) {
  if (!command.Fetch(36)) return Flow::kFault;
  // The event is the upper half of the word, and the low five bits of its upper byte select the
  // trace group: event 0x0312 belongs to group 3.
  const uint32_t event = command.word >> 16;
  if (TraceOn(event >> 8 & 0x1F))
    gpu_trace(event, 0, command.U64(4), command.U64(12), command.U64(20), command.U64(28));
  return Flow::kNext;
}

Flow PbSelect(Command& command) {
  const uint32_t buffer = base::Field{.shift = 17, .width = 8}.in(command.word);
  const bool vertex = base::Bit{25}.in(command.word);
  const uint32_t subqueue = base::Field{.shift = 26, .width = 4}.in(command.word);
  // kNoBuffer itself is allowed and reaches OrvPBSelect; only larger numbers are refused.
  if (subqueue >= kSubqueues || (buffer > wire::kNoBuffer)) return Flow::kFault;
  const bool bind = base::Bit{30}.in(command.word);
  const bool forget = base::Bit{31}.in(command.word);
  return OrvPBSelect(buffer, vertex, subqueue, bind, forget) ? Flow::kNext : Flow::kFault;
}

Flow SaveRestore(Command& command, bool save) {
  if (!command.Fetch(12)) return Flow::kFault;
  const uint32_t unit = command.word >> 28;
  // Other units are passed over without a fault.
  if (unit > 1) return Flow::kNext;
  return OrvResumeState(unit, command.U64(4), save) ? Flow::kNext : Flow::kFault;
}
Flow SaveState(Command& command) { return SaveRestore(command, true); }
Flow RestoreState(Command& command) { return SaveRestore(command, false); }

Flow Subcall(Command& command) {
  if (!command.Fetch(12)) return Flow::kFault;
  if (base::Bit{30}.in(command.word) && orvProcessor.state.condition == 0) return Flow::kNext;
  // Twelve bytes is this command's own length, so the return lands on the command after it. A slot
  // keeps one return position, and a nested call replaces it.
  command.Slot().return_position = command.position + 12;
  return MoveTo(command, command.U64(4));
}

Flow Subreturn(Command& command) {
  if (base::Bit{31}.in(command.word) && orvProcessor.state.condition == 0) return Flow::kNext;
  // Goes through MoveTo, so the return position is held to the list's bounds like any jump target.
  return MoveTo(command, command.Slot().return_position);
}

Flow RegCopy(Command& command) {
  const uint32_t count = command.word >> 7;
  // The limit is tested first, which keeps the size product small: at most 4 + 16 * 1024 = 16388
  // bytes.
  if (count > 1024 || !command.Fetch(4 + 16 * count)) return Flow::kFault;
  const bool to_memory = base::Bit{6}.in(command.word);
  const Registers gpu = Gpu();
  for (uint32_t i = 0; i < count; ++i) {
    // Entries are 16 bytes apart: an eight-byte address, a four-byte register offset and four
    // bytes that are not read. They run in order, so a fault leaves the earlier copies done.
    const uint64_t address = command.U64(4 + 16 * i);
    const uint32_t offset = command.U32(12 + 16 * i);
    if (!RegisterFits(offset, 8)) return Flow::kFault;
    if (to_memory) {
      if (!MemoryStore(address, gpu.read64(offset), 8)) return Flow::kFault;
    } else {
      const auto value = MemoryLoad(address, 8);
      if (!value) return Flow::kFault;
      gpu.write64(offset, *value);
    }
  }
  return Flow::kNext;
}

}  // namespace

namespace {

struct CommandRow {
  wire::opcode::Opcode opcode;
  Handler handler;
};

namespace opcode = wire::opcode;
constexpr CommandRow kCommands[] = {
    {opcode::WAIT_EVENT, WaitEvent},
    {opcode::SIGNAL, Signal},
    {opcode::REG_WRITE8, RegWrite<1>},
    {opcode::REG_WRITE32, RegWrite<4>},
    {opcode::REG_WRITE64, RegWrite<8>},
    {opcode::REG_WRITE_TABLE, RegWriteTable},
    {opcode::REG_READ8, RegRead<1>},
    {opcode::REG_READ32, RegRead<4>},
    {opcode::REG_READ64, RegRead<8>},
    {opcode::REG_POLL32, RegPoll<false>},
    {opcode::REG_POLL64, RegPoll<true>},
    {opcode::JUMP, Jump},
    {opcode::MEM_WRITE32, MemWrite<4>},
    {opcode::MEM_WRITE64, MemWrite<8>},
    {opcode::MEM_READ32, MemRead<4>},
    {opcode::MEM_READ64, MemRead<8>},
    {opcode::GPU_VA_MAP, GpuVaMap},
    {opcode::MEM_STORE, MemStore},
    {opcode::MEM_LOAD, MemLoad},
    {opcode::SET_CONDITION, SetCondition},
    {opcode::ALU, Alu},
    {opcode::ADD_IMMEDIATE, AddImmediate},
    {opcode::END, End},
    {opcode::TIMESTAMP, Timestamp},
    {opcode::TRACE, Trace},
    {opcode::PB_SELECT, PbSelect},
    {opcode::SAVE_STATE, SaveState},
    {opcode::RESTORE_STATE, RestoreState},
    {opcode::SUBCALL, Subcall},
    {opcode::SUBRETURN, Subreturn},
    {opcode::JUMP_RELATIVE, JumpRelative},
    {opcode::WORK_MARK, WorkMark},
    {opcode::PIXEL_RELOAD, PixelReload},
    {opcode::REG_COPY, RegCopy},
    {opcode::START_VERTEX, StartVertex},
    {opcode::FINISH_VERTEX, FinishVertex},
    {opcode::START_PIXEL, StartPixel},
    {opcode::FINISH_PIXEL, FinishPixel},
    {opcode::START_PIXEL_RESUME, StartPixelResume},
    {opcode::FINISH_PIXEL_RESUME, FinishPixelResume},
    {opcode::STOP_QUEUES, StopQueues},
    {opcode::COMPUTE_PREEMPT, ComputePreempt},
    {opcode::START_COMPUTE, StartCompute},
    {opcode::FINISH_COMPUTE, FinishCompute},
};

/// Every opcode that no row names steps over its word.
constexpr std::array<Handler, opcode::kCount> MakeTable() {
  std::array<Handler, opcode::kCount> table{};
  table.fill(Skip);
  // Runs at compile time, where an opcode outside the table is a compile error. If two rows named
  // the same opcode, the later one would win.
  for (const CommandRow& row : kCommands) table[row.opcode] = row.handler;
  return table;
}

}  // namespace

// Constant initialisation puts the table in place before any code runs, so lookups don't depend on
// start-up order.
constinit const std::array<Handler, wire::opcode::kCount> kCommandTable = MakeTable();

}  // namespace gpufw::controllist
