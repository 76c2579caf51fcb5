// The ring of the last formatted debug lines, each with the engine's time code, in shared memory
// where the host can read it. Any part of the firmware writes to it when bit 30 of its debug-level
// word is set: TraceLine() tests that before it formats anything.
#pragma once

#include <cstdarg>
#include <cstddef>
#include <cstdint>

#include "base/bits.h"
#include "base/wire.h"
#include "hal/address.h"
#include "vrn/core/CObject.h"
#include "vrn/os/owned.h"

class CTraceBuffer : public CObject {
 public:
  /// One line of the ring, as the host reads it.
  struct Item {
    static constexpr uint32_t kWritten = 1u << 31;
    /// The item's number modulo 65,536.
    static constexpr base::Field kNumber{.shift = 0, .width = 16};
    static constexpr size_t kTextSize = 128;

    base::Le<uint32_t> state;  ///< kWritten | kNumber.
    base::Le<uint32_t> level;  ///< The writer's debug-level word.
    base::Le<uint64_t> time_code;
    char text[kTextSize];
  };
  static_assert(sizeof(Item) == 144);

  /// Bit 30 of a debug-level word enables the object's trace lines.
  static constexpr int kTraceBit = 1 << 30;
  /// The level that the controller's printed lines carry.
  static constexpr uint32_t kPrintedLevel = 255;

  CTraceBuffer(const char* name, CObject* parent, uint32_t items);
  ~CTraceBuffer() override;

  void resetTraceBuffer();
  [[gnu::format(printf, 3, 4)]] void addItem(uint32_t level, const char* format, ...);
  void addItemV(uint32_t level, const char* format, va_list arguments);

  /// The ring; null when its allocation failed.
  const Item* items() const { return items_; }
  hal::Address address() const { return block_; }
  uint32_t count() const { return count_; }
  uint32_t size() const { return size_; }

  static inline CTraceBuffer* instance = nullptr;

 private:
  os::OwnedMutex mutex_;
  hal::Address block_;
  Item* items_ = nullptr;
  uint32_t count_ = 0;
  uint32_t size_;
};

/// Whether `object`'s trace lines reach the ring.
inline bool TraceEnabled(const CObject& object) {
  return (object.DbgLevelGet() & CTraceBuffer::kTraceBit) != 0 && CTraceBuffer::instance;
}

/// A trace line of `object`, at its own level word. The format is a literal at every caller.
template <typename... Arguments>
void TraceLine(const CObject& object, const char* format, Arguments... arguments) {
  if (!TraceEnabled(object)) return;
#pragma clang diagnostic push
#pragma clang diagnostic ignored "-Wformat-security"
#pragma clang diagnostic ignored "-Wformat-nonliteral"
  CTraceBuffer::instance->addItem(static_cast<uint32_t>(object.DbgLevelGet()), format,
                                  arguments...);
#pragma clang diagnostic pop
}
