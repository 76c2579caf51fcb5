// The debug agent's commands on the environment, the kernel and the processor.
#include <algorithm>
#include <utility>

#include "base/bits.h"
#include "vrn/link/DebugRequest.h"
#include "vrn/os/heap.h"
#include "vrn/os/platform.h"
#include "vrn/os/pmu.h"

namespace vrn::debug {
namespace {

const char* Title() { return CEnvironment::instance->NameGet(); }

/// Frames what is printed in its scope with delimiter lines.
class [[nodiscard]] Section {
 public:
  explicit Section(Outputter outputter) : print(outputter) {
    CObject::StringDelimiter(print, Title());
  }
  Section(const Section&) = delete;
  ~Section() { CObject::StringDelimiter(print, nullptr); }

  const Outputter print;
};

template <typename Pool>
void PrintPool(Outputter print, const char* format) {
  print(format, static_cast<int>(Pool::instance->Total()),
        static_cast<int>(Pool::instance->Available()));
}

unsigned CounterCount() {
  return std::min<unsigned>(pmuCounterProgrammableTotal(), wire::kDebugMaxCounters);
}

void PrintCounters(Outputter print, const wire::DebugPerformanceStop& counts) {
  const auto mark = [&](uint32_t bit) { return counts.overflow & bit ? "OVERFLOWED" : ""; };
  print("  STOP CPU PERFORMANCE MONITOR\n\n");
  print("    Cycles        = %12u [* 64] %s\n", counts.cycles, mark(counts.kCyclesOverflowed));
  for (unsigned counter = 0; counter < counts.counter_count; ++counter) {
    print("    Counter %02u = %12u [%s] %s\n", counter, counts.value[counter],
          pmuCounterProgrammableString(counter), mark(base::Bit{counter}.mask()));
  }
}

}  // namespace

bool Configuration(Request& request, wire::DebugText& record) {
  CEnvironment::instance->Configuration(request.TextOutput(record.text_size), /*delimited=*/true);
  return true;
}

bool KernelStatistics(Request& request, wire::DebugText& record) {
  const bool full = request.code() == std::to_underlying(wire::DebugCommand::kKernelStatisticsFull);
  CTaskPool::instance->RTOSStats(full, request.TextOutput(record.text_size), Title(), true);
  return true;
}

bool TaskList(Request& request, wire::DebugText& record) {
  CTaskPool::instance->List(request.TextOutput(record.text_size), Title(), /*delimited=*/true);
  return true;
}

bool HeapStatistics(Request& request, wire::DebugText& record) {
  const Section section(request.QuietTextOutput(record.text_size));
  heap_stats(section.print);
  return true;
}

bool InterruptStatistics(Request& request, wire::DebugText& record) {
  CISRManager::instance->Stats(request.QuietTextOutput(record.text_size), Title(),
                               /*delimited=*/true);
  return true;
}

bool KernelPools(Request& request, wire::DebugText& record) {
  const Section section(request.QuietTextOutput(record.text_size));
  PrintPool<CQueuePool>(section.print, "  Queues: Total: %d, Available = %d\n");
  PrintPool<CMailboxPool>(section.print, "  Mailboxes: Total: %d, Available = %d\n");
  PrintPool<CSignalPool>(section.print, "  Signals: Total: %d, Available = %d\n");
  PrintPool<CResourcePool>(section.print, "  Mutexes: Total: %d, Available = %d\n");
  PrintPool<CSemaphorePool>(section.print, "  Semaphores: Total: %d, Available = %d\n");
  CSemaphorePool::instance->Status(section.print, nullptr, /*delimited=*/false);
  return true;
}

bool MmuLog(Request& request, wire::DebugText& record) {
  const Section section(request.QuietTextOutput(record.text_size));
  CMMU::instance->Log(section.print);
  return true;
}

bool PerformanceStart(Request& request, wire::DebugPerformanceStart& record) {
  Section(request.QuietTextOutput(0)).print("  START CPU PERFORMANCE MONITOR\n\n");
  pmuEnable();
  pmuCounterCycleReset();
  pmuCycleDivider(true);
  pmuCounterProgrammableReset();
  pmuCounterCycleStart();
  for (unsigned counter = 0; counter < CounterCount(); ++counter) {
    if (record.event[counter] == 0) continue;
    pmuCounterProgrammableConfig(counter, record.event[counter]);
    pmuCounterProgrammableStart(counter);
  }
  return true;
}

bool PerformanceStop(Request& request, wire::DebugPerformanceStop& record) {
  const unsigned count = record.counter_count = CounterCount();
  pmuCounterCycleStop();
  for (unsigned counter = 0; counter < count; ++counter) pmuCounterProgrammableStop(counter);
  for (unsigned counter = 0; counter < count; ++counter) {
    record.value[counter] = pmuCounterProgrammableRead(counter);
  }
  record.cycles = pmuCounterCycleRead();
  record.overflow = pmuOverflowRead();
  pmuDisable();
  if (request.verbose()) PrintCounters(Section(CLogger::Print).print, record);
  return true;
}

bool UnitTestStatus(Request& request, wire::DebugUnitTestStatus& record) {
  bool complete = false;
  CEnvironment::instance->UnitTestStatusGet(&complete, &record.passes, &record.fails,
                                            &record.elapsed_ms);
  record.complete = complete;

  const Section section(request.QuietTextOutput(0));
  section.print("Unit Test Status:\n");
  section.print(" Complete: %s\n", complete ? "Yes" : "No");
  section.print(" Passes: %4d\n", record.passes);
  section.print(" Fails:  %4d\n", record.fails);
  section.print(" Time Elapsed (ms): %d\n", record.elapsed_ms);
  return true;
}

}  // namespace vrn::debug
