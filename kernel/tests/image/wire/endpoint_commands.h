// What the endpoint scenarios can ask of the kernel's test image. The answer is a status unless a
// command says otherwise.
#pragma once

#include <cstdint>

#include "kernel/tests/image/wire/commands.h"

namespace ktest::wire {

/// Has no handler until `kAttachSink`, and no reader but `kReceive`.
inline constexpr uint32_t kDataEndpoint = 7;

enum class EndpointCommand : uint8_t {
  // Messages.
  kSend,               ///< One word on the data endpoint (time-out in microseconds).
  kSendTo,             ///< One word, without waiting (handle).
  kSendFromInterrupt,  ///< (time-out)
  kSendSeries,         ///< The words 0 to count - 1, waiting for room (count).
  kReceive,            ///< Answers the word or the status (time-out).
  kAttachSink,  ///< Consumes words that count up from 0 (after how many it reports on its own).
  kDetachSink,
  kReplaySink,
  kSinkCount,  ///< Answers how many words the sink has had in order.
  // System log.
  kLog,                ///< "line 0" and so on (count).
  kLogWithoutWaiting,  ///< (count)
  kLogOnWorkLoop,      ///< (count)
  kLogFromInterrupt,   ///< (count)
  kLogText,            ///< From a 40-character file name, line 123 (length).
  kLogAtLevel,         ///< (level)
  kFlushLog,
  // Crash log.
  kAbort,
  kStoreToNull,
  kAddEndlessSection,
  kAddCrashingSection,
  kSetCrashBuffer,  ///< (size)
  // I/O reporting.
  kAddChannels,       ///< One of each kind.
  kAddStateChannel,   ///< (states)
  kFillReportBuffer,  ///< Answers how many simple channels were added.
  kNameStates,        ///< "OFF", "ON", "STANDBY-LONG" (first index).
  // Trace.
  kTrace,  ///< Events with a rising first argument (count).
  kTraceOtherClass,
  /// Sets up a console on a device that refuses one control operation (which), and writes "ok".
  /// Answers what the device saw, a byte each: operation, argument, ..., characters.
  kUseConsole,
  kFreeHeap,  ///< Answers the bytes.
};

template <>
struct GroupOf<EndpointCommand> {
  static constexpr Group kValue = Group::kEndpoints;
};

/// Logged at boot, before the handshake.
inline constexpr unsigned kEarlyLines = 3;

inline constexpr uint64_t kSimpleChannel = 0x100, kStateChannel = 0x200, kArrayChannel = 0x300;

inline constexpr uint32_t kTraceCode = 0x86D00000, kOtherTraceCode = 0x86600000;
inline constexpr uint32_t kTraceOverflowCode = 0x86FF0000;
inline constexpr uint32_t kTraceEntries = 101, kTraceThreshold = 10;

}  // namespace ktest::wire
