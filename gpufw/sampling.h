// GPU performance counters for the host: the firmware's sampler thread, the GPU's own hardware
// sampler, and the counter-sample records written on work events.
#pragma once

#include <atomic>
#include <cstdint>

namespace gpufw {

/// What the sampler thread keeps.
struct SamplerState {
  std::atomic<uint32_t> active = 0;  ///< Non-zero while a run is requested.
  bool firmware_sampler = false;
  uint32_t samples = 0;
  uint64_t last_time = 0;
  uint64_t last_cycles = 0;
  uint32_t groups = 0;
  uint64_t counter_block = 0;
  uint32_t selections[64] = {};
  uint32_t selection_count = 0;
  uint64_t run_values[2] = {};
};
extern constinit SamplerState orvSampler;

/// Start-up steps 15 to 17.
void orvSamplingSettingsLoad();
void orvSamplingStateInit();

void orvSamplingHwStart();
void orvSamplingHwStop();

/// Device-control types 4 to 7, 9 and 10.
void orvSamplingBuffer(uint64_t ring, uint32_t ring_size, uint64_t area, uint32_t area_size);
void orvSamplingMode(uint32_t interval_us, uint8_t mode, uint8_t tracking, uint8_t options);
void orvSamplingStart();
void orvSamplingStop();
/// Before the GPU goes off: the counter-sampling slot stops and keeps where it was.
void orvSamplingPowerDown();
void orvSamplingGroups(bool keep_running, uint64_t descriptors, uint8_t count,
                       uint8_t group_control, uint16_t group_control_wide);
void orvSamplingSelections();
/// Device-control type 8: the control record's register-write list into the root record's.
void orvRegisterListLoad();

/// One counter-sample record; see `wire::sample_header` for what it holds.
void orvCounterSample(uint32_t source, uint32_t data_master, uint32_t slot, uint32_t identifier,
                      uint32_t tag, const void* work_command);
/// The register set-up's reset of the record times.
void orvCounterSampleTimeReset(uint64_t gpu_time);

}  // namespace gpufw
