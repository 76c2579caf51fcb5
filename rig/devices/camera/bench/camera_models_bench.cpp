// What the camera board's models cost the rig: the time of a configuration-block access, and the
// board events that a time-code read, an I2C transaction, a timer expiry and an SPMI command
// schedule. The budgets are 150 ns an access and 0, 3, 1 and 2 events.
#include <benchmark/benchmark.h>

#include "q6isp/drivers/FE/wire/config_block.h"
#include "q6isp/drivers/FE/wire/interrupt_lines.h"
#include "q6isp/drivers/I2C/wire/i2c_master.h"
#include "q6isp/drivers/SPMI/wire/spmi.h"
#include "q6isp/drivers/timer/wire/isp_timer.h"
#include "rig/devices/camera/i2c_master.h"
#include "rig/devices/camera/isp_banks.h"
#include "rig/devices/camera/isp_timers.h"
#include "rig/devices/camera/spmi_master.h"

namespace {

using namespace std::chrono_literals;
namespace wire = q6isp::wire;

constexpr uint64_t kBank0 = rig::camera::IspBanks::BankBase(0);

/// Reports the events that `work` scheduled, a run on average.
template <typename Work>
void CountEvents(benchmark::State& state, rig::Board& board, Work work) {
  uint64_t events = 0, runs = 0;
  for (auto _ : state) {
    // The count is sampled around each run, so events that the set-up scheduled before the loop
    // are left out.
    const uint64_t before = board.EventsMade();
    work();
    events += board.EventsMade() - before;
    ++runs;
  }
  // The cast keeps the fraction: 7 events over 2 runs report 3.5, where whole numbers would give 3
  // and hide the stray one.
  state.counters["events"] = static_cast<double>(events) / runs;
}

void ConfigurationBlockAccess(benchmark::State& state) {
  rig::Board board;
  rig::camera::IspBanks banks(board);
  rig::Bus& bus = board.bus();
  const std::optional<wire::sInterruptSourceEntry> done = wire::SourceEntry(67);
  bool level = false;
  for (auto _ : state) {
    // The level alternates between 0 and 0x8, so no write repeats the one before it.
    bus.Write32(kBank0 + done->enable, level ? 0x8 : 0);
    benchmark::DoNotOptimize(bus.Read32(kBank0 + done->status));
    level = !level;
  }
  // A pass makes two accesses, so the rate counts single ones: the budget of 150 ns is about 6.7
  // million items a second.
  state.SetItemsProcessed(2 * state.iterations());
}

// The control write precedes the counting, so only the two reads are measured; with a budget of 0,
// a read that scheduled anything shows in the counter.
void TimeCodeRead(benchmark::State& state) {
  rig::Board board;
  rig::camera::IspBanks banks(board);
  board.bus().Write32(kBank0 + wire::config_block::kTimeCodeControl, 0x8000'0002);
  CountEvents(state, board, [&] {
    benchmark::DoNotOptimize(board.bus().Read32(kBank0 + wire::config_block::kTimeCodeLow));
    benchmark::DoNotOptimize(board.bus().Read32(kBank0 + wire::config_block::kTimeCodeHigh));
  });
}

// Each run queues four entries, runs the board until the master raises its line, then
// acknowledges. The first entry must name the attached chip: the low byte of 0x118 is 0x18,
// address 0x0C shifted left by one with I2C's write bit 0.
void I2cTransaction(benchmark::State& state) {
  using namespace wire::i2c_master;
  rig::Board board;
  rig::I2cBus bus;
  rig::I2cRegisterChip chip(2);
  bus.Attach(0x0C, chip);
  rig::camera::I2cMaster master(board, "I2C", Base(0), bus);
  rig::Bus& registers = board.bus();
  registers.Write32(Base(0) + kControl, kRun.mask() | kDivisor.of(3));
  registers.Write32(Base(0) + kTiming, 0x3003'0020);
  registers.Write32(Base(0) + kInterruptEnable, kInterruptsUsed);
  CountEvents(state, board, [&] {
    for (const uint32_t entry : {0x118u, 0x12u, 0x34u, 0x2ABu}) {
      registers.Write32(Base(0) + kTransmit, entry);
    }
    board.RunUntil([&] { return master.line().level(); }, 1ms, "the transaction");
    // Writing back the status just read acknowledges it. A line left high would end the next run's
    // wait at once, before its own transaction was done.
    registers.Write32(Base(0) + kStatus, registers.Read32(Base(0) + kStatus));
  });
}

// With auto-reload the timer is set up once and carries on by itself, so a run only waits for an
// expiry and acknowledges it. The enable is written last, when target and interrupt are already
// set.
void TimerExpiry(benchmark::State& state) {
  using namespace wire::isp_timer;
  rig::Board board;
  rig::Storage block(0x4000);
  rig::camera::IspTimers timers(board, block);
  // The model is written directly and not through the bus, so it takes offsets from the first
  // timer base.
  const uint64_t timer = Base(0) - kFirstBase;
  timers.Write(timer + kConfig, kAutoReload.mask());
  timers.Write(timer + kTarget, 2'400);
  timers.Write(timer + kInterruptEnable, kTargetReached.mask());
  timers.Write(timer + kControl, kClear.mask() | kEnable.mask());
  CountEvents(state, board, [&] {
    board.RunUntil([&] { return timers.timer(0).line().level(); }, 1ms, "an expiry");
    timers.Write(timer + kInterruptStatus, kTargetReached.mask());
  });
}

void SpmiCommand(benchmark::State& state) {
  using namespace wire::spmi;
  rig::Board board;
  constexpr uint64_t kBase = 0xFC01'0000;
  rig::camera::SpmiMaster master(board, "SPMI", kBase);
  rig::SpmiRegisterChip pmu;
  master.Attach(9, pmu);
  rig::Bus& registers = board.bus();
  registers.Write32(kBase + kMasterEnable, MasterEnableBit(kMaster));
  registers.Write32(kBase + kBlockEnable, 1);
  registers.Write32(kBase + VectorEnable(kResponseVector / 32), 1);
  // The slave number must match the one attached above.
  const uint32_t request = kCommandByte.of(kExtendedRegisterReadLong) | kSlaveId.of(9) |
                           kNotify.mask() | kAddress16.of(0x1DC0);
  CountEvents(state, board, [&] {
    registers.Write32(kBase + kRequestPort, request);
    board.RunUntil([&] { return master.line().level(); }, 1ms, "the response");
    // Two reads of the one port take the response before its status is cleared, so the next run
    // waits for its own.
    benchmark::DoNotOptimize(registers.Read32(kBase + kResponsePort));
    benchmark::DoNotOptimize(registers.Read32(kBase + kResponsePort));
    registers.Write32(kBase + VectorStatus(kResponseVector / 32), 1);
  });
}

BENCHMARK(ConfigurationBlockAccess);
BENCHMARK(TimeCodeRead);
BENCHMARK(I2cTransaction);
BENCHMARK(TimerExpiry);
BENCHMARK(SpmiCommand);

}  // namespace
