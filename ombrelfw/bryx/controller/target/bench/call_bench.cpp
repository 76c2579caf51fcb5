// What a host's procedure call costs the image: from the command on "IO" to the completion record
// on "IO_T2H", with an engine that takes no time, alone and with 32 calls outstanding. The times
// include the rig; the instruction counts are the image's alone. A long run of calls, loads and
// unloads must give back all it took: the firmware's heap, as its debug agent reports it, and the
// host's shared allocations.
#include <charconv>
#include <cstring>
#include <string>

#include <benchmark/benchmark.h>

#include "ombrelfw/wire/back_channel.h"
#include "ombrelfw/wire/command.h"
#include "rig/bench/instructions.h"
#include "rig/board/failure.h"
#include "rig/hosts/ombrel/ombrel_board.h"
#include "rig/hosts/ombrel/program_image.h"
#include "rig/hosts/vrn/debug_client.h"

namespace {

using namespace std::chrono_literals;
using namespace ombrel::wire;
namespace p = rig::ombrel::p;

constexpr uint32_t kPriority = 2;

template <typename T>
T As(const rig::VrnHost::Reply& reply) {
  T record{};
  std::memcpy(&record, reply.record.data(), std::min(sizeof record, reply.record.size()));
  return record;
}

/// The image booted with program P loaded and one process of it.
class Bench {
 public:
  Bench() {
    ombrel_.Boot();
    ombrel_.task_manager().SetTdTime(rig::Duration{0});
    const uint32_t base = memory().Allocate(64 * 1024);
    placed_ = rig::ombrel::Place(rig::ombrel::ProgramP(), base);
    memory().WriteBytes(base, placed_.bytes);
    program_ = Command(placed_.load).mode;
    process_ = Command(sCBryxCmdCreateProcess{.header = {.id = CBRYX_CMD_CREATE_PROCESS},
                                              .programId = program_})
                   .processId;
    input_ = memory().Allocate(p::kIoSize);
    output_ = memory().Allocate(p::kIoSize);
  }

  /// `calls` calls sent at once; returns once the last one's completion has come.
  void Calls(uint32_t calls) {
    const size_t expected = Completions() + calls;
    for (uint32_t i = 0; i < calls; ++i) {
      const sCBryxCmdProcedureCall call =
          rig::ombrel::CallOfP(program_, process_, input_, output_, kPriority, ++uuid_);
      const auto bytes = std::as_bytes(std::span(&call, 1)).first(ProcedureCallSize(2));
      if (As<CommandHeader>(ombrel_.host().Call("IO", bytes, 0)).status != Status::kDone)
        rig::Fail("a call was refused");
    }
    board_.RunUntil([&] { return Completions() >= expected; }, 1s, "the calls' completions");
  }
  void One() { Calls(1); }
  void ThirtyTwo() { Calls(32); }

  /// Loads P once more and unloads it.
  void LoadAndUnload() {
    const sCBryxCmdProgramLoad loaded = Command(placed_.load);
    if (loaded.header.status != Status::kDone) rig::Fail("a load was refused");
    const sCBryxCmdWord unload{.header = {.id = CBRYX_CMD_UNLOAD_PROGRAM}, .value = loaded.mode};
    if (Command(unload).header.status != Status::kDone) rig::Fail("an unload was refused");
  }

  /// The bytes of the firmware's heap in use, from its debug agent's heap statistics.
  size_t HeapInUse() {
    static constexpr std::string_view kAllocated = "Heap allocated space : ";
    const std::string text = debug_.Text(rig::DebugClient::Command::kHeapStatistics);
    const size_t at = text.find(kAllocated);
    if (at == std::string::npos) rig::Fail("no heap statistics");
    size_t bytes = 0;
    const char* first = text.data() + at + kAllocated.size();
    if (std::from_chars(first, text.data() + text.size(), bytes).ec != std::errc{})
      rig::Fail("unreadable heap statistics");
    return bytes;
  }
  /// The blocks that the firmware and the host hold in host memory.
  size_t SharedBlocks() { return memory().blocks().size(); }

  rig::Time now() const { return board_.now(); }

 private:
  template <typename T>
  T Command(const T& record) {
    return As<T>(ombrel_.host().Call("IO", std::as_bytes(std::span(&record, 1)), sizeof(T)));
  }
  rig::HostMemory& memory() { return ombrel_.memory(); }
  /// Program events so far that report a call done; each record is read once.
  size_t Completions() {
    const auto& records = ombrel_.back_channel().records();
    for (; read_ < records.size(); ++read_) {
      const auto& record = records[read_];
      ProgramEvent event{};
      if (record.id != CBRYX_CMD_PROGRAM_EVENT || record.bytes.size() < sizeof event) continue;
      std::memcpy(&event, record.bytes.data(), sizeof event);
      if (event.event == ProgramEventKind::kDone) ++done_;
    }
    return done_;
  }

  rig::Board board_;
  rig::ombrel::OmbrelBoard ombrel_{board_, "ombrelfw"};
  rig::DebugClient debug_{ombrel_.host()};
  rig::ombrel::PlacedProgram placed_;
  uint32_t program_ = 0, process_ = 0, input_ = 0, output_ = 0;
  uint64_t uuid_ = 0;
  size_t read_ = 0, done_ = 0;
};

using Round = void (Bench::*)();

void Time(benchmark::State& state, Round round, uint32_t calls) {
  Bench bench;
  const rig::Time start = bench.now();
  for (auto _ : state) (bench.*round)();
  state.SetItemsProcessed(state.iterations() * calls);
  state.counters["virtual_us"] =
      rig::InSeconds(bench.now() - start) * 1e6 / static_cast<double>(state.iterations() * calls);
}

void Instructions(benchmark::State& state, const char* name, Round round, uint32_t calls) {
  Bench bench;
  (bench.*round)();
  for (auto _ : state) {
    const uint64_t count = rig::CountInstructions(name, "ombrelfw", [&] { (bench.*round)(); });
    state.counters["per_call"] = static_cast<double>(count) / calls;
  }
}

/// 10,000 calls, 32 at a time, and 1,000 loads and unloads, after one round of each so that what
/// is made once stays out of the count.
void HeapReturn(benchmark::State& state) {
  constexpr uint32_t kCalls = 10'000, kCallsAtOnce = 32, kLoads = 1'000;
  Bench bench;
  bench.ThirtyTwo();
  bench.LoadAndUnload();
  for (auto _ : state) {
    const size_t heap = bench.HeapInUse(), blocks = bench.SharedBlocks();
    for (uint32_t done = 0; done < kCalls; done += kCallsAtOnce)
      bench.Calls(std::min(kCallsAtOnce, kCalls - done));
    for (uint32_t n = 0; n < kLoads; ++n) bench.LoadAndUnload();
    const size_t heap_after = bench.HeapInUse(), blocks_after = bench.SharedBlocks();
    state.counters["heap_start"] = static_cast<double>(heap);
    state.counters["heap_kept"] = static_cast<double>(heap_after) - static_cast<double>(heap);
    state.counters["shared_kept"] = static_cast<double>(blocks_after) - static_cast<double>(blocks);
    if (heap_after != heap || blocks_after != blocks) rig::Fail("memory was not given back");
  }
}

BENCHMARK_CAPTURE(Time, one, &Bench::One, 1);
BENCHMARK_CAPTURE(Time, outstanding32, &Bench::ThirtyTwo, 32);
BENCHMARK_CAPTURE(Instructions, one, "Instructions/one", &Bench::One, 1)->Iterations(1);
BENCHMARK_CAPTURE(Instructions, outstanding32, "Instructions/outstanding32", &Bench::ThirtyTwo, 32)
    ->Iterations(1);
BENCHMARK(HeapReturn)->Iterations(1)->Unit(benchmark::kMillisecond);

}  // namespace
