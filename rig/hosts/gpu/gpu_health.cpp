/*
 * Plays the host's side of the GPU's power, thermal and fault handling through records in shared
 * memory. Construction describes the sensor and alarm register windows in the configuration
 * record; a profile can then fill that record, the power record and the clock model with matching
 * values. After a fault, the acknowledgement resets the shared fault words and the data masters'
 * tracking before it signals.
 */
#include "rig/hosts/gpu/gpu_health.h"

#include "gpufw/wire/board.h"
#include "gpufw/wire/power_registers.h"
#include "gpufw/wire/work_layout.h"
#include "rig/hosts/gpu/power_profile.h"

namespace rig {
namespace {

namespace board = gpufw::wire::board;
namespace wire = gpufw::wire;

struct WindowPlace {
  wire::Window row;
  uint64_t offset;
  uint64_t size;
};
constexpr WindowPlace kWindows[] = {
    {wire::kSensorWindow, board::kSensorBlock, board::kSensorBlockSize},
    {wire::kAlarmControllerWindow, board::kAlarmController, board::kSmallBlockSize},
    {wire::kAlarmRearmWindow, board::kRearmBlock, board::kSmallBlockSize},
    {wire::kTemperatureWindow, board::kTemperatureBlock, board::kSmallBlockSize},
};

}  // namespace

GpuHealth::GpuHealth(Coprocessor& gpu, PowerController& harrow, GpuDriver& driver, bool host_mapped)
    : gpu_(gpu), harrow_(harrow), driver_(driver), sensors_(gpu.host().board(), gpu.wrapper()) {
  Describe(host_mapped);
}

wire::GpuPowerRecord& GpuHealth::power() {
  return gpu_.host().board().bus().At<wire::GpuPowerRecord>(
      driver_.BusOf(driver_.root().power_record));
}

wire::GfxMapRing& GpuHealth::map_ring() {
  return gpu_.host().board().bus().At<wire::GfxMapRing>(driver_.BusOf(driver_.init().map_ring));
}

void GpuHealth::AcknowledgeFault(std::initializer_list<uint64_t> state_records) {
  Bus& bus = gpu_.host().board().bus();
  map_ring().fault_reported = 0;
  driver_.fault().state = wire::GfxFaultRecord::kNone;
  driver_.fault().halt_request = 0;
  for (uint32_t dm = 0; const uint64_t record : state_records) {
    // The position in the list picks the layout, so callers pass the records in data-master order:
    // the second one is cleared at the offsets of kDataMasterLayouts[1].
    const wire::DataMasterLayout& layout = wire::kDataMasterLayouts[dm++];
    bus.At<wire::GfxTracking>(record + layout.tracking).marker = 0;
    for (uint32_t q = 0; q < layout.halt_count; ++q) bus.Write32(record + layout.halts[q], 0);
  }
  // Written last, so that the state, halt words and markers are already cleared when the
  // acknowledgement appears.
  map_ring().fault_acknowledged = 1;
}

void GpuHealth::UseProfile() {
  namespace profile = gpu_profile;
  wire::GfxConfigRecord& config = driver_.config();
  config.power_management[0] = 1;
  config.power_management[1] = 1;
  config.power_gating = 1;
  config.performance_states = profile::kStates;
  for (uint32_t s = 0; s < 16; ++s) {
    // The profile's table runs from 0 to kStates inclusive, and rows above repeat its top entry:
    // with kStates at 6, rows 7 to 15 would take entry 6.
    config.frequencies[s] = profile::kFrequencyMhz[s <= profile::kStates ? s : profile::kStates];
    config.core_mv[s] = profile::kCoreMv;
    config.rail_mv[s] = profile::kRailMv;
    config.leakage_weight[s] = profile::kLeakageWeight;
    config.rail_ratio[s] = profile::kRailRatio;
  }
  config.threshold_mv = profile::kThresholdMv;
  std::array<uint32_t, PowerController::kStates> clocks{};
  for (uint32_t s = 0; s <= profile::kStates; ++s) clocks[s] = profile::kFrequencyMhz[s];
  harrow_.SetFrequencies(clocks);
  wire::GpuPowerRecord& record = power();
  // This wipes the whole record, so fields such as enabled_sensors have to be set after this call.
  record = {};
  record.period_ms = profile::kPeriodMs;
  record.power_management = 1;
  record.core_leakage = profile::kCoreLeakage;
  record.rail_leakage = profile::kRailLeakage;
  sensors_.SetDieTemperature(profile::kDieCelsius);
}

void GpuHealth::Describe(bool host_mapped) {
  for (const WindowPlace& place : kWindows) {
    wire::GfxWindowRow& row = driver_.config().windows[static_cast<uint32_t>(place.row)];
    row.physical = board::kHealthRegisters + place.offset;
    row.size = static_cast<uint32_t>(place.size);
    // Without host mappings the row's virtual address keeps what it held.
    if (host_mapped) row.virtual_address = board::kMappedHealth + place.offset;
  }
}

}  // namespace rig
