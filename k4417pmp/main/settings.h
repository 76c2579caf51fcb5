// The image settings that the loader writes into the patch area, and the feature switches that
// the start-up derives from them.
#pragma once

#include <cstdint>

#include "kernel/patchbay.h"

namespace k4417pmp {

namespace setting {
inline constexpr kernel::Patch<uint32_t> kDebug{"DBUG", 0};
/// Windows whose address word has bit 63 set are found in the host's relocation table.
inline constexpr kernel::Patch<uint32_t> kRelocate{"DART", 1};
/// Traces and reports go through the report FIFO, on channel min(value, 4).
inline constexpr kernel::Patch<uint32_t> kDock{"DOCK", 0};
inline constexpr kernel::Patch<uint32_t> kReleasePowerHold{"PWRG", 1};
inline constexpr kernel::Patch<uint32_t> kClockGating{"CLKG", 1};
inline constexpr kernel::Patch<uint32_t> kDramStatistics{"NRGD", 1};
inline constexpr kernel::Patch<uint32_t> kPowerMonitor{"PMON", 1};
inline constexpr kernel::Patch<uint32_t> kTelemetry{"PMUT", 0};
inline constexpr kernel::Patch<uint32_t> kSampler{"SMPL", 0};
/// 3 or 4 selects the power report record of 88 or 132 bytes.
inline constexpr kernel::Patch<uint32_t> kPowerReport{"TGPH", 0};
inline constexpr kernel::Patch<uint32_t> kBattery{"PBAT", 1};
/// Records of the kernel trace ring.
inline constexpr kernel::Patch<uint32_t> kTraceCapacity{"TCAP", 1000};
/// The energy hub stops the system on an implausible node power.
inline constexpr kernel::Patch<uint32_t> kAbortOnImplausibleEnergy{"ANRG", 0};
inline constexpr kernel::Patch<uint32_t> kBoard{"BDID", 0};
inline constexpr kernel::Patch<uint32_t> kEnergySource{"NRGS", 1};
/// All ones take the platform's default.
inline constexpr kernel::Patch<uint32_t> kSamplingMask{"SMSK", 0xFFFFFFFF};
inline constexpr kernel::Patch<uint32_t> kCounterMask{"CMSK", 0xFFFFFFFF};
inline constexpr kernel::Patch<uint32_t> kPerformanceNumber{"PNRB", 0};
/// The Dialog PMU's test-mode unlock sequence, first byte lowest; the board's, with no default.
inline constexpr kernel::Patch<uint32_t> kDialogUnlock{"DUNL", 0};
}  // namespace setting

/// For the kernel configuration: every entry that the image adds to the patch area.
inline constexpr kernel::PatchTag kPatchTags[] = {
    setting::kDebug,
    setting::kRelocate,
    setting::kDock,
    setting::kReleasePowerHold,
    setting::kClockGating,
    setting::kDramStatistics,
    setting::kPowerMonitor,
    setting::kTelemetry,
    setting::kSampler,
    setting::kPowerReport,
    setting::kBattery,
    setting::kTraceCapacity,
    setting::kAbortOnImplausibleEnergy,
    setting::kBoard,
    setting::kEnergySource,
    setting::kSamplingMask,
    setting::kCounterMask,
    setting::kPerformanceNumber,
    setting::kDialogUnlock,
};

/// The switches in force, after the start-up's consistency rules.
struct FeatureSwitches {
  uint32_t debug = 0;
  uint32_t relocate = 0;
  uint32_t dock = 0;
  uint32_t release_power_hold = 0;
  uint32_t clock_gating = 0;
  uint32_t dram_statistics = 0;
  uint32_t power_monitor = 0;
  uint32_t telemetry = 0;
  uint32_t sampler = 0;
  uint32_t power_report = 0;  ///< 0, 3 or 4.
  uint32_t battery = 0;

  /// Any of the three that need the PMU ADCs.
  bool uses_adcs() const { return power_monitor != 0 || telemetry != 0 || battery != 0; }
  /// The report FIFO's channel for traces and reports, 1 to 4.
  uint32_t fifo_channel() const { return dock < 4 ? dock : 4; }
};

}  // namespace k4417pmp
