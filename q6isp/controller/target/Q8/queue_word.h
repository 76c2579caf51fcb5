// The sensor-interface input queues a channel uses, from its connectivity record: bits 0 to 49
// the queue mask, bits 56 to 63 the queue count.
#pragma once

#include <cstdint>

struct sChannelConnectivity;

namespace q8_queues {

inline constexpr uint64_t kQueueMask = (uint64_t{1} << 50) - 1;
inline constexpr unsigned kQueueCountShift = 56;

/// 0, with "Not valid config, num of queues size %d\n", when no or more than four queues are used.
uint64_t QueueWord(const sChannelConnectivity& record);

}  // namespace q8_queues
