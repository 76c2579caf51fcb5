// The sampler: up to four rows, each taking periodic snapshots of SoC and PMU counters for the
// host's tracing, packing the fields of each report layout into a 128-bit record and tracing a
// record whenever it changes. It runs on "sampler_work"; the host starts and stops rows with
// type 5, and the co-processor's sleep takes the rows' timers away until the wake.
#pragma once

#include <cstdint>
#include <span>

#include "k4417pmp/pmp/histogram/histogram.h"
#include "kernel/status.h"

class mrl_spmi_controller;

namespace k4417pmp {

struct SamplerWindow;

struct sampler_config {
  /// Power-domain ids that row 0 holds at a level while it runs.
  std::span<const uint8_t> domains;
  /// Of the read latency; null for none.
  const HistogramDefinition* latency = nullptr;
};

/// A step of the host's set-up with `SMPL` on. `spmi` is the controller that the set-up brought
/// up, or null.
[[nodiscard]] MRL_status sampler_setup(const sampler_config* config, SamplerWindow* window,
                                       mrl_spmi_controller* spmi);
/// The answer to a type-5 request.
uint64_t SamplerHostRequest(uint64_t request);

}  // namespace k4417pmp
