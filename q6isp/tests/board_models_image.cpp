// An image that drives the camera board's models through nothing but register windows and the
// platform's interrupt manager, one job a boot, and prints what it saw for its scenario to judge.
#include <array>
#include <bit>
#include <cinttypes>

#include "base/bits.h"
#include "hal/cpu.h"
#include "hal/registers.h"
#include "q6isp/drivers/FE/wire/config_block.h"
#include "q6isp/drivers/FE/wire/interrupt_lines.h"
#include "q6isp/drivers/GPIO/wire/gpio.h"
#include "q6isp/drivers/I2C/wire/i2c_master.h"
#include "q6isp/drivers/SPMI/wire/spmi.h"
#include "q6isp/drivers/timer/wire/isp_timer.h"
#include "q6isp/tests/board_models_jobs.h"
#include "vrn/bsp/wire/host_interface.h"
#include "vrn/bsp/wire/memory_map.h"
#include "vrn/core/CLogger.h"
#include "vrn/os/environment.h"
#include "vrn/os/interrupts.h"
#include "vrn/os/os.h"
#include "vrn/os/owned.h"

using namespace board_test;
namespace wire = q6isp::wire;

namespace {

constexpr hal::Window kScratch{
    hal::Address(bsp::wire::kHostInterfaceBase + bsp::wire::host_interface::kScratch)};
constexpr hal::Window kConfigBlock{hal::Address(wire::config_block::kBase)};

// The register index becomes a byte offset, so step register 2 is read at offset 8. The test is
// "less than", so a step that was already passed returns at once instead of blocking.
void AwaitStep(uint32_t step) {
  while (kScratch.read32(kStepRegister * sizeof(uint32_t)) < step) os::Sleep(1);
}

uint64_t Ticks() { return hal::Counter().count(); }

/// Spins with relax() until `ticks` of the system counter have passed.
void SpinFor(uint64_t ticks) {
  const uint64_t end = Ticks() + ticks;
  while (Ticks() < end) hal::relax();
}

/// What a handler saw: the time and a register's word, before and after its acknowledge.
struct Sighting {
  uint64_t ticks;
  uint32_t before;
  uint32_t after;
};

// Carries what a handler saw to the task that prints it. With `semaphore` left 0, as the timer job
// leaves it, the handler just records; a job that waits stores its semaphore here before it calls
// Listen().
template <size_t N>
struct Sightings {
  std::array<Sighting, N> seen{};
  size_t count = 0;
  os::Semaphore semaphore = 0;

  void Note(uint32_t before, uint32_t after) {
    // Sightings beyond the first N are dropped, but the semaphore below is still signalled, so a
    // waiting task wakes even when the array is full.
    if (count < N) seen[count++] = {Ticks(), before, after};
    if (semaphore != 0) os::SignalFromInterrupt(semaphore);
  }
};

void Listen(int number, CISRManager::NumberedHandler handler, void* context) {
  // Registered before the unmask, so that a line already pending finds its handler.
  CISRManager::instance->Register(number, handler, context);
  CISRManager::instance->Unmask(number);
}

// The time code.

/// The time code, and the system counter just before and just after the read that latches it.
struct Reading {
  uint64_t count;
  uint64_t before;
  uint64_t after;
};

Reading ReadTimeCode() {
  const uint64_t before = Ticks();
  // The low word goes first because its read latches the time code; the high word read afterwards
  // then belongs to the same count.
  const uint32_t low = kConfigBlock.read32(wire::config_block::kTimeCodeLow);
  const uint64_t after = Ticks();
  return {base::Join32(kConfigBlock.read32(wire::config_block::kTimeCodeHigh), low), before, after};
}

/// Prints the counts of about a millisecond, and the least and the most system counter ticks that
/// can have passed between the two reads.
void CountOneMillisecond(const char* what, uint32_t control) {
  kConfigBlock.write32(wire::config_block::kTimeCodeControl, control);
  const Reading first = ReadTimeCode();
  SpinFor(base::kCounterHz / 1000);
  const Reading last = ReadTimeCode();
  // The latch falls somewhere between `before` and `after`, hence two bounds. With a first read
  // between ticks 100 and 110 and a last one between 24110 and 24120, the span is 24000 to 24020
  // ticks.
  CLogger::Print("%s: %" PRIu64 " in %" PRIu64 " to %" PRIu64 " ticks\n", what,
                 last.count - first.count, last.before - first.after, last.after - first.before);
}

void CheckTimeCode() {
  using namespace wire::config_block;
  CountOneMillisecond("mode 2", kTimeCodeEnable.mask() | kTimeCodeMode.of(2));
  CountOneMillisecond("mode 0", kTimeCodeEnable.mask() | kTimeCodeMode.of(0));
  // Mode 2 again but without the enable bit, so the printed count shows what the disabled time
  // code does.
  CountOneMillisecond("off", kTimeCodeMode.of(2));
}

// Timer 1, periodic at 2 ms.

constinit Sightings<8> timer_sightings;
constexpr hal::Window kTimer1{hal::Address(wire::isp_timer::Base(1))};

int ServeTimer(void*, int) {
  using namespace wire::isp_timer;
  const uint32_t status = kTimer1.read32(kInterruptStatus);
  kTimer1.write32(kInterruptStatus, status);
  // The status is read again after the acknowledge, so the printed pair shows whether writing the
  // bits back cleared them.
  timer_sightings.Note(status, kTimer1.read32(kInterruptStatus));
  return 0;
}

void CheckTimer() {
  using namespace wire::isp_timer;
  const hal::Window timer = kTimer1;
  Listen(kFirstLine + 1, ServeTimer, nullptr);
  const uint64_t start = Ticks();
  timer.write32(kConfig, kAutoReload.mask());
  // At 24 counts a microsecond, 48,000 counts are the 2 ms period.
  timer.write32(kTarget, 48'000);
  timer.write32(kInterruptEnable, kTargetReached.mask());
  timer.write32(kControl, kClear.mask() | kEnable.mask());
  // Seven milliseconds hold the expiries at 2, 4 and 6 ms; the timer is disabled before the one
  // due at 8 ms.
  SpinFor(7 * base::kCounterHz / 1000);
  timer.write32(kControl, 0);
  // Leaves time for more than two further periods, so an expiry after the disable would show up in
  // the count printed below.
  SpinFor(5 * base::kCounterHz / 1000);
  for (size_t index = 0; index < timer_sightings.count; ++index) {
    const Sighting& seen = timer_sightings.seen[index];
    CLogger::Print("timer at %" PRIu64 " us: %#x then %#x\n", (seen.ticks - start) / 24,
                   seen.before, seen.after);
  }
  CLogger::Print("timer expired %zu times\n", timer_sightings.count);
}

// The configuration block.

constinit Sightings<8> line_sightings;

/// Serves an ISP line as the block's driver does: each source of the row in order.
int ServeIspLine(void*, int number) {
  // The row is dereferenced unchecked: register this handler just for lines that have one.
  const wire::InterruptLineRow& row = *wire::LineRow(number);
  for (const wire::InterruptLineEntry& entry : row.entries) {
    if (entry.source == wire::kEndOfLine) break;
    const uint32_t pending = kConfigBlock.read32(entry.status) & entry.mask;
    if (pending == 0) continue;
    // Writes back just the bits read as pending, so that a bit of this source raised since the
    // read is not acknowledged unseen.
    kConfigBlock.write32(entry.status, pending);
    line_sightings.Note(number << 8 | entry.source, pending);
  }
  return 0;
}

void PrintLineSightings() {
  for (size_t index = 0; index < line_sightings.count; ++index) {
    const Sighting& seen = line_sightings.seen[index];
    CLogger::Print("line %u source %u: %#x\n", seen.before >> 8, seen.before & 0xFF, seen.after);
  }
  // Emptied so that the next call prints just what came after this one.
  line_sightings.count = 0;
}

void CheckConfigurationBlock() {
  const os::OwnedSemaphore served;
  line_sightings.semaphore = served;
  // Front-end and back-end done bit 3, and every bit of both sensor-interface-0 sources.
  kConfigBlock.write32(wire::SourceEntry(67)->enable, 0x8);
  kConfigBlock.write32(wire::SourceEntry(68)->enable, 0x8);
  // Both sources' masks go into one word, the enable register looked up for source 2.
  kConfigBlock.write32(wire::SourceEntry(2)->enable,
                       wire::SourceEntry(2)->mask | wire::SourceEntry(22)->mask);
  CLogger::Print("enabled\n");
  AwaitStep(1);
  Listen(86, ServeIspLine, nullptr);
  os::Wait(served);
  PrintLineSightings();
  CLogger::Print("line 86 served\n");
  Listen(33, ServeIspLine, nullptr);
  Listen(48, ServeIspLine, nullptr);
  CLogger::Print("listening\n");
  AwaitStep(2);
  os::Sleep(2);
  PrintLineSightings();
  CLogger::Print("done\n");
}

// I2C master 0 and its register chip.

constinit Sightings<4> i2c_sightings;

int ServeI2c(void* context, int) {
  using namespace wire::i2c_master;
  const hal::Window master = *static_cast<const hal::Window*>(context);
  const uint32_t status = master.read32(kStatus);
  master.write32(kStatus, status);
  i2c_sightings.Note(status, master.read32(kStatus));
  return 0;
}

// Global because ServeI2c() receives its address as context and reads the window through it at
// each interrupt.
constinit hal::Window i2c_master;

void Transfer(std::initializer_list<uint32_t> entries) {
  const uint64_t start = Ticks();
  // Reset before the first entry is queued, so that seen[0] belongs to this transfer. The one wait
  // below pairs with one signal, so a transfer is expected to raise a single interrupt.
  i2c_sightings.count = 0;
  for (const uint32_t entry : entries) i2c_master.write32(wire::i2c_master::kTransmit, entry);
  os::Wait(i2c_sightings.semaphore);
  const Sighting& seen = i2c_sightings.seen[0];
  CLogger::Print("transfer done after %" PRIu64 " ticks: %#x then %#x\n", seen.ticks - start,
                 seen.before, seen.after);
}

void SetUpI2c(unsigned bus) {
  using namespace wire::i2c_master;
  i2c_master = hal::Window(hal::Address(Base(bus)));
  i2c_master.write32(kControl, kRun.mask() | kDivisor.of(3));
  i2c_master.write32(kTiming, 0x3003'0020);
  i2c_master.write32(kInterruptEnable, kInterruptsUsed);
  Listen(kFirstLine + bus, ServeI2c, &i2c_master);
}

void CheckI2c() {
  using namespace wire::i2c_master;
  const os::OwnedSemaphore done;
  i2c_sightings.semaphore = done;
  SetUpI2c(0);
  // The chip's address sits above the read bit: 0x0C becomes 0x18 for writing, and `address | 1`
  // below makes it 0x19 for reading.
  const uint32_t address = kEntryStart.mask() | kRegisterChip << 1;
  Transfer({address, 0x12, 0x34, kEntryStop.mask() | 0xAB});
  // Writes register address 0x0003, then starts again in the read direction and asks for two
  // bytes, with the stop on the last entry.
  Transfer({address, 0x00, 0x03, address | 1, kEntryRead.mask() | kEntryStop.mask() | 2});
  // One read more than the two bytes asked for, so the last line shows what the receive port gives
  // once it is drained.
  for (int read = 0; read < 3; ++read) {
    CLogger::Print("received %#x\n", i2c_master.read32(kReceive));
  }
  // Nobody answers at this address, yet Transfer() still waits for an interrupt; the status it
  // prints tells how the failed transfer ended.
  Transfer({kEntryStart.mask() | kAbsentChip << 1, kEntryStop.mask() | 0x00});
}

void CheckExpanderAndPins() {
  using namespace wire::i2c_master;
  using namespace wire::gpio_expander;
  const os::OwnedSemaphore done;
  i2c_sightings.semaphore = done;
  SetUpI2c(3);
  const uint32_t address = kEntryStart.mask() | kAddress << 1;
  // The register address goes out high byte first, then the value 48 in the entry that carries the
  // stop.
  Transfer({address, kBuck0Code >> 8, kBuck0Code & 0xFF, kEntryStop.mask() | 48});
  Transfer({address, kGpio0 >> 8, kGpio0 & 0xFF, kEntryStop.mask() | 1});
  hal::Window(hal::Address(wire::isp_gpio::LevelPin(17))).write32(0, wire::isp_gpio::kPinWordHigh);
  CLogger::Print("switched\n");
}

// SPMI master 0 of bus 0.

constinit Sightings<4> spmi_sightings;
constinit hal::Window spmi_block;

int ServeSpmi(void*, int) {
  using namespace wire::spmi;
  for (unsigned word = 0; word < kVectorWords; ++word) {
    const uint32_t pending =
        spmi_block.read32(VectorStatus(word)) & spmi_block.read32(VectorEnable(word));
    if (pending == 0) continue;
    // Takes the lowest pending bit: 0x8 in word 1 is vector 35. One vector is served per call, and
    // others stay pending because just this bit is acknowledged.
    const unsigned vector = 32 * word + std::countr_zero(pending);
    spmi_block.write32(VectorStatus(word), 1u << (vector % 32));
    spmi_sightings.Note(vector, spmi_block.read32(VectorStatus(word)));
    return 0;
  }
  return 0;
}

void Request(uint32_t word) {
  // Cleared before the request is written, since the handler may run at once and seen[0] must be
  // this request's vector.
  spmi_sightings.count = 0;
  spmi_block.write32(wire::spmi::kRequestPort, word);
  os::Wait(spmi_sightings.semaphore);
  CLogger::Print("vector %u\n", spmi_sightings.seen[0].before);
}

void CheckSpmi() {
  using namespace wire::spmi;
  uint32_t addresses = 0;
  // Without a usable address block the job ends here, before any register is touched;
  // target_task() still prints its closing line.
  if (CEnvironment::instance->BootArg(kAddressBootArgument, &addresses) != 0 || addresses == 0) {
    CLogger::Print("no SPMI addresses\n");
    return;
  }
  const hal::Window block{hal::Address(addresses)};
  const hal::Window config{hal::Address(block.read32(kConfigurationWord * 4))};
  // Must be set before Listen(), as ServeSpmi() reads its registers through this window.
  spmi_block = hal::Window(hal::Address(block.read32(kFirstBusWord * 4)));
  const os::OwnedSemaphore done;
  spmi_sightings.semaphore = done;
  config.write32(config::Routing(0), 1u << kMaster);
  spmi_block.write32(kMasterId, 0);
  spmi_block.write32(kMasterEnable, MasterEnableBit(kMaster));
  spmi_block.write32(kBlockEnable, 1);
  // The low digit 1 leaves bits 1 to 3 of this word disabled; ServeSpmi() masks the status with
  // the enables and so passes over them.
  spmi_block.write32(VectorEnable(kResponseVector / 32), 0xFFFF'FFF1);
  Listen(kFirstLine, ServeSpmi, nullptr);

  const auto read_long = [](uint8_t slave) {
    return kCommandByte.of(kExtendedRegisterReadLong) | kSlaveId.of(slave) | kRequestFlag.mask() |
           kNotify.mask() | kAddress16.of(kSpmiRegister);
  };
  Request(read_long(kSpmiSlave));
  CLogger::Print("queue %#x\n", spmi_block.read32(kQueueStatus));
  // Header and data come from the same port, one read after the other. The header is kept in a
  // variable because C++ does not fix the order in which a call's arguments are evaluated.
  const uint32_t header = spmi_block.read32(kResponsePort);
  CLogger::Print("response %#010x data %#x\n", header, spmi_block.read32(kResponsePort));
  CLogger::Print("queue %#x\n", spmi_block.read32(kQueueStatus));
  // Request() waits for a vector here too, so the unanswered read has to raise one for the job to
  // go on.
  Request(read_long(kAbsentSpmiSlave));
  CLogger::Print("faults %#x\n", spmi_block.read32(kFaultStatus));
  const uint32_t fault = spmi_block.read32(kFaultPort);
  CLogger::Print("fault %#010x extension %#x\n", fault, spmi_block.read32(kFaultPort));
}

}  // namespace

void target_task() {
  // Zero matches no Job, so if the argument leaves it at 0 no check runs and just the closing line
  // is printed.
  uint32_t job = 0;
  (void)CEnvironment::instance->BootArg(kJobArgument, &job);
  switch (static_cast<Job>(job)) {
    case Job::kTimeCode:
      CheckTimeCode();
      break;
    case Job::kTimer:
      CheckTimer();
      break;
    case Job::kConfigurationBlock:
      CheckConfigurationBlock();
      break;
    case Job::kI2c:
      CheckI2c();
      break;
    case Job::kExpanderAndPins:
      CheckExpanderAndPins();
      break;
    case Job::kSpmi:
      CheckSpmi();
      break;
  }
  CLogger::Print("job %u over\n", job);
  os::Terminate(os::kThisTask);
}
