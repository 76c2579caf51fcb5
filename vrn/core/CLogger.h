// The image's one text log. Components print through the static entry points, which dispatch
// through a replaceable set of output methods; the logger constructed last owns the set. Nothing is
// printed before a logger exists or from an interrupt handler.
//
// A file that uses the macros names itself for the log first:
//   namespace { constexpr char kLogSource[] = "./vrn64_rtxc/vrn/CFSM"; }
#pragma once

#include <cstdarg>
#include <cstddef>

#include "hal/cpu.h"

namespace vrn {
/// Debug levels from which an object logs.
inline constexpr int kErrorLevel = 10;
inline constexpr int kWarningLevel = 20;

/// What a line with a head says it is. The algorithm and flow filters report their errors under
/// their own prefixes.
namespace prefix {
inline constexpr char kError[] = "ERR: ";
inline constexpr char kWarning[] = "WRN: ";
inline constexpr char kAssert[] = "ASSERT: ";
inline constexpr char kAlgoError[] = "ALGO ERR: ";
inline constexpr char kFlowError[] = "FLOW ERR: ";
}  // namespace prefix

/// A function like printf, through which descriptions and listings are printed.
using Outputter = int (*)(const char* format, ...);
}  // namespace vrn

/// Logs "<prefix><source>, <line>: <text>\n" when `level` has reached `threshold`.
#define VRN_LOG_AT(level, threshold, prefix, ...)                                          \
  do {                                                                                     \
    if ((level) >= (threshold)) CLogger::Error(prefix, kLogSource, __LINE__, __VA_ARGS__); \
  } while (false)

/// For members of a class with DbgLevelGet(), such as every CObject.
#define VRN_ERROR(...) \
  VRN_LOG_AT(this->DbgLevelGet(), vrn::kErrorLevel, vrn::prefix::kError, __VA_ARGS__)
#define VRN_WARNING(...) \
  VRN_LOG_AT(this->DbgLevelGet(), vrn::kWarningLevel, vrn::prefix::kWarning, __VA_ARGS__)

/// Logs the failed condition and stops the processor. Evaluated in every build.
#define VRN_ASSERT(condition) VRN_ASSERT_TEXT(condition, #condition)

/// As VRN_ASSERT, but logs `text`, a component's own wording of the condition, in its place.
#define VRN_ASSERT_TEXT(condition, text)                                           \
  do {                                                                             \
    if (!(condition)) [[unlikely]] {                                               \
      CLogger::Assert(vrn::prefix::kAssert, kLogSource, __LINE__, "%s\n", (text)); \
      hal::Stop();                                                                 \
    }                                                                              \
  } while (false)

/// Set by every CLogger::Assert, whether or not it could print.
extern bool gCLoggerAsserted;

class CLogger {
 public:
  using VPrintFunction = int (*)(const char* format, va_list arguments);
  using VSNPrintFunction = int (*)(char* buffer, size_t size, const char* format,
                                   va_list arguments);
  using LineMethod = int (*)(const char* prefix, const char* source, size_t line,
                             const char* format, va_list arguments);

  /// A logger that prints to the console through `console`.
  CLogger(VPrintFunction console, VSNPrintFunction formatter);
  virtual ~CLogger();
  CLogger(const CLogger&) = delete;
  CLogger& operator=(const CLogger&) = delete;

  /// The text as it is, without a head or a newline.
  [[gnu::format(printf, 1, 2)]] static int Print(const char* format, ...);
  static int VPrint(const char* format, va_list arguments);
  [[gnu::format(printf, 1, 2)]] static int Log(const char* format, ...);
  /// One line with a head. The caller has checked its debug level; `source` may be null.
  [[gnu::format(printf, 4, 5)]] static int Error(const char* prefix, const char* source,
                                                 size_t line, const char* format, ...);
  /// Like Error, and it returns: VRN_ASSERT is what stops.
  [[gnu::format(printf, 4, 5)]] static int Assert(const char* prefix, const char* source,
                                                  size_t line, const char* format, ...);

  /// Formats head, message and newline into `buffer`, cut to fit. Answers the length with the
  /// newline and the terminator; 0 when `size` is below 3.
  static int BuildMessageString(char* buffer, size_t size, const char* prefix, const char* source,
                                size_t line, const char* format, va_list arguments);

  /// Straight to the console, whichever output set is installed.
  [[gnu::format(printf, 1, 2)]] static int printInternal(const char* format, ...);

  static CLogger* instance;
  static bool printEnabled, debugEnabled, errorEnabled, assertEnabled;

 protected:
  struct OutputSet {
    VPrintFunction PrintOutMethod;
    VPrintFunction LogOutMethod;
    LineMethod DebugOutMethod;
    LineMethod ErrorOutMethod;
    LineMethod AssertOutMethod;
  };

  [[gnu::format(printf, 3, 4)]] static int snprintInternal(char* buffer, size_t size,
                                                           const char* format, ...);
  /// The console's method for lines with a head.
  static int OutputMessage(const char* prefix, const char* source, size_t line, const char* format,
                           va_list arguments);

  static VPrintFunction vprint;
  static VSNPrintFunction vsnprint;
  static OutputSet outputs;
};
