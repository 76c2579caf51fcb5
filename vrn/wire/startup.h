// The start-up exchange between a framework image and its host, over eight scratch registers:
//
//   target: requirements in 0-4, kHandshake in 7
//   host:   address of a StartupBlock in 0, kHandshakeAnswer in 7
//   target: address of the channel table in 0, kHandshake in 7
//   host:   creates its channel ends, kHandshake in 3
//   target: 0 in 3, once its services exist
#pragma once

#include <cstddef>
#include <cstdint>

namespace vrn::wire {

inline constexpr uint32_t kHandshake = 0x08042006;
inline constexpr uint32_t kHandshakeAnswer = ~kHandshake;

/// What `scratch::kToken` holds while the inter-processor token waits to be taken.
inline constexpr uint32_t kTokenPresent = 0x02030100;

/// Scratch register numbers, by role. Most registers play several roles in turn.
namespace scratch {
inline constexpr unsigned kCount = 8;

inline constexpr unsigned kChannelCount = 0;
inline constexpr unsigned kTableSize = 1;
inline constexpr unsigned kDescriptorSize = 2;
inline constexpr unsigned kExtraHeapRequest = 3;
inline constexpr unsigned kHostFlag = 4;
inline constexpr unsigned kHandshake = 7;
inline constexpr unsigned kStartupBlock = 0;
inline constexpr unsigned kTableAddress = 0;
inline constexpr unsigned kGo = 3;

inline constexpr unsigned kToken = 0;
inline constexpr unsigned kStopped = 0;  ///< kHandshake once suspended or shut down.
inline constexpr unsigned kCoreDumpRequest = 5;
inline constexpr unsigned kCoreDumpReady = 6;
inline constexpr unsigned kResume = 7;  ///< Non-zero at reset asks for it; kHandshake confirms it.
}  // namespace scratch

/// What the host tells the image. `boot_argument_count` 32-bit words follow it.
struct StartupBlock {
  uint32_t physical_base;  ///< Of the firmware's own memory.
  uint32_t table_address;
  uint32_t shared_base;
  uint32_t shared_size;
  uint32_t extra_heap_base;
  uint32_t extra_heap_size;
  uint32_t platform_id;
  uint32_t log_buffer_address;
  uint32_t log_buffer_size;
  uint32_t log_slot_size;
  uint32_t table_region_size;
  uint32_t reserved[4];
  uint32_t boot_argument_count;
};
static_assert(sizeof(StartupBlock) == 64 && offsetof(StartupBlock, table_region_size) == 40);

}  // namespace vrn::wire
