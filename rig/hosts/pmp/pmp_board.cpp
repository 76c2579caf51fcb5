#include "rig/hosts/pmp/pmp_board.h"

#include "k4417pmp/wire/addresses.h"
#include "k4417pmp/wire/performance.h"
#include "k4417pmp/wire/power_table.h"
#include "kernel/dev/wire/interrupt_id.h"
#include "kernel/dev/wire/spmi.h"

namespace rig {
namespace {

namespace address = k4417pmp::wire::address;
namespace wp = k4417pmp::wire::performance;
using kernel::wire::ExternalInterrupt;

constexpr uint64_t kLoadAddress = 0x1'0000'0000;
constexpr uint32_t kQivLines = 256;
constexpr uint32_t kQivRouting = 1u << 6;
constexpr uint32_t kFifoSource = 0;
/// The host's buffers and the firmware's own pages are named in 4 KiB pages.
constexpr uint64_t kRemoteAlignment = 0x1000;
/// The sampler's window starts here; the devices above it have models of their own.
constexpr uint64_t kSocRegistersSize = 0x0400'0000;
/// Counters 1-63 of the power-domain controller, and the first one at the block's start.
constexpr uint64_t kDomainCountersSize = 64 * wp::pd::kCounterStride;

CoprocessorLayout Layout(const std::string& image) {
  return {.image = {.name = image, .load_address = kLoadAddress, .ram_size = 8 * base::kMiB},
          .wrapper_base = address::kWrapper,
          .cpu_control_base = address::kCpuControl};
}

}  // namespace

PmpBoard::PmpBoard(Board& board, const std::string& image)
    : coprocessor_(board, Layout(image)),
      power_domains_(board, "power domains", address::kPowerDomains, address::kPowerDomainsSize,
                     k4417pmp::wire::kPowerTable),
      interrupt_controller_(board, "interrupt controller", address::kInterruptController, kQivLines,
                            kQivRouting),
      wrapper_timers_(board.bus().AddStorage("wrapper timers", address::kWrapperTimers,
                                             address::kWrapperTimersSize)),
      hub_publish_(board.bus().AddStorage("hub publish", address::kHubPublish, 0x1000)),
      spmi_(board, "spmi", address::kSpmi),
      pmu_(board, spmi_, {address::kAdcEventLines[0], address::kAdcEventLines[1]}),
      soc_registers_(board, "soc registers", address::kSocRegisters, kSocRegistersSize),
      sensors_(board, "sensor bank", address::kSensorBank),
      fifo_unit_(board, "fifo unit", address::kFifoUnit),
      report_fifo_(board, "report fifo", address::kReportFifo, fifo_unit_, kFifoSource),
      doorbells_(board, "doorbells", address::kDoorbells, address::kDoorbellStride,
                 coprocessor_.wrapper()),
      levels_(board, "level controller", address::kInterruptController),
      device_counters_(board, "device counters", wp::kDeviceCounters, wp::kDeviceCountersSize),
      domain_counters_(board, "domain counters", address::kPowerDomains + wp::pd::kCounterBlock,
                       kDomainCountersSize),
      node_counters_(board, "node counters", wp::kNodeCounters, wp::kNodeCountersSize),
      clusters_(board),
      level_progress_(
          board.bus().AddStorage("level progress", wp::kDebugRegister, wp::kDebugRegisterSize)),
      pmp_(coprocessor_.host()) {
  for (size_t i = 0; i < dram_counters_.size(); ++i)
    dram_counters_[i] = std::make_unique<ActivityCounters>(
        board, "dram counters " + std::to_string(i), wp::kDramCounters[i], wp::kDramCountersSize);
  for (uint32_t d = 0; d < LevelController::kDomains; ++d) levels_.ForceCode(d, kFirstCode[d]);
  Wrapper& wrapper = coprocessor_.wrapper();
  wrapper.Connect(ExternalInterrupt(0), interrupt_controller_.output());
  wrapper.Connect(ExternalInterrupt(address::kSpmiLine), spmi_.interrupt());
  wrapper.Connect(ExternalInterrupt(address::kFifoUnitLine), fifo_unit_.interrupt());
  spmi_.Attach(address::kPmuSlave, pmu_);
  loader().Patch("McRA", kRemoteAlignment);
}

uint64_t PmpBoard::Boot() {
  coprocessor_.Start();
  coprocessor_.host().AwaitBoot();
  return pmp_.AwaitHello();
}

}  // namespace rig
