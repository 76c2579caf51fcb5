// What the firmware tells the host through shared memory: its log, trace records, statistics and
// the utilisation accounts behind them. Each is followed, at the rate its writer chooses, by the
// notification word on "gfx_msgs".
#pragma once

#include <cstdint>
#include <initializer_list>

namespace gpufw {

/// Sends the notification word after a full barrier, without waiting.
void OrvNotifyHost();

/// One line in the current context's log queue; dropped and counted when the host lags.
[[gnu::format(printf, 1, 2)]] void orvLog(const char* format, ...);

/// One trace record. Callers test the event's class with `TraceOn` first.
void gpu_trace(uint32_t event, uint32_t argument, uint64_t a0 = 0, uint64_t a1 = 0, uint64_t a2 = 0,
               uint64_t a3 = 0);

namespace trace_event {
inline constexpr uint32_t kLost = 0x11C;
inline constexpr uint32_t kKickEnter = 256, kKickExit = 257, kKickSkipped = 519;
inline constexpr uint32_t kRecoveryEnter = 275, kRecoveryExit = 276;
inline constexpr uint32_t kRegisterSetup = 0x607, kCounterSample = 1544;
}  // namespace trace_event

/// Appends one statistics record; the values land where the type places them. May drop it.
void OrvStatsAdd(uint32_t type, std::initializer_list<uint64_t> values);

namespace stats_type {
inline constexpr uint32_t kPowerEstimate = 0, kUtilisation = 4, kPixelStops = 5, kFault = 7;
}

/// Data masters, as the accounts number them.
inline constexpr uint32_t kDataMasters = 3;

void OrvUtilisationInit(uint64_t record);
void OrvUtilisationSave();
void OrvUtilisationSample();
void OrvDmMarkIdle(uint32_t data_master);
void OrvDmMarkBusy(uint32_t data_master);
/// Marks busy every data master with submitted work and wakes the control-list processor.
void OrvDmMarkBusyIfWork();
/// Keeps the power record's busy marks; `lane` is the submitting channel's priority level.
void OrvGpuBusyMark(bool busy, uint32_t lane);

}  // namespace gpufw
