// The hub's side of the motion log: one ring under one kernel lock, the source that a committed
// record wakes, and the drain into 72-byte log reports.
#pragma once

#include <cstdint>
#include <span>

#include "base/wire.h"
#include "zizov/wire/motion_log.h"

class RunLoopEventSource;

namespace tz::log {

/// Log report (code 2).
using LogReport = spu::motion_log::LogReport;

/// The source that every committed record signals; null for none.
void SetDrainSource(RunLoopEventSource* source);
void SetThreshold(int8_t threshold);

using SendReport = void (*)(void* refcon, const LogReport& report);
/// Sends the unread words when `send_words`, else discards them. Either way the ring is read.
void Drain(bool send_words, SendReport send, void* refcon);

}  // namespace tz::log
