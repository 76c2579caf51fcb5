/*
 * Checks the running platform from inside one of its tasks, through its public singletons, in
 * named cases that self_test::Run() receives as tables. CheckPlatform() and CheckWiring() need
 * different boots: the first expects spare host memory to stay mapped after it is unwired, the
 * second expects a page to be mapped only while something wires it. The cases use live pools,
 * timers and counters and compare exact totals, so they depend on what ran before them.
 */
#include "vrn/bsp/tests/platform_checks.h"

#include <array>
#include <cstring>
#include <utility>

#include "hal/memory.h"
#include "rtxc/tables.h"
#include "vrn/bsp/page_tables.h"
#include "vrn/os/heap.h"
#include "vrn/os/owned.h"
#include "vrn/os/platform.h"
#include "vrn/os/pmu.h"
#include "vrn/os/tests/self_test.h"
#include "vrn/rtxc/rtxc_port.h"

namespace platform_test {
namespace {

using hal::Address;
using hal::BusAddress;

constexpr uint64_t kPage = 16384, kCachedView = 0x1'0000'0000;
/// Host memory that the host has not given out, in the last 32 MiB slot that has RAM.
constexpr Address kSpare(0x2000'0000);

void PoolsRunDryAndRefill() {
  SELF_CHECK(CQueuePool::instance->Total() == 1663 && CSemaphorePool::instance->Total() == 2304);
  CMailboxPool& mailboxes = *CMailboxPool::instance;
  // The handles come in order from 1, so no mailbox may be taken before this case; 0 means that
  // the pool is dry.
  for (intptr_t expected = 1; expected <= 128; ++expected)
    SELF_CHECK(mailboxes.Acquire() == expected);
  SELF_CHECK(mailboxes.Acquire() == 0);
  mailboxes.Return(77);
  SELF_CHECK(mailboxes.Available() == 1 && mailboxes.Acquire() == 77);

  CTimerPool& timers = *CTimerPool::instance;
  std::array<_clkblk*, 48> taken;
  for (_clkblk*& timer : taken) SELF_CHECK((timer = timers.Acquire()) != nullptr);
  // A block that is not the pool's, and the second return of the same block, must both be ignored:
  // after three returns just one Acquire() succeeds. The case ends with these timers and the
  // mailboxes still taken.
  _clkblk stranger;
  timers.Return(&stranger);
  SELF_CHECK(timers.Acquire() == nullptr);
  timers.Return(taken[20]);
  timers.Return(taken[20]);
  SELF_CHECK(timers.Acquire() == taken[20] && timers.Acquire() == nullptr);

  CSignalPool& signals = *CSignalPool::instance;
  signals.Return();
  for (size_t left = signals.Available(); left > 0; --left) SELF_CHECK(signals.Acquire());
  SELF_CHECK(!signals.Acquire() && signals.Total() == 1792);
}

void TasksGiveEverythingBack() {
  CTaskPool& pool = *CTaskPool::instance;
  const auto end_soon = [] {
    os::Sleep(1);
    CTaskPool::instance->Terminate(0);
  };
  SELF_CHECK(pool.Spawn("IDLETASK", 50, 1024, end_soon, nullptr) == 0);
  SELF_CHECK(pool.Spawn("huge", 50, size_t{1} << 40, end_soon, nullptr) == 0);
  SELF_CHECK(std::strcmp(pool.LabelGet(0), "MAIN") == 0);
  SELF_CHECK(std::strcmp(pool.AbsoluteLabelGet(0), "IDLETASK") == 0);

  const size_t before = heap_space_allocated();
  // The second round finds the same free slots and the same heap only if the first gave everything
  // back.
  for (int round = 0; round < 2; ++round) {
    const TASK first = pool.Spawn("brief", 100, 1024, end_soon, nullptr);
    SELF_CHECK(heap_space_allocated() == before + 6144 && pool.IsAlive(first));
    int count = 1;
    while (pool.Spawn("brief", 100, 1024, end_soon, nullptr) != 0) ++count;
    // The terminator, four channel managers, the debug agent and this task have the rest.
    SELF_CHECK(count == 192 - 7);
    os::Sleep(5);
    SELF_CHECK(heap_space_allocated() == before && !pool.IsAlive(first));
    SELF_CHECK(pool.Terminate(first) == -1);
  }

  alignas(16) static std::byte stack[4096];
  const TASK task = pool.SpawnPrivate("private", 100, stack, sizeof stack, end_soon, nullptr, true);
  // One changed byte at 1000 marks its unit, which begins at 992, as used, so the watermark is
  // 4096 - 992 = 3104 bytes.
  stack[1000] = {};
  SELF_CHECK(rtxc_task_stack_watermark(task) == 4096 - 992 && pool.Terminate(task) == 0);
}

void ALineHasFiveHandlers() {
  CISRManager& manager = *CISRManager::instance;
  const CISRManager::Handler handler = [](void*) { return 0; };
  SELF_CHECK(manager.Register(70, handler, nullptr) == 0x020605);
  for (int count = 1; count < 5; ++count) SELF_CHECK(manager.Register(70, handler, nullptr) != 0);
  // No room comes from giving up 0x020606, a handle that this line does not have; giving up
  // 0x020603 does free a place, and the same handle is given out again.
  manager.Unregister(0x020606);
  SELF_CHECK(manager.Register(70, handler, nullptr) == 0);
  manager.Unregister(0x020603);
  SELF_CHECK(manager.Register(70, handler, nullptr) == 0x020603);
  SELF_CHECK(manager.Register(128, handler, nullptr) == 0 &&
             manager.Register(-1, handler, nullptr) == 0);
}

void TimersKeepTheirLimitsAndTheirRate() {
  CTimerManager& timer = *CEnvironment::instance->GeneralPurposeTimer(0);
  CTimerManager& tick = *CTimerManager::rtosInstance;
  unsigned long digits = 0;
  const auto note = [](unsigned long iteration, void* argument) {
    auto& noted = *static_cast<unsigned long*>(argument);
    // Appends the iteration as a digit, so 123 proves three calls in the right order.
    noted = noted * 10 + iteration;
  };
  // A period of 50 is too short and a count of 0 is refused; the system's own tick refuses a new
  // start and a new period.
  SELF_CHECK(timer.Start(50, 1, note, &digits) == -1 && timer.Start(1000, 0, note, &digits) == -1);
  SELF_CHECK(tick.Start(1000, 1, note, &digits) == -1 && tick.PeriodSet(2000) == -1);

  // The ISP clock is 533 MHz, but the timers count at 24.
  const base::Ticks start = hal::Counter();
  const uint64_t counted = tick.CountGet();
  SELF_CHECK(timer.Start(3'000'000, 3, note, &digits) == 0);
  while (timer.IsStarted()) hal::relax();
  // Three periods of 3 ms: the division accepts 9000 to 9099 microseconds.
  SELF_CHECK(base::ToMicros(hal::Counter() - start).count() / 100 == 90);
  SELF_CHECK(tick.CountsToMs(tick.CountGet() - counted) == 9 && tick.CountsToMs(93750) == 1000);
  os::Sleep(5);
  SELF_CHECK(digits == 123 && rtxc_timer_convert_ms_to_ticks(33) == 33);

  // A period that does not divide a second is as long as asked, not 1e9 / (1e9 / period).
  constinit static base::Ticks expired{};
  const auto stamp = [](unsigned long, void*) { expired = hal::Counter(); };
  const base::Ticks begun = hal::Counter();
  // Rounding the rate would give 1e9 / 70'000'000 = 14 a second and so about 71.4 ms, which the
  // check for 70 whole milliseconds refuses.
  SELF_CHECK(timer.Start(70'000'000, 1, stamp, nullptr) == 0);
  os::Sleep(80);
  SELF_CHECK(!timer.IsStarted() && base::ToMicros(expired - begun).count() / 1000 == 70);
}

void MemoryIsMappedAsTheBoardHasIt() {
  struct Mapping {
    uint64_t address, physical;
  };
  constexpr Mapping kMappings[] = {
      {0xFF'FFF0, 0xFF'FFF0},         {0x1'00FF'4321, 0xFF'4321},
      {0x100'0008, 0x100'0008},       {0x1'9FFF'FFF8, 0x9FFF'FFF8},
      {0xF100'0000, 0xF100'0000},     {0x2'2BAE'4100, 0x2'2BAE'4100},
      {0x2'3520'4020, 0x2'3520'4020}, {0x2'1003'0100, 0x2'1003'0100},
  };
  for (const auto [address, physical] : kMappings) {
    SELF_CHECK(hal::Translate(Address(address)) == BusAddress(physical));
    SELF_CHECK(MMUPhysicalAddress(Address(address)) == BusAddress(physical));
  }
  // Only the processor is asked here, because MMUPhysicalAddress() also answers for pages without
  // access. 0x3FF8 lies in the first page, and 0x1'0000'0000 is the cached view of address 0.
  for (const uint64_t hole : {0x1'0000'0000ul, 0x1'A000'0000ul, 0x2'2C00'0000ul, 0x3FF8ul}) {
    SELF_CHECK(!hal::Translate(Address(hole)));
  }
}

void TheRegistryKnowsWhatIsWired() {
  CMMU& mmu = *CMMU::instance;
  SELF_CHECK(mmu.WireShared(Address(), 1, 0, 0) == 99 &&
             mmu.WireShared(Address(0x8000), 1, 0, 0) == 0);
  SELF_CHECK(mmu.WireShared(kSpare, 2 * kPage, CMMU::kTopLevel, 0) == 0);
  SELF_CHECK(mmu.WireShared(kSpare + 64, 64, 0, 0) == 0);
  Address start;
  size_t length;
  // The query names the second page but gets the start of the block around it. One byte more runs
  // past the block's end, which gives -1 and still reports the block's length.
  SELF_CHECK(mmu.IfWired(kSpare + kPage, kPage, &start, &length) == 1 && start == kSpare);
  SELF_CHECK(mmu.IfWired(kSpare + kPage, kPage + 1, &start, &length) == -1 && length == 2 * kPage);
  SELF_CHECK(mmu.BaseRegionLength(kSpare) == 2 * kPage && mmu.BaseRegionLength(kSpare + 64) == 0);
  SELF_CHECK(mmu.UnwireShared(kSpare + 64, 64, 0, 0) == 0);
  SELF_CHECK(mmu.UnwireShared(kSpare, 2 * kPage, CMMU::kTopLevel, 0) == 0);
  // Nothing is wired here now, but the page stays mapped, since page wiring is off in this boot.
  SELF_CHECK(mmu.IfWired(kSpare + 64, 1, nullptr, nullptr) == 0 && hal::Translate(kSpare));

  const _sMemInfo shared{.kind = 1}, local{.kind = 0};
  // Refused with 99: half a page, and memory of kind 0. An address that the tables do not map
  // gives -1.
  SELF_CHECK(_vrnMMUWire(kSpare, BusAddress(kSpare.value()), kPage / 2, &shared) == 99);
  SELF_CHECK(_vrnMMUWire(kSpare, BusAddress(kSpare.value()), kPage, &local) == 99);
  SELF_CHECK(_vrnMMUWire(Address(0x3'0000'0000), BusAddress(kPage), kPage, &shared) == -1);
}

void CountersCount() {
  pmuCounterProgrammableConfig(2, 0x11);
  pmuCounterProgrammableConfig(9, 0x30);
  pmuCounterProgrammableConfig(6, 0x31);
  SELF_CHECK(std::strcmp(pmuCounterProgrammableString(2), "Cycle") == 0);
  SELF_CHECK(std::strcmp(pmuCounterProgrammableString(6), "NOT AVAILABLE") == 0);
  SELF_CHECK(pmuCounterProgrammableEventCurrent(9) == 0x30);

  pmuEnable();
  os::Sleep(1);
  // The count is not reset first, so nothing may have run this counter before.
  pmuCounterCycleStart();
  os::Sleep(12);
  pmuCounterCycleStop();
  // If the stop had no effect, this second sleep would double the count.
  os::Sleep(12);
  SELF_CHECK((pmuCounterCycleRead() + 500) / 1000 == 100);  // 12 ms of 533 MHz / 64.
}

void TextsFitOrAreEmpty() {
  const CEnvironment& environment = *CEnvironment::instance;
  char text[23];
  // 22 characters and the terminator need 23 bytes; with one byte less the result is an empty
  // text, not a cut one.
  SELF_CHECK(environment.LinkTime(text, 23) == 22 && text[12] == '-');
  SELF_CHECK(environment.LinkTime(text, 22) == 0 && text[0] == '\0');
  SELF_CHECK(environment.Release(text, 10) == 9 && environment.RepositoryInfo(text, 23) == 0);
  uint32_t word = 7;
  // A number out of range leaves the caller's word alone; 19 is the last valid one.
  SELF_CHECK(environment.BootArg(20, &word) == -1 && word == 7);
  SELF_CHECK(environment.BootArg(19, &word) == 0 && word == 0);
}

/// Whether the page leads to its own physical address, in both views.
bool IsMapped(Address address) {
  // Also checks that the two views agree, so a call can fail the test by itself.
  const bool mapped = hal::Translate(address) == BusAddress(address.value());
  SELF_CHECK(mapped == (hal::Translate(address + kCachedView) == BusAddress(address.value())));
  return mapped;
}

void PagesFollowTheirLastUser() {
  CMMU& mmu = *CMMU::instance;
  SELF_CHECK(!IsMapped(kSpare));
  SELF_CHECK(mmu.WireShared(kSpare, kPage / 2, 0, 0) == 0 &&
             mmu.WireShared(kSpare, kPage / 2, 0, 0) == 0);
  SELF_CHECK(IsMapped(kSpare) && !IsMapped(kSpare + kPage));
  SELF_CHECK(mmu.UnwireShared(kSpare, kPage / 2, 0, 0) == 0 && IsMapped(kSpare));

  // A neighbour in the same page, which reaches into the next.
  SELF_CHECK(mmu.WireShared(kSpare + kPage / 2, kPage, 0, 0) == 0 && IsMapped(kSpare + kPage));
  SELF_CHECK(mmu.UnwireShared(kSpare, kPage / 2, 0, 0) == 0 && IsMapped(kSpare));
  // The neighbour covers bytes 8192 to 24575 from kSpare, so the second page stays mapped for it
  // when this small block goes.
  SELF_CHECK(mmu.WireShared(kSpare + kPage, 64, 0, 0) == 0);
  SELF_CHECK(mmu.UnwireShared(kSpare + kPage, 64, 0, 0) == 0 && IsMapped(kSpare + kPage));
  SELF_CHECK(mmu.UnwireShared(kSpare + kPage / 2, kPage, 0, 0) == 0);
  SELF_CHECK(!IsMapped(kSpare) && !IsMapped(kSpare + kPage));

  // A range that runs out of a wired block, and one that covers it: unwiring either leaves the
  // block's pages mapped for the block.
  SELF_CHECK(mmu.WireShared(kSpare, 2 * kPage, CMMU::kTopLevel, 0) == 0 &&
             IsMapped(kSpare + kPage));
  // Counted from kSpare, the block is pages 0 and 1; the ranges are pages 1 to 2 and -1 to 2.
  for (const auto [start, length] :
       {std::pair{kSpare + kPage, 2 * kPage}, std::pair{kSpare - kPage, 4 * kPage}}) {
    SELF_CHECK(mmu.WireShared(start, length, 0, 0) == 0);
    SELF_CHECK(mmu.UnwireShared(start, length, 0, 0) == 0);
    SELF_CHECK(IsMapped(kSpare) && IsMapped(kSpare + kPage));
  }
  SELF_CHECK(mmu.UnwireShared(kSpare, 2 * kPage, CMMU::kTopLevel, 0) == 0);
  SELF_CHECK(!IsMapped(kSpare) && !IsMapped(kSpare + kPage));

  constexpr Address kLastPage(0xA000'0000 - kPage);
  // One byte wires its whole page and leaves the page before it alone.
  SELF_CHECK(mmu.WireShared(kLastPage, 1, 0, 0) == 0);
  SELF_CHECK(IsMapped(kLastPage) && !IsMapped(kLastPage - kPage));
}

}  // namespace

void CheckPlatform() {
  constexpr self_test::Case kCases[] = {
      {"pools", PoolsRunDryAndRefill},
      {"tasks", TasksGiveEverythingBack},
      {"handlers", ALineHasFiveHandlers},
      {"timers", TimersKeepTheirLimitsAndTheirRate},
      {"map", MemoryIsMappedAsTheBoardHasIt},
      {"registry", TheRegistryKnowsWhatIsWired},
      {"counters", CountersCount},
      {"texts", TextsFitOrAreEmpty},
  };
  self_test::Run(kCases);
}

void CheckWiring() {
  constexpr self_test::Case kCases[] = {{"wiring", PagesFollowTheirLastUser}};
  self_test::Run(kCases);
}

}  // namespace platform_test
