// The power report record: with `TGPH` 3 or 4, every rail window fills a record of 88 or 132
// bytes with its values and its round rate, and sends it through the report FIFO after a header
// block every 6,000,000 ticks. The power monitor adds its controllers' state to the long record.
#pragma once

#include <cstdint>

#include "k4417pmp/pmp/telemetry/telemetry_config.h"
#include "kernel/status.h"

namespace k4417pmp {

/// Made at the host's set-up; `kind` is 3 or 4.
[[nodiscard]] MRL_status PowerReportCreate(uint32_t kind);

/// A window's round rate: rounds per millisecond.
void PowerReportRoundRate(uint32_t rounds, uint64_t elapsed_us);
/// A row's report value into the field of its type and rail.
void PowerReportValue(const pmu_channel& row, uint32_t value);
/// The monitor's battery power, then one controller's filtered power, error and output.
void PowerReportMonitor(uint32_t power);
void PowerReportController(uint32_t index, uint32_t filtered, uint32_t error, uint32_t output);
/// After a window: the header when it is due, then the record.
void PowerReportSend();

}  // namespace k4417pmp
