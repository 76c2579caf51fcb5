// Requests to the debug agent on "DEBUG". The agent fills in the request and sends it back.
//
// Objects and state machines are named by handles that earlier answers gave out. A request with a
// `text_size` is followed by that much room for text; with 0 the text goes to the log instead.
#pragma once

#include <cstddef>
#include <cstdint>

namespace vrn::wire {

/// Command codes, each with the record that follows the header.
enum class DebugCommand : uint16_t {
  kConfiguration = 0,            // DebugText
  kKernelStatistics = 1,         // DebugText
  kKernelStatisticsFull = 2,     // DebugText
  kTaskList = 3,                 // DebugText
  kRootGet = 4,                  // DebugObject
  kObjectByName = 5,             // DebugObjectByName
  kChildrenTotal = 6,            // DebugHandleValue
  kChildByIndex = 7,             // DebugChildByIndex
  kObjectList = 8,               // DebugHandleText
  kObjectInfo = 9,               // DebugHandleText
  kObjectInfoRecursive = 10,     // DebugHandleText
  kDebugLevelGet = 11,           // DebugHandleValue
  kDebugLevelSet = 12,           // DebugHandleValue
  kDebugLevelSetRecursive = 13,  // DebugHandleValue
  kFsmTotal = 14,                // DebugFsmTotal
  kFsmByIndex = 15,              // DebugFsmByIndex
  kFsmByName = 16,               // DebugFsmByName
  kFsmDebugLevelGet = 17,        // DebugHandleValue
  kFsmDebugLevelSet = 18,        // DebugHandleValue
  kFsmLog = 19,                  // DebugHandleText
  kHeapStatistics = 20,          // DebugText
  kInterruptStatistics = 21,     // DebugText
  kKernelPools = 22,             // DebugText
  kPerformanceStart = 23,        // DebugPerformanceStart
  kPerformanceStop = 24,         // DebugPerformanceStop
  kMmuLog = 25,                  // DebugText
  kUnitTestStatus = 26,          // DebugUnitTestStatus
  kEnvironmentGet = 27,          // DebugObject
  kSpecialFn = 28,               // DebugSpecialFn
  kFirstCustom = 29,
};

enum class DebugStatus : uint16_t { kDone = 0, kFailed = 1, kUnsupported = 2 };

struct sCDebugAgentCmdHdr {
  uint32_t cookie;  ///< The host's own; returned unchanged.
  DebugCommand command;
  DebugStatus status;
  uint32_t verbose;  ///< Non-zero: also describe the request and its result in the log.
};
static_assert(sizeof(sCDebugAgentCmdHdr) == 12);

inline constexpr size_t kDebugNameSize = 32;
inline constexpr size_t kDebugMaxCounters = 8;

struct DebugText {
  uint32_t text_size;
};

struct DebugHandleText {
  uint32_t handle;
  uint32_t text_size;
};

/// The value is a child count or a debug level; setting a level answers the previous one.
struct DebugHandleValue {
  uint32_t handle;
  uint32_t value;
};

struct DebugObject {
  uint32_t handle;
  char name[kDebugNameSize];
  int32_t debug_level;
  uint32_t child_count;
};
static_assert(sizeof(DebugObject) == 44);

struct DebugObjectByName {
  char name[kDebugNameSize];
  uint32_t handle;
  int32_t debug_level;
  uint32_t child_count;
};

struct DebugChildByIndex {
  uint32_t handle;
  uint32_t index;
  DebugObject child;  ///< Its handle is 0 when there is no such child.
};

struct DebugFsmTotal {
  uint32_t count;
};

struct DebugFsmByIndex {
  uint32_t index;  ///< 0 is the newest instance.
  uint32_t handle;
  char name[kDebugNameSize];
};

struct DebugFsmByName {
  char name[kDebugNameSize];  ///< Of the definition.
  uint32_t handle;
};

struct DebugPerformanceStart {
  uint32_t event[kDebugMaxCounters];  ///< 0 leaves a counter idle.
};

struct DebugPerformanceStop {
  static constexpr uint32_t kCyclesOverflowed = 0x80000000;

  uint32_t counter_count;
  uint32_t cycles;    ///< In units of 64.
  uint32_t overflow;  ///< Bit i for counter i, and kCyclesOverflowed.
  uint32_t value[kDebugMaxCounters];
};

struct DebugUnitTestStatus {
  uint32_t complete;
  uint32_t passes;
  uint32_t fails;
  uint32_t elapsed_ms;
};

struct [[gnu::packed]] DebugSpecialFn {
  uint32_t handle;
  uint64_t argument[4];
};
static_assert(sizeof(DebugSpecialFn) == 36);

}  // namespace vrn::wire
