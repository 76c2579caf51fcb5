// The ISP system utilities that every layer of the camera uses: the time base (the ISP time code,
// its frequency and conversions, a calibrated delay), the sensor input clocks, the pixel-format
// helpers and the raw buffer size, the chip's identity, the sensor configuration mode, a
// string-to-integer parser, the base-34 serial text, a 16-bit XOR digest, the names of the
// kernel-trace events, the time profiler bound to the time code and the event-logger registry.
// The trace marker of an event (profiling label, then the host record) is KTraceMarker, in
// q6isp/common/framework/trace_marker.h, over these names.
//
// The clock and time-base entry points ask the system configurator, and the front end's
// configuration driver directly while there is none. All functions are re-entrant but ISP_delay,
// which blocks the calling task.
#pragma once

#include <cstdint>

#include "q6isp/drivers/FE/eFEPixelFormat.h"
#include "vrn/core/CTimeProfiler.h"

using eFEFirstPixelType = uint32_t;
using eFEPixelPackType = uint32_t;
/// The host's output formats (8-bit YCbCr 0 and 1; 10-bit 18, 19, 25 and 26).
using eCIspOutputFormats = uint32_t;
enum eDMAPixelFormat : uint32_t;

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

// Sensor input clocks, through the configurator; 0 without one.
uint32_t IspSensorInputClockInit(uint32_t port, uint32_t frequency, bool flag);
uint32_t IspSensorInputClockOff(uint32_t port);
uint32_t SensorInputClockGet(uint64_t port);

/// The 24 MHz system counter in microseconds.
uint64_t SystemCounterMicroSecondGet();

// Pixel formats.

/// The Bayer order code of a first-pixel type: 1 -> 0, 2 -> 3, 3 -> 2, any other -> 1.
uint32_t BayerFirstPixelConvert(eFEFirstPixelType type);
/// Bits per pixel of a front-end raw format; 0 for a format that is not raw.
uint32_t RawPixelCountGet(eFEPixelFormat format);
/// Bits per pixel of a host output format; 0 for one without a rule.
uint32_t PixelBitCountGet(eCIspOutputFormats format);
/// Bits per pixel of a DMA format; 0 for one without a rule.
uint32_t DMAPixelCountGet(eDMAPixelFormat format);
/// Bytes of a raw frame: rows bit-packed (pack 0) or a whole number of bytes a pixel, each padded
/// to 64 bytes; 0 for a format that is not raw.
uint64_t RawImageBufferSizeGet(uint64_t width, uint64_t height, eFEPixelFormat format,
                               eFEPixelPackType pack);
/// Bytes of the largest statistics frame.
uint32_t MaxStatSizeGet();

// The chip, from the identification register.

/// 9 to 12; 2 for a chip that is not supported.
uint32_t ChipIDGet();
uint32_t ChipRevGet();

/// The sensor configuration mode 0-12 of selectors a, b, c and flags d, e; f is not used.
uint32_t GetSensorConfigMode(uint16_t a, uint16_t b, uint8_t c, bool d, bool e, bool f);

/// Decimal or "0x" hexadecimal text to an integer, modulo 2^32; negative only after a leading '-'.
uint32_t NewAtoi(const char* text);

/// A quick digest of a register table: the XOR of its whole 32-bit words within the shorter of
/// the two lengths (bytes), folded to 16 bits; 0 below 4 bytes. Not a CRC polynomial.
uint16_t CRC16Truncated(const uint32_t* words, uint32_t length1, uint32_t length2);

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

/// The registry of event loggers. None is registered in this system: the list stays null and the
/// count 0, so the operations have nothing to act on.
class EventLogger {
 public:
  /// Both print "EventLogger is not enabled!".
  static void ShowEventLoggerList();
  static void ShowEventLoggerInfo(int32_t index);
  /// Pauses every logger, prints each running one's report 2 ticks apart, and resumes them.
  static void ReportAll();

  virtual ~EventLogger() = default;
  void Start();
  void Stop();
  void Reset();
  void Report();
  /// Runs a paused logger again ("%s Resumed"); a running one only says so.
  void Resume();
  /// Holds a running logger ("%s Paused"); one that does not run only says so.
  void Pause();
  bool IsRunning() const { return running; }

  static inline EventLogger** mEventLoggerList = nullptr;
  static inline int32_t mEventLoggerCnt = 0;
  static inline uint8_t mbAllPaused = 0;

 protected:
  explicit EventLogger(const char* name) : loggerName(name) {}

 private:
  const char* loggerName;
  bool running = false;
  uint32_t recorded = 0;
};

/// The suspend callback that the camera's controller registers with the environment: calls its
/// SuspendHook with 0 before a suspend and 1 after the resume.
void suspendWrapper(void* controller, bool resumed);
