// The logger that sends its lines to the host. Each is formatted into the next entry of a ring in
// shared memory and announced on a one-way channel. An entry is reused when the ring has wrapped,
// whether or not the host has read it, and a line that finds the channel full is lost.
#pragma once

#include <cstdarg>
#include <cstddef>
#include <cstdint>
#include <span>

#include "hal/address.h"
#include "vrn/core/CLogger.h"
#include "vrn/wire/log.h"

class CChannelManager;
class IOProcessorChannel;

class CLoggerInterProcessor final : public CLogger {
 public:
  /// Prints to the console until Channel is called. A `cacheable` ring is cleaned before each send.
  CLoggerInterProcessor(VPrintFunction console, VSNPrintFunction formatter, bool cacheable);
  ~CLoggerInterProcessor() override;

  /// Gets the ring from the host, by polling, and switches to the channel. If either is refused,
  /// the output stays as it is.
  void Channel(CChannelManager* manager, int channel_index);

  /// For crash reports: works in any context, and leaves the channel's door-bell unthrottled.
  [[gnu::format(printf, 1, 2)]] static int ExcPrintInterProcessor(const char* format, ...);

 private:
  using LineType = vrn::wire::LogLineType;
  struct Entry {
    hal::Address address;
    char* text;
  };

  static int PrintInterProcessor(const char* format, va_list arguments);
  static int LogInterProcessor(const char* format, va_list arguments);
  static int DebugInterProcessor(const char* prefix, const char* source, size_t line,
                                 const char* format, va_list arguments);
  static int ErrorInterProcessor(const char* prefix, const char* source, size_t line,
                                 const char* format, va_list arguments);
  static int AssertInterProcessor(const char* prefix, const char* source, size_t line,
                                  const char* format, va_list arguments);

  static int SendText(LineType type, const char* format, va_list arguments);
  static int SendLine(LineType type, const char* prefix, const char* source, size_t line,
                      const char* format, va_list arguments);
  static Entry Claim();
  static int Send(const Entry& entry, int formatted_length, LineType type);

  static inline hal::Address pool;
  static inline char* pool_text = nullptr;
  static inline size_t index = 0;      ///< Byte offset of the next entry.
  static inline size_t lastentry = 0;  ///< Byte offset of the last one.
  static inline IOProcessorChannel* ch = nullptr;
  static inline CChannelManager* chanMan = nullptr;
  static inline bool cached = false;
  static inline OutputSet parked{};
};
