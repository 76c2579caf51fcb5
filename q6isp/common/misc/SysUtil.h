// The ISP system utilities that every layer of the camera uses: the time base (the ISP time code,
// its frequency and conversions, a calibrated delay), the chip's identity, the names of the
// kernel-trace events, and the time profiler bound to the time code.
#pragma once

#include <cstdint>

#include "q6isp/drivers/FE/eFEPixelFormat.h"
#include "vrn/core/CTimeProfiler.h"

/// The kernel-trace events; their identifiers go to the host in trace records.
enum eKTraceEventLog : uint64_t {
#define KTRACE_EVENT_ROW(id, NAME) KTRACE_EVENT_##NAME = id,
#include "q6isp/common/misc/ktrace_events.inc"
#undef KTRACE_EVENT_ROW
};

inline constexpr uint64_t kKTraceEventFirst = 256;
inline constexpr uint64_t kKTraceEventCount = 188;
/// What a profiling label leaves out of an event's name.
inline constexpr char kKTraceEventPrefix[] = "KTRACE_EVENT_";

/// The event's name, or null for an identifier that no entry has.
const char* GetString_eKTraceEventLog(uint64_t id);

// Time base. The time code counts at IspTimestampFrequency(): 6 MHz in the mode the camera runs.

/// (high << 32) | low of the configuration block's time-code counter.
uint64_t IspTimeCodeGet();
uint64_t IspTimeStampGet(uint64_t ignored = 0);
/// Hz.
uint32_t IspTimestampFrequency();
void IspClockOff();
/// Time-code counts to microseconds: single precision, truncated, at most 0xFFFFFFFF.
uint32_t ClockToMicroSecondConvert(uint32_t ticks);
float ClockToSecondConvert(uint32_t ticks);
/// A whole time code in microseconds and in milliseconds, truncated; no overflow before the result
/// itself overflows. 0 while the frequency is 0.
uint64_t IspTimeCodeToMicroSeconds(uint64_t timeCode);
uint64_t IspTimeCodeToMilliSeconds(uint64_t timeCode);
/// Blocks the calling task for `ms` milliseconds, measured in time-code counts.
void ISP_delay(uint32_t ignored, int32_t ms);

/// The 24 MHz system counter in microseconds.
uint64_t SystemCounterMicroSecondGet();

/// Bits per pixel of a front-end raw format; 0 for a format that is not raw.
uint32_t RawPixelCountGet(eFEPixelFormat format);

// The chip, from the identification register.

/// 9 to 12; 2 for a chip that is not supported.
uint32_t ChipIDGet();
uint32_t ChipRevGet();

/// The 17-symbol base-34 serial text of 11 module calibration bytes, written into `text` after
/// its first `size` bytes are cleared; the text needs 18 bytes (with fewer it stays cleared and
/// the answer is false). True when every symbol is of the alphabet and the last one is the check
/// of the others.
bool Base34SNString(const uint8_t* bytes, char* text, int32_t size);

/// A time profiler that counts in time-code counts.
class ISPCTimeProfiler final : public CTimeProfiler {
 public:
  ISPCTimeProfiler(const char* name, CObject* parent, int depth);
};

/// The suspend callback that the camera's controller registers with the environment: calls its
/// SuspendHook with 0 before a suspend and 1 after the resume.
void suspendWrapper(void* controller, bool resumed);
