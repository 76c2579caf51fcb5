// A stand-in for the co-processor at the other end of one media-bus endpoint. It places the two
// rings, answers the image's requests, and maps the blocks that the image offers.
#pragma once

#include <cstddef>
#include <cstdint>
#include <deque>
#include <functional>
#include <map>
#include <span>
#include <vector>

#include "rig/board/board.h"
#include "rig/hosts/vrn/peer_ring.h"
#include "vrn/wire/media_bus.h"

namespace rig {

class MediaBusPeer {
 public:
  struct Buffer {
    uint32_t handle;
    uint64_t offset;
    uint64_t size;

    friend bool operator==(const Buffer&, const Buffer&) = default;
  };

  struct BufferMessage {
    uint32_t sap_id = 0;
    std::vector<Buffer> buffers;
    std::vector<std::byte> payload;
  };

  struct Answer {
    vrn::wire::BusHeader header;
    std::vector<std::byte> bytes;
  };

  MediaBusPeer(Board& board, HostMemory& memory, uint32_t ring_size,
               std::function<void()> ring_doorbell);

  PeerRing& to_image() { return to_image_; }
  PeerRing& from_image() { return from_image_; }

  /// The board calls this when the image rings the peer.
  void OnDoorBell();

  // Each of these waits for the image's answer.
  Answer Hello();
  vrn::wire::BusStatus Map(uint32_t handle, uint64_t size);
  vrn::wire::BusStatus Unmap(uint32_t handle, uint64_t size);

  /// These do not wait.
  void Send(const BufferMessage& message);
  void SendRaw(std::span<const std::byte> message);

  /// Waits for the oldest buffer message that has not been asked for yet.
  BufferMessage Next(Duration timeout = 1s);
  size_t waiting() const { return received_.size(); }
  /// From now on buffer messages go to `consumer` as they arrive, and not to Next.
  void Consume(std::function<void(const BufferMessage&)> consumer);

  /// The bytes of a buffer in a block of either side.
  std::span<std::byte> Bytes(const Buffer& buffer);
  /// The image's blocks that are mapped here.
  size_t mapped_count() const { return mapped_.size(); }
  /// The same, by handle.
  const std::map<uint32_t, HostMemory::Block>& mapped() const { return mapped_; }
  /// Lets go of every block mapped here, as this side's own endpoint unset does.
  void UnmapAll();
  /// From now on at most `slots` of the image's blocks are mapped here at once: a map request
  /// past them maps nothing and is answered kCannotMap, as a bus whose table of peer blocks is
  /// full answers it.
  void LimitMapped(size_t slots) { map_slots_ = slots; }
  size_t hello_count() const { return hellos_; }

 private:
  template <typename Message>
  vrn::wire::BusHeader NewHeader(vrn::wire::BusCommand command, size_t payload_size = 0);
  template <typename Message>
  Answer Exchange(const Message& request);
  template <typename Message>
  void Reply(Message answer);
  void Receive(std::span<const std::byte> message);
  void ServeRemap(vrn::wire::sCDMediaBusManagerEndPointRemapCmd request);
  void ServeBuffers(std::span<const std::byte> message);

  Board& board_;
  HostMemory& memory_;
  const std::function<void()> ring_doorbell_;
  PeerRing to_image_;
  PeerRing from_image_;
  uint32_t sequence_ = 0;
  std::map<uint32_t, Answer> answers_;  ///< By sequence number.
  std::map<uint32_t, HostMemory::Block> mapped_;
  std::deque<BufferMessage> received_;
  std::function<void(const BufferMessage&)> consumer_;
  size_t hellos_ = 0;
  size_t map_slots_ = SIZE_MAX;
};

}  // namespace rig
