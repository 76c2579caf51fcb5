// A call of one procedure of a loaded program, as the host (or the built-in program server) makes
// it, and the statistics buffer that a call may name.
#pragma once

#include <cstddef>
#include <cstdint>

#include "base/wire.h"
#include "ombrelfw/wire/command.h"
#include "ombrelfw/wire/program.h"

namespace ombrel::wire {

/// The host may ask for 2 to 7; the built-in programs are called at 0.
inline constexpr uint32_t kLowestHostPriority = 2, kHighestPriority = 7;

struct sCBryxCmdProcedureCall {
  CommandHeader header;
  Le<uint32_t> programId;
  Le<uint32_t> processId;
  Le<uint32_t> procedureId;
  Le<uint32_t> unread20;
  Le<uint32_t> priority;
  Le<uint32_t> unread28;
  Le<uint64_t> uuid;  ///< The caller's id of the call, in every notification of it.
  Le<uint32_t> nbfOfbuffers;
  Le<uint32_t> unread44;
  sCBryxBufferDescriptor statsBuffer;
  sCBryxBufferDescriptor buffers[maxOmbrelIpcProgCallBufNbr];
};
static_assert(sizeof(sCBryxCmdProcedureCall) == 2648 &&
              offsetof(sCBryxCmdProcedureCall, uuid) == 32 &&
              offsetof(sCBryxCmdProcedureCall, statsBuffer) == 48 &&
              offsetof(sCBryxCmdProcedureCall, buffers) == 88);

/// The bytes of a call with `buffers` buffer descriptors.
constexpr size_t ProcedureCallSize(size_t buffers) {
  return offsetof(sCBryxCmdProcedureCall, buffers) + buffers * sizeof(sCBryxBufferDescriptor);
}

// The statistics buffer: who it belongs to, where its debug events lie, then the events.

struct StatsData {
  static constexpr uint16_t kFormat = 0x0100;

  Le<uint16_t> format;
  Le<uint16_t> reserved;
  Le<uint32_t> programId;
  Le<uint32_t> processId;
  Le<uint32_t> procedureId;
  Le<uint64_t> uuid;
  Le<uint32_t> descriptors;  ///< 1.
};
static_assert(sizeof(StatsData) == 28);

struct StatsDescriptor {
  Le<uint32_t> offset;  ///< Of the debug-event area.
  Le<uint32_t> size;
};
static_assert(sizeof(StatsDescriptor) == 8);

/// The header of the debug-event area.
struct _sCOmbrelStatsDataDbgEvent {
  Le<uint32_t> totalSpace;  ///< Capacity, in entries.
  Le<uint32_t> offered;     ///< Every event, also those beyond the capacity.
  Le<uint32_t> stored;
};
static_assert(sizeof(_sCOmbrelStatsDataDbgEvent) == 12);

struct StatsDbgEventEntry {
  Le<uint32_t> tid;
  Le<uint32_t> nid;
  Le<uint32_t> code;
  Le<uint32_t> time_low;
  Le<uint32_t> time_high;
};
static_assert(sizeof(StatsDbgEventEntry) == 20);

inline constexpr size_t kStatsEventArea = sizeof(StatsData) + sizeof(StatsDescriptor);
inline constexpr size_t kStatsMinimum = kStatsEventArea + sizeof(_sCOmbrelStatsDataDbgEvent);
static_assert(kStatsEventArea == 36 && kStatsMinimum == 48);

/// What a program whose TDs produce `events` debug events needs.
constexpr uint32_t StatsBufferSize(uint32_t events) {
  return events * sizeof(StatsDbgEventEntry) + kStatsMinimum;
}

}  // namespace ombrel::wire
