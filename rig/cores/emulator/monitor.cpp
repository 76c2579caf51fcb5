/*
 * Starts QEMU on two shared memory files, the monitor's and the board's, and then talks to the
 * monitor in strict alternation: the monitor raises a request number, the rig fills in the slot
 * and answers with the same number. Each operation, from running the image to translating an
 * address, is one such exchange, and returns when the next request has arrived. A waiting side
 * either polls the slot or sleeps on a pipe until the other writes a byte. Run() also rebuilds the
 * second-stage tables when the bus has changed.
 */
#include "rig/cores/emulator/monitor.h"

#include <algorithm>
#include <string>
#include <tuple>
#include <utility>

#include <fcntl.h>
#include <sys/mman.h>

#include "hal/wire/system_registers.h"
#include "rig/cores/emulator/system_call.h"

extern "C" const std::byte rig_monitor_code_begin[], rig_monitor_code_end[];

namespace rig::emulator {
namespace {

using namespace std::chrono_literals;

// The board's file follows the monitor's in QEMU's memory, so its first byte is at 0x41000000.
constexpr uint64_t kBoardRamBase = MONITOR_MEMORY_BASE + MONITOR_MEMORY_SIZE;

/// Long enough for the other side to wake up, so that two sleepers can get back to polling.
constexpr auto kPollTime = 80us;
/// About the same time in turns of the monitor's loop.
constexpr uint32_t kMonitorPollTurns = 20'000;

constexpr uint64_t kQemuCounterHz = 62'500'000;
constexpr uint64_t kHeartbeatsPerSecond = 10;

/// QEMU's descriptors, in the order in which it inherits them.
enum Inherited { kToMonitor = ChildProcess::kFirstDescriptor, kToRig, kMemory, kRam, kDebugger };
// The monitor's code has these two numbers built in, so the order of the descriptors handed to
// QEMU must match.
static_assert(kToMonitor == FD_TO_MONITOR && kToRig == FD_TO_RIG);

Descriptor CreateMemoryFile() {
  Descriptor file(Checked(memfd_create("monitor", MFD_CLOEXEC), "memfd_create"));
  Checked(ftruncate(file.number(), MONITOR_MEMORY_SIZE), "ftruncate");
  return file;
}

std::byte* MapMemory(const Descriptor& file) {
  void* memory =
      mmap(nullptr, MONITOR_MEMORY_SIZE, PROT_READ | PROT_WRITE, MAP_SHARED, file.number(), 0);
  // mmap reports failure by its own pointer value, which is turned here into the -1 that the other
  // calls give.
  Checked(memory == MAP_FAILED ? -1 : 0, "mmap");
  return static_cast<std::byte*>(memory);
}

/// The reading end, then the writing end.
std::pair<Descriptor, Descriptor> CreatePipe() {
  int ends[2];
  Checked(pipe2(ends, O_CLOEXEC), "pipe2");
  return {Descriptor(ends[0]), Descriptor(ends[1])};
}

std::string MemoryBackend(const std::string& id, int descriptor, uint64_t size) {
  return "memory-backend-file,share=on,id=" + id + ",size=" + std::to_string(size) +
         ",mem-path=/proc/self/fd/" + std::to_string(descriptor);
}

std::vector<std::string> QemuCommand(const Monitor::Options& options) {
  // clang-format off
  std::vector<std::string> command = {
      "qemu-system-aarch64", "-nodefaults", "-no-user-config", "-display", "none",
      "-machine", "virt,virtualization=on,gic-version=2,acpi=off,dump-guest-core=off",
      "-cpu", "cortex-a76",
      "-accel", "tcg,thread=multi,tb-size=128",
      // Unless there could be a second processor, QEMU drops the barriers that the slot needs.
      "-smp", "1,maxcpus=2",
      // Two nodes are the way to lay two files end to end.
      "-m", std::to_string(MONITOR_MEMORY_SIZE + RamFile::kSize) + "B",
      "-object", MemoryBackend("monitor", kMemory, MONITOR_MEMORY_SIZE),
      "-object", MemoryBackend("board", kRam, RamFile::kSize),
      "-numa", "node,memdev=monitor,cpus=0-1",
      "-numa", "node,memdev=board",
      "-semihosting-config", "enable=on,target=native",
      "-device", "loader,cpu-num=0,addr=" + std::to_string(MONITOR_MEMORY_BASE + MONITOR_CODE_OFFSET),
  };
  if (options.debugger_socket) {
    command.insert(command.end(), {
        "-chardev", "socket,id=gdb,server=on,wait=off,nodelay=on,fd=" + std::to_string(kDebugger),
        "-gdb", "chardev:gdb", "-S"});
  }
  // clang-format on
  return command;
}

}  // namespace

void Monitor::Unmap::operator()(std::byte* memory) const { munmap(memory, MONITOR_MEMORY_SIZE); }

Monitor::Monitor(Bus& bus, const Options& options)
    : bus_(bus),
      memory_file_(CreateMemoryFile()),
      memory_(MapMemory(memory_file_)),
      slot_(*new(memory_.get() + MONITOR_SLOT_OFFSET) Slot{}),
      tables_({memory_.get() + MONITOR_TABLES_OFFSET, memory_.get() + MONITOR_MEMORY_SIZE},
              MONITOR_MEMORY_BASE + MONITOR_TABLES_OFFSET) {
  // The code has to be in place before QEMU starts, as its processor begins at this offset.
  std::copy(rig_monitor_code_begin, rig_monitor_code_end, memory_.get() + MONITOR_CODE_OFFSET);
  slot_.processor_id = options.processor_id;
  // Without a debugger this is 6,250,000 ticks, a tenth of a second of QEMU's counter.
  slot_.heartbeat_ticks = options.debugger_socket ? 0 : kQemuCounterHz / kHeartbeatsPerSecond;

  // A local, so the rig's copy of this writing end closes when the constructor returns. If the rig
  // kept it, read would never report the end of the pipe after QEMU has died, and the rig would
  // sleep forever.
  Descriptor to_rig;
  std::tie(monitors_end_, to_monitor_) = CreatePipe();
  std::tie(from_monitor_, to_rig) = CreatePipe();
  std::vector<int> inherited = {monitors_end_.number(), to_rig.number(), memory_file_.number(),
                                bus.ram_file().descriptor()};
  // Has to be the last entry, because QEMU's command line expects it at number 7.
  if (options.debugger_socket) inherited.push_back(*options.debugger_socket);
  qemu_.emplace(ChildProcess::Options{.command = QemuCommand(options), .descriptors = inherited});
}

/// What cannot be mapped stays out, and works through traps as registers do.
void Monitor::MapRam() {
  const RamFile& file = bus_.ram_file();
  tables_.Clear();
  for (const Bus::Region& region : bus_.regions()) {
    if (!region.ram || !region.writable || !file.Holds(region.ram)) continue;
    const uint64_t offset = file.OffsetOf(region.ram);
    // One test covers three values, since a low bit set in any of them survives the OR. With pages
    // of 4 KiB, base 0x80000, size 0x2000 and offset 0x800 give 0x82800, and the region is left
    // out.
    if ((region.base | region.size | offset) % Stage2Tables::kPageSize != 0) continue;
    tables_.Map(region.base, kBoardRamBase + offset, region.size);
  }
  mapped_generation_ = bus_.generation();
  // The processor may still hold translations from the former tables, and would go on using them
  // without this.
  Exchange(Command::kFlushTlb);
}

void Monitor::Reset(uint64_t entry, uint64_t argument) {
  SleepUntilRequest();  // The first time, QEMU may still be starting.
  slot_.pc = entry;
  slot_.x = {argument};
  // Kept for the next Run() instead of being sent now, as a change of the bus may need a flush
  // first, which is an exchange of its own.
  next_command_ = Command::kReset;
}

Cause Monitor::Run(bool irq, bool fiq) {
  if (mapped_generation_ != bus_.generation()) MapRam();
  slot_.pending = (irq ? kIrqPending : 0) | (fiq ? kFiqPending : 0);
  // Puts kResume back in the same step, so a reset is sent once.
  Exchange(std::exchange(next_command_, Command::kResume));
  return slot_.cause;
}

std::optional<uint64_t> Monitor::Translate(uint64_t address) {
  slot_.argument = address;
  Exchange(Command::kTranslate);
  if (hal::par::kFailed.in(slot_.argument)) return std::nullopt;
  // The slot's argument carries the address out and the result back. With pages of 4 KiB, address
  // 0x1234 on a page found at 0x80000 gives 0x80234.
  return (slot_.argument & hal::par::kPage.mask()) | address % Stage2Tables::kPageSize;
}

ImageException Monitor::LastException() {
  Exchange(Command::kLastException);
  return slot_.last_exception;
}

void Monitor::Exchange(Command command) {
  slot_.command = command;
  slot_.poll_budget = policy_.polling() ? kMonitorPollTurns : 0;
  // The number announces the answer, so the command and the budget are written before it. The
  // sleep flag is read after it: read earlier, it could miss a monitor that was just going to
  // sleep, and nobody would wake it.
  slot_.answer_number = ++answers_;
  if (slot_.monitor_asleep) {
    const char token = 0;
    Checked(TEMP_FAILURE_RETRY(write(to_monitor_.number(), &token, sizeof(token))), "write");
  }
  AwaitRequest();
}

void Monitor::AwaitRequest() {
  const bool arrived = policy_.polling() && PollForRequest();
  if (!arrived) SleepUntilRequest();
  policy_.Record(/*slept=*/!arrived);
}

// After the third answer both numbers are 3, and a request numbered 4 makes them differ. Testing
// for inequality keeps this right when the counters wrap.
bool Monitor::HasRequest() const { return slot_.request_number != answers_; }

bool Monitor::PollForRequest() const {
  const auto deadline = std::chrono::steady_clock::now() + kPollTime;
  while (!HasRequest()) {
    if (std::chrono::steady_clock::now() > deadline) return false;
  }
  return true;
}

void Monitor::SleepUntilRequest() {
  // The flag goes up before the first test, so a request that comes between the test and the read
  // still finds it set and rings. A leftover token only causes another test.
  slot_.rig_asleep = true;
  while (!HasRequest()) {
    char tokens[16];  // More than one if an earlier ring found the rig already awake.
    const ssize_t count = TEMP_FAILURE_RETRY(read(from_monitor_.number(), tokens, sizeof(tokens)));
    // A count of zero is the end of the pipe: no process holds its writing end any more.
    if (Checked(count, "read") == 0) Fail("qemu-system-aarch64 has ended");
  }
  slot_.rig_asleep = false;
}

}  // namespace rig::emulator
