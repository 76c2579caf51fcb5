// The host channels as they lie in shared memory: a table of descriptors, then one ring of slots a
// channel. Messages travel by reference; a slot only says where one is and who may touch the slot.
#pragma once

#include <cstddef>
#include <cstdint>

namespace vrn::wire {

/// Direction of a channel. A descriptor holds it as the target (the firmware) sees it.
enum class CChannelManagerType : uint32_t {
  kResponder = 0,  ///< The other end sends requests, this end answers.
  kInitiator = 1,  ///< This end sends requests, the other end answers.
  kOneWay = 2,     ///< This end sends; the other end only gives the slots back.
};

struct vrnIOPChannelDescriptor {
  char name[64];
  CChannelManagerType type;
  uint32_t group;  ///< Channels of one group share a door-bell.
  uint32_t slot_count;
  uint32_t ring_address;
  std::byte reserved[176];
};
static_assert(sizeof(vrnIOPChannelDescriptor) == 256 &&
              offsetof(vrnIOPChannelDescriptor, ring_address) == 76);

/// One slot of a ring. Whoever owns it writes `address` last: its low bits hand it over.
struct vrnIOPMessageEntry {
  uint32_t address;
  uint32_t length;
  uint32_t argument;
  std::byte reserved[52];
};
static_assert(sizeof(vrnIOPMessageEntry) == 64 && offsetof(vrnIOPMessageEntry, argument) == 8);

/// The low bits of a slot's address word. A channel end's flags are the same bits.
namespace slot_flags {
inline constexpr uint32_t kInitiator = 1;  ///< Set while the slot belongs to the initiator.
inline constexpr uint32_t kOneWay = 2;     ///< The writer is the sender of a one-way channel.
inline constexpr uint32_t kAll = kInitiator | kOneWay;
}  // namespace slot_flags

inline constexpr uint32_t kChannelTableAlignment = 64;

inline constexpr char kTerminalChannel[] = "TERMINAL";
inline constexpr char kCommandChannel[] = "IO";
inline constexpr char kDebugChannel[] = "DEBUG";
inline constexpr char kBuffersToTargetChannel[] = "BUF_H2T";
inline constexpr char kBuffersToHostChannel[] = "BUF_T2H";
inline constexpr char kSharedMallocChannel[] = "SHAREDMALLOC";
inline constexpr char kNotificationChannel[] = "IO_T2H";

}  // namespace vrn::wire
