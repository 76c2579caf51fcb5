// An inter-processor ring in host memory, as the host that places it and as a peer that stands in
// for the co-processor at its other end. It rings no door-bell.
#pragma once

#include <cstdint>
#include <optional>
#include <span>
#include <vector>

#include "rig/hosts/vrn/host_memory.h"
#include "vrn/wire/ring.h"

namespace rig {

class PeerRing {
 public:
  struct Message {
    std::vector<std::byte> payload;
    uint32_t word0 = 0;
    uint32_t word2 = 0;
  };

  /// Allocates an empty ring of `size` bytes, the header included.
  PeerRing(HostMemory& memory, uint32_t size,
           vrn::wire::RingFormat format = vrn::wire::RingFormat::kCurrent);

  uint32_t address() const { return address_; }
  uint32_t size() const { return bytes_.size(); }
  vrn::wire::RingHeader& header() { return *base::View<vrn::wire::RingHeader>(bytes_); }

  /// False when there is no room.
  [[nodiscard]] bool Write(std::span<const std::byte> payload, uint32_t word0 = 0,
                           uint32_t word2 = 0);
  /// Fails the run if the ring makes no sense.
  std::optional<Message> Read();

 private:
  std::span<std::byte> data() { return bytes_.subspan(sizeof(vrn::wire::RingHeader)); }

  uint32_t address_;
  std::span<std::byte> bytes_;
};

}  // namespace rig
