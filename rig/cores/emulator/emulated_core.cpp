/*
 * Runs an image in turns: each pass lets the monitor execute it up to its next trap, carries out
 * against the board what the trapped instruction asked for, and edits the register slot so that
 * the image goes on with the result. Traps come from instructions that the rewriter replaced and
 * from accesses that no mapped RAM answers. A reset is only noted when asked for and takes effect
 * at the start of a Run(). The report functions read the same slot and follow the image's stack
 * through its own address translation.
 */
#include "rig/cores/emulator/emulated_core.h"

#include <utility>

#include "base/arithmetic.h"
#include "base/bits.h"
#include "rig/cores/emulator/loader.h"
#include "rig/cores/emulator/syndrome.h"

namespace rig {
namespace {

namespace syndrome = emulator::syndrome;
using emulator::Cause;
using emulator::Debugger;

constexpr uint64_t kInstructionSize = 4;
constexpr uint64_t kPageSize = emulator::Stage2Tables::kPageSize;
constexpr unsigned kFramePointer = 29;
constexpr unsigned kZeroRegister = 31;
constexpr size_t kDeepestBacktrace = 48;

std::unique_ptr<Debugger> DebuggerFor(const Core& core) {
  if (!core.board().options().gdb || Debugger::InUse()) return nullptr;
  return std::make_unique<Debugger>(core.file().path(), core.image().load_address);
}

/// What a load that `abort` describes leaves in its register.
uint64_t Extended(uint64_t value, unsigned size, uint64_t abort) {
  // Sign extension goes to 64 bits first and the cut to the register's width comes after. A signed
  // byte 0x80 becomes 0xFFFFFFFFFFFFFF80 in a wide register and 0xFFFFFF80 in a narrow one, whose
  // upper half reads as zero.
  if (syndrome::kSignExtend.in(abort)) {
    value = base::Field{.shift = 0, .width = 8 * size}.signed_in(value);
  }
  return syndrome::kWideRegister.in(abort) ? value : base::Low32(value);
}

}  // namespace

// The debugger must be built before the monitor, which passes its socket on to QEMU; the order of
// the members in the class ensures that.
EmulatedCore::EmulatedCore(Board& board, ImageInfo info, std::string path)
    : Core(board, std::move(info), std::move(path)),
      debugger_(DebuggerFor(*this)),
      monitor_(board.bus(),
               {.processor_id = image().midr,
                .debugger_socket = debugger_ ? std::optional(debugger_->socket()) : std::nullopt}),
      ram_(board.bus().AddRam(image().name, image().load_address,
                              base::AlignUp(image().ram_size, kPageSize))) {}

EmulatedCore::~EmulatedCore() {
  board().bus().Remove(image().name);
  board().bus().ram_file().Wipe(ram_);
}

// Power and turns.

// QEMU keeps what it has translated, which is sound because every load leaves the same code.
void EmulatedCore::LoadImage() {
  // Clears what an earlier boot left, since the loader copies only bytes that the file holds and
  // relies on zeros elsewhere.
  board().bus().ram_file().Wipe(ram_);
  emulator::LoadImage(file(), ram_, rewriter_);
}

void EmulatedCore::Run() {
  try {
    // The exchange empties the request before the image runs, so one found set after a trap is new
    // and ends this turn.
    if (reset_argument_) monitor_.Reset(image().load_address, *std::exchange(reset_argument_, {}));
    do {
      RunToNextTrap();
      ServeTrap();
    } while (!reset_argument_ && !TurnIsOver());
  } catch (const Failure& failure) {
    Fail("%s: %s", image().name.c_str(), failure.what());
  }
}

void EmulatedCore::RunToNextTrap() {
  // The watchdog counts from the first heartbeat of this call, not from its start, and any trap
  // ends the call and with it the count. Only an image that computes without trapping can use up
  // the limit.
  std::optional<Duration> busy_since;
  for (;;) {
    const Cause cause = monitor_.Run(irq(), fiq());
    // Recorded before the failures below, since a backtrace starts from it.
    site_ = monitor_.slot().pc;
    if (cause == Cause::kTrap) return;
    if (cause != Cause::kHeartbeat) {
      Fail("the monitor itself faulted, with syndrome %#lx", monitor_.slot().syndrome);
    }
    const Duration used = monitor_.ProcessorTime();
    if (!busy_since) busy_since = used;
    if (used - *busy_since > board().options().watchdog) FailAsHung();
  }
}

// Traps.

void EmulatedCore::ServeTrap() {
  const uint64_t trap = monitor_.slot().syndrome;
  switch (syndrome::kClass.as<syndrome::Class>(trap)) {
    case syndrome::Class::kHypervisorCall:
      return ServeRewrittenInstruction();
    case syndrome::Class::kDataAbort:
      return ServeAccess();
    case syndrome::Class::kInstructionAbort:
      Fail("nothing answers an instruction fetch at %#lx", FaultBusAddress());
    default:
      Fail("this board has nothing for an instruction that traps with syndrome %#lx", trap);
  }
}

void EmulatedCore::ServeRewrittenInstruction() {
  using Kind = emulator::RewrittenInstruction::Kind;
  // For a call at 0x1000 the slot's pc is 0x1004 and the site becomes 0x1000. The pc itself stays,
  // so the image resumes behind the call.
  site_ -= kInstructionSize;  // A call returns to the instruction after it.
  const auto number = syndrome::kCallNumber.as<uint16_t>(monitor_.slot().syndrome);
  const emulator::RewrittenInstruction* const instruction = rewriter_.Find(number);
  if (!instruction) Fail("nothing answers hypervisor call %#x", number);

  const unsigned operand = instruction->general_register;
  switch (instruction->kind) {
    case Kind::kReadRegister:
      return SetGeneralRegister(operand, ReadRegister(instruction->system_register));
    case Kind::kWriteRegister:
      return WriteRegister(instruction->system_register, GeneralRegister(operand));
    case Kind::kWaitForInterrupt:
      return Wait();
    case Kind::kRelax:
      return Spin();
    case Kind::kStop:
      return Halt();
  }
}

void EmulatedCore::ServeAccess() {
  const uint64_t abort = monitor_.slot().syndrome;
  const uint64_t address = FaultBusAddress();
  // Here the fault address is the one being translated, so its low bits say nothing about the
  // table entry and only the page is reported.
  if (syndrome::kTableWalk.in(abort)) {
    Fail("nothing answers a read of a translation table at %#lx",
         base::AlignDown(address, kPageSize));
  }
  // Without a description the syndrome gives neither size nor register, so the access cannot be
  // carried out on the image's behalf.
  if (!syndrome::kDescribed.in(abort)) {
    Fail("nothing answers a pair, vector or write-back %s at %#lx, which is not RAM",
         syndrome::kWrite.in(abort) ? "write" : "read", address);
  }

  const unsigned size = 1u << syndrome::kSizeLog2.in(abort);
  const auto operand = syndrome::kRegister.as<unsigned>(abort);
  if (syndrome::kWrite.in(abort)) {
    // Only the stored bytes count: a one-byte store of 0x1234 writes 0x34.
    WriteBus(address, size, GeneralRegister(operand) & base::LowBits(8 * size));
  } else {
    SetGeneralRegister(operand, Extended(ReadBus(address, size), size, abort));
  }
  // Unlike a call, an abort leaves the pc on the instruction itself, which would otherwise trap
  // again without end.
  monitor_.slot().pc += kInstructionSize;
}

uint64_t EmulatedCore::FaultBusAddress() {
  const emulator::Slot& slot = monitor_.slot();
  // The page number and the offset within the page come from different registers. With pages of 4
  // KiB, page 0x9000 and a fault address ending in 0x018 give 0x9000018.
  return syndrome::kFaultPage.in(slot.fault_page) * kPageSize + slot.fault_address % kPageSize;
}

// In the instructions served here, number 31 is the zero register: it reads as zero and drops what
// is written, so entry 31 of the slot is not used for it.
uint64_t EmulatedCore::GeneralRegister(unsigned number) {
  return number == kZeroRegister ? 0 : monitor_.slot().x[number];
}

void EmulatedCore::SetGeneralRegister(unsigned number, uint64_t value) {
  if (number != kZeroRegister) monitor_.slot().x[number] = value;
}

// Reports.

std::string EmulatedCore::DescribeThreads() {
  if (reset_argument_) return "  it has not left reset\n";
  try {
    return "  its current thread is in\n" + FormatBacktrace(CallSites()) + DescribeLastException();
  } catch (const Failure& failure) {
    return Format("  %s\n", failure.what());
  }
}

// Each frame record holds the caller's frame pointer and, eight bytes above, the return address;
// the call is the instruction before that. A null or unreadable record ends the walk, and the
// depth limit ends it when damaged records form a loop.
std::vector<uint64_t> EmulatedCore::CallSites() {
  std::vector<uint64_t> sites = {AsLinked(site_)};
  uint64_t frame = GeneralRegister(kFramePointer);
  while (frame != 0 && sites.size() < kDeepestBacktrace) {
    const std::optional<uint64_t> callers_frame = Peek(frame);
    const std::optional<uint64_t> return_address = Peek(frame + sizeof(uint64_t));
    if (!callers_frame || !return_address || *return_address == 0) break;
    sites.push_back(AsLinked(*return_address - kInstructionSize));
    frame = *callers_frame;
  }
  return sites;
}

std::optional<uint64_t> EmulatedCore::Peek(uint64_t address) {
  const std::optional<uint64_t> bus_address = monitor_.Translate(address);
  if (!bus_address || !board().bus().TryBytes(*bus_address, sizeof(uint64_t))) return std::nullopt;
  return board().bus().Load<uint64_t>(*bus_address);
}

/// Until the MMU is on, code runs where it was loaded.
uint64_t EmulatedCore::AsLinked(uint64_t address) const {
  // Both differences are unsigned, so an address below a base wraps to a huge number and one
  // comparison checks both ends. With an image loaded at 0x80000 and linked at 0xFFFF000000000000,
  // 0x80124 becomes 0xFFFF000000000124.
  const uint64_t offset = address - image().load_address;
  const bool linked = address - image().virtual_base < ram_.size();
  return !linked && offset < ram_.size() ? image().virtual_base + offset : address;
}

/// An image that faults before its own reporting works can tell nobody, so the report does.
std::string EmulatedCore::DescribeLastException() {
  const emulator::ImageException last = monitor_.LastException();
  const auto kind = syndrome::kClass.as<syndrome::Class>(last.syndrome);
  // A supervisor call is a deliberate exception, not a fault, so it is left out of the report.
  if (last.syndrome == 0 || kind == syndrome::Class::kSupervisorCall) return "";
  return Format("  its exception registers hold ESR %#lx, FAR %#lx and ELR\n", last.syndrome,
                last.fault_address) +
         FormatBacktrace(std::array{AsLinked(last.pc)});
}

}  // namespace rig
