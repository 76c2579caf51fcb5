// The performance manager: it keeps every source's request for each performance domain of the
// SoC, arbitrates them (highest level wins) and drives the performance-state controller. Started
// by the host's set-up; its type-2 requests arrive through a queue from the endpoint's handler.
#pragma once

#include <cstdint>

#include "k4417pmp/main/platform.h"
#include "k4417pmp/pmp/dram_stats/dram_stats.h"
#include "k4417pmp/pmp/params/params.h"
#include "k4417pmp/pmp/perf_manager/pm_config.h"
#include "kernel/status.h"

namespace k4417pmp {

/// Starts the manager on the shared region's description block.
[[nodiscard]] MRL_status PmStart(const PmConfig& config);
/// Any context; false when the queue is full or the manager has not started.
bool PmQueueRequest(uint64_t request);
/// Registers the "PM" parameters; false when the registry is full.
bool PmRegisterParameters(const PmConfig& config);

/// What the platform hands the rest of the image: the manager, the DRAM statistics and the
/// parameter table.
inline constexpr ManagerHooks kPerformanceManagerHooks{
    .start_performance_manager = PmStart,
    .start_dram_statistics = dram_stats_setup,
    .queue_performance_request = PmQueueRequest,
    .fill_parameter_table = ParamTableFill,
    .set_parameter = ParamTableSet,
};

}  // namespace k4417pmp
