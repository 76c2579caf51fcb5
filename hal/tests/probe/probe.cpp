// The probe's jobs.
#include "hal/tests/probe/probe.h"

#include <algorithm>
#include <array>
#include <cstring>
#include <string_view>

#include "hal/cache.h"
#include "hal/cpu.h"
#include "hal/memory.h"
#include "hal/registers.h"

namespace probe {
namespace {

namespace sysreg = hal::sysreg;

constexpr hal::Window kDevice{hal::Address(kDeviceBase)};
constexpr hal::Window kStorage{hal::Address(kStorageBase)};
constexpr hal::SystemRegister kTuning{3, 0, 15, 10, 0};

// Volatile because ProbeInterrupt changes it while jobs spin on it; otherwise the compiler could
// read it once and loop for ever. It is 0 only in a freshly loaded image, as a reset that keeps
// RAM keeps the count.
constinit volatile unsigned interrupts_taken = 0;

void Report(uint64_t value) { kDevice.write64(reg::kReport, value); }

// The newline matters: the host gathers letters and logs them only when it arrives.
void Print(std::string_view line) {
  for (const char letter : line) kDevice.write8(reg::kConsole, letter);
  kDevice.write8(reg::kConsole, '\n');
}

void Registers() {
  // Little-endian, the word becomes 0x8877'6655'0000'0000, then 0x8877'6655'BBAA'0000, then
  // 0x8877'6655'BBAA'CC00. Each narrower write must leave its neighbours alone.
  kStorage.write64(0, 0x8877'6655'4433'2211);
  kStorage.write32(0, 0);
  kStorage.write16(2, 0xBBAA);
  kStorage.write8(1, 0xCC);
  Report(kStorage.read64(0));
  Report(kStorage.read32(4));
  Report(kStorage.read16(2));
  Report(kStorage.read8(7));

  hal::Write<kTuning>(1);
  hal::SetBits<kTuning>(uint64_t{1} << 50);
  Report(hal::Read<kTuning>());
  Report(hal::Read<sysreg::kMidr>());
  Report(hal::Read<sysreg::kAidr>());
  Report(hal::Read<sysreg::kCntfrq>());
}

/// Reverses the host's text in place, and says where the host finds a copy in the image's own data.
void SharedMemory() {
  static constinit std::array<std::byte, 64> copy{};
  // The loop below polls afresh through ReadOnce. `address` and `length` may be read only after
  // it, because `ready` is written last.
  const Request& request = *hal::ResolveAs<Request>(hal::Address(kSharedBase));
  while (base::ReadOnce(request.ready) == 0) hal::relax();

  // Resolved only now, as the text may lie in RAM that was added while the job was polling.
  const std::span<std::byte> text = *hal::Resolve(hal::Address(request.address), request.length);
  // Copies before reversing, so `copy` keeps the original order. The text must fit its 64 bytes.
  std::ranges::copy(text, copy.begin());
  std::ranges::reverse(text);
  // On a core with a data cache, this brings the reversed text to RAM, where the host looks; the
  // call for the whole cache covers `copy`.
  hal::MaintainDataCache(hal::CacheOperation::kClean, text.data(), text.size());
  hal::MaintainWholeDataCache(hal::CacheOperation::kCleanInvalidate);
  kStorage.write64(0, hal::BusAddressOf(copy.data())->value());
}

void TimerInterrupts() {
  // TVAL counts down from now, whereas CVAL below is an absolute counter value.
  hal::Write<sysreg::kCntpTval>(base::ToTicks(base::Milliseconds(2)).count());
  hal::Write<sysreg::kCntpCtl>(hal::timer_control::kEnable.mask());
  hal::Write<sysreg::kCntvCval>(base::ToTicks(base::Seconds(5)).count());
  hal::Write<sysreg::kCntvCtl>(hal::timer_control::kEnable.mask());
  hal::EnableInterrupts();
  // Interrupts are unmasked, so the handler has run and counted before each report; two timers
  // give two reports.
  while (interrupts_taken < 2) {
    hal::WaitForInterrupt();
    Report(base::ToMicros(hal::Counter()).count());
  }
}

/// A masked interrupt ends a wait but is taken only on unmasking; another breaks into a spin.
void DeviceInterrupt() {
  kDevice.write32(reg::kStart, 1);
  // Interrupts are still masked: the wait ends because one is pending, yet the count stays 0.
  hal::WaitForInterrupt();
  Report(interrupts_taken);
  hal::EnableInterrupts();
  Report(interrupts_taken);

  kDevice.write32(reg::kStart, 1);
  while (interrupts_taken < 2) hal::relax();
  Report(interrupts_taken);
}

/// Reports what the last boot left in RAM and in the processor, and leaves its own mark in both.
void Restart() {
  static constinit unsigned zeroed = 0;
  static constinit unsigned initialised = 100;
  // Reports what was found, then leaves one more in RAM for the next boot.
  Report(zeroed++);
  Report(initialised++);
  // Joined by OR, so a single 0 shows that both registers and the interrupt mask were reset.
  Report(hal::Read<kTuning>() | hal::Read<sysreg::kTpidrro>() | hal::InterruptsEnabled());
  hal::Write<kTuning>(1);
  hal::Write<sysreg::kTpidrro>(1);
  hal::EnableInterrupts();
}

/// One table of 32 MiB blocks, for a 36-bit space with 16 KiB pages.
class BlockTable {
 public:
  static constexpr uint64_t kDeviceMemory = 1 << 2, kReadOnly = 1 << 7;

  // One entry covers 32 MiB: kDeviceBase, 0x2'2A00'0000, lands in entry 277. `address` must lie
  // below 2^36, and `bus_address` must be a multiple of 32 MiB, or its low bits would mix with the
  // attributes.
  void Map(uint64_t address, uint64_t bus_address, uint64_t attributes = 0) {
    entries_[address >> kBlockShift] = bus_address | attributes | kAccessedBlock;
  }
  // Takes effect for certain only after the caller invalidates the TLB.
  void Unmap(uint64_t address) { entries_[address >> kBlockShift] = 0; }

  // Translation is switched on last, once attributes, table and sizes are set and old translations
  // are gone. The code that runs this must already be mapped.
  void Install() {
    namespace tcr = hal::tcr;
    hal::Write<sysreg::kMair>(kNormalThenDevice);
    // The table walk needs the bus address, not the pointer.
    hal::Write<sysreg::kTtbr0>(hal::BusAddressOf(entries_.data())->value());
    hal::Write<sysreg::kTcr>(tcr::kSizeOffset0.of(64 - kAddressBits) | tcr::kNoWalks1.mask() |
                             tcr::kGranule0.of(tcr::kGranule0Of16K) |
                             tcr::kPhysicalSize.of(k40Bits));
    hal::InvalidateTlb();
    hal::SetBits<sysreg::kSctlr>(hal::sctlr::kMmu.mask());
    hal::InstructionBarrier();
  }

 private:
  static constexpr unsigned kAddressBits = 36, kBlockShift = 25, k40Bits = 2;
  static constexpr uint64_t kAccessedBlock = 0x401, kNormalThenDevice = 0x00FF;

  // 2^(36 - 25) = 2048 entries of 8 bytes fill exactly one 16 KiB page.
  alignas(16 * base::kKiB) std::array<uint64_t, 1 << (kAddressBits - kBlockShift)> entries_{};
};

void Translation() {
  constexpr hal::Address kSecondView(kSharedBase + 4 * base::kGiB);
  // Static, because the processor goes on using the table after this function returns.
  static constinit BlockTable table;
  // The image and the device keep their addresses, so that code and reports carry on after
  // Install. kSharedBase itself stays unmapped.
  table.Map(kImageBase, kImageBase);
  table.Map(kDeviceBase, kDeviceBase, BlockTable::kDeviceMemory);
  table.Map(kSecondView.value(), kSharedBase, BlockTable::kReadOnly | BlockTable::kDeviceMemory);
  table.Install();

  Report(*hal::ResolveAs<const uint32_t>(kSecondView));
  Report(hal::Translate(kSecondView + 0x1234)->value());
  Report(hal::Resolve(kSecondView, 4, hal::Access::kWrite).has_value());
  // Begins two bytes below the view, in a block without an entry, so the mapped second half does
  // not help.
  Report(hal::Resolve(kSecondView - 2, 4, hal::Access::kRead).has_value());
  // The end of this range would wrap past zero; it must be refused, not taken for a short one.
  Report(hal::Resolve(kSecondView, UINT64_MAX, hal::Access::kRead).has_value());
  table.Unmap(kSecondView.value());
  hal::InvalidateTlb(kSecondView);
  Report(hal::Translate(kSecondView).has_value());
}

/// Moves and fills at every alignment, overlap and short length, and counts the wrong bytes.
void Copying() {
  // Lengths run from 0 to 43, so the furthest end is 19 + 43 = 62, within the array.
  constexpr size_t kOffsets = 20, kLengths = 44;
  alignas(16) std::array<uint8_t, kOffsets + kLengths> bytes;
  unsigned wrong = 0;
  for (size_t i = 0; i < kOffsets * kOffsets * kLengths; ++i) {
    // Splits i into three digits: 1234 gives to = 14, from = 1 and size = 3.
    const size_t to = i % kOffsets, from = i / kOffsets % kOffsets, size = i / kOffsets / kOffsets;
    const auto inside = [&](size_t n) { return n >= to && n < to + size; };
    for (size_t n = 0; n < bytes.size(); ++n) bytes[n] = n;
    std::memmove(&bytes[to], &bytes[from], size);
    // Each byte held its own index, so a moved one names its source: in that example bytes 14 to
    // 16 hold 1 to 3.
    for (size_t n = 0; n < bytes.size(); ++n) wrong += bytes[n] != (inside(n) ? n - to + from : n);
    std::memset(&bytes[to], 0xA5, size);
    for (size_t n = 0; n < bytes.size(); ++n) wrong += bytes[n] != (inside(n) ? 0xA5 : n);
  }
  Report(wrong);
}

void ReadForever() {
  for (;;) kDevice.read32(reg::kPending);
}

void ReadNowhere() { Report(hal::Window(hal::Address(kNowhere)).read32(0)); }

// Kept out of line so that the backtrace has a frame of its own for it.
[[gnu::noinline]] void GiveUp() {
  Print("abort: out of patience");
  hal::Stop();
}

void Abort() { GiveUp(); }

void SpinForever() {
  for (;;) hal::relax();
}

// Touches no register and never relaxes, so no interrupt gets a chance to end it.
void SpinWithoutRelaxing() {
  while (interrupts_taken == 0) continue;
}

void UseAfterFree() {
  static constinit std::array<uint64_t, 8> heap{};
  hal::Poison(heap.data(), sizeof heap);
  // The index comes from storage, so the compiler cannot know it; it must be below 8.
  Report(base::ReadOnce(heap[kStorage.read8(0)]));
}

/// In the order of Job.
constexpr std::array kJobs = {Registers,   SharedMemory, TimerInterrupts, DeviceInterrupt,
                              Restart,     Translation,  Copying,         ReadForever,
                              ReadNowhere, Abort,        SpinForever,     SpinWithoutRelaxing,
                              UseAfterFree};

}  // namespace

extern "C" void ProbeMain(Job job) {
  // The job's number is the index, so kJobs and Job must change together.
  kJobs[static_cast<size_t>(job)]();
  kDevice.write32(reg::kDone, 1);
  for (;;) hal::WaitForInterrupt();
}

extern "C" void ProbeInterrupt() {
  // One call serves every source found here and counts once. Each is silenced at its origin, or
  // its level would ask again as soon as interrupts are unmasked.
  const uint32_t sources = kDevice.read32(reg::kPending);
  if (pending::kPhysicalTimer.in(sources)) {
    hal::Write<sysreg::kCntpCtl>(0);
    Print("physical timer");
  }
  if (pending::kVirtualTimer.in(sources)) {
    hal::Write<sysreg::kCntvCtl>(0);
    Print("virtual timer");
  }
  if (pending::kDevice.in(sources)) {
    kDevice.write32(reg::kAcknowledge, 1);
    Print("device");
  }
  interrupts_taken = interrupts_taken + 1;
}

extern "C" void ProbeFastInterrupt() {
  Print("fast interrupt");
  hal::Stop();
}

}  // namespace probe
