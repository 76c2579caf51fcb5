/*
 * Builds the GPU's register windows and puts them on the board's bus. A write to the main window
 * is logged, stored and then handed to the data masters, while its counter offsets read live
 * clocks instead of stored values.
 */
#include "rig/devices/gpu/gpu_block.h"

#include "gpufw/wire/board.h"
#include "gpufw/wire/registers.h"

namespace rig {

namespace board = gpufw::wire::board;

namespace {
/// The wrapper's option register lies beyond the part of the wrapper that the kernel uses.
constexpr uint64_t kWrapperOptions = 0x140000, kWrapperOptionsSize = 0x1000;
using gpufw::wire::regs::kCycleCounterHigh, gpufw::wire::regs::kCycleCounterLow,
    gpufw::wire::regs::kReferenceCounter;
}  // namespace

uint64_t GpuBlock::LoggedStorage::Read(uint64_t offset, unsigned size) {
  // A value written to a counter offset is logged and stored, but a read never shows it.
  if (offset == kReferenceCounter) return board_.Counter().count();
  if (offset == kCycleCounterLow) return static_cast<uint32_t>(clock_.cycles());
  if (offset == kCycleCounterHigh) return static_cast<uint32_t>(clock_.cycles() >> 32);
  return Storage::Read(offset, size);
}

GpuBlock::GpuBlock(Board& board)
    : power_(board),
      main_(board::kMainRegisters, board::kMainRegistersSize, board, power_),
      units_(board::kUnitRegistersSize),
      wrapper_options_(kWrapperOptionsSize),
      data_masters_(board, main_, line_) {
  // Connected before the windows join the bus, so that no bus write to the main window misses the
  // data masters.
  main_.Observe(data_masters_);
  // The callback keeps `this`, so the block must stay at its address.
  power_.OnOff([this] { data_masters_.PowerOff(); });
  Bus& bus = board.bus();
  bus.AddDevice("gpu main", board::kMainRegisters, board::kMainRegistersSize, main_);
  bus.AddDevice("gpu power", board::kPowerRegisters, board::kPowerRegistersSize, power_);
  bus.AddDevice("gpu units", board::kUnitRegisters, board::kUnitRegistersSize, units_);
  bus.AddDevice("gpu wrapper options", board::kWrapperBase + kWrapperOptions, kWrapperOptionsSize,
                wrapper_options_);
}

}  // namespace rig
