// The host's side of the buffer exchange. It keeps the books: the run fails if the image returns a
// buffer that it does not hold, or describes one otherwise than it was lent.
//
// Besides the buffers lent on "BUF_T2H"'s partner channel, a command can name host memory that the
// image links into a pool of its own under the host's tag (a raw frame to reprocess), and returns
// like a lent one. Those are named: each may come back once, in the pool it was named for, with
// the planes it was named with or the first of them, whenever the image is done with it (a
// reprocessed frame's host metadata stays until the next frame's replaces it). None has to, since
// the image links nothing whose plane it cannot reach or for which it has no buffer left.
#pragma once

#include <cstdint>
#include <deque>
#include <functional>
#include <map>
#include <optional>
#include <span>
#include <vector>

#include "rig/hosts/vrn/vrn_host.h"
#include "vrn/wire/buffer_message.h"

namespace rig {

class BufferLender {
 public:
  struct Buffer {
    uint32_t pool = 0;
    uint64_t tag = 0;
    std::vector<uint32_t> planes;  ///< None in an empty descriptor.
  };

  struct Returned : Buffer {
    std::vector<uint32_t> payloads;
    bool cleaned = false;
  };

  /// One message of the image's.
  struct Delivery {
    vrn::wire::BufferMessageKind kind;
    uint32_t pin;
    std::vector<Returned> buffers;
    std::vector<std::byte> attached;
    Time time;
  };

  /// Takes over "BUF_T2H" of a host whose channels exist.
  explicit BufferLender(VrnHost& host);
  BufferLender(const BufferLender&) = delete;
  BufferLender& operator=(const BufferLender&) = delete;
  ~BufferLender();

  /// A buffer with a tag of its own, not yet lent.
  Buffer Allocate(uint32_t pool, std::span<const uint32_t> plane_sizes);
  /// In a slot alone: only the first plane and the low half of the tag travel.
  void LendInSlot(const Buffer& buffer);
  /// In messages of up to eight descriptors.
  void Lend(std::span<const Buffer> buffers);
  /// Sends a message as it is, off the books.
  void SendMessage(const vrn::wire::BufferMessage& message, uint32_t length);
  /// Waits until the image has taken in all that was sent.
  void AwaitTaken();

  /// Waits for the oldest delivery that has not been asked for yet.
  Delivery Next(Duration timeout = VrnHost::kDefaultTimeout);
  size_t waiting() const { return deliveries_.size(); }
  /// From now on deliveries go to `consumer` as they arrive, and not to Next.
  void Consume(std::function<void(const Delivery&)> consumer) { consumer_ = std::move(consumer); }

  /// While paused, the image's messages stay unanswered in the ring.
  void Pause();
  void Resume();

  /// Buffers that the image holds.
  size_t outstanding() const { return lent_.size(); }
  /// The same, by tag.
  const std::map<uint64_t, Buffer>& held() const { return lent_; }
  /// Takes a buffer off the books that the image said it refused.
  void Forget(uint64_t tag) { lent_.erase(tag); }

  /// Books buffers that a command names; each may come back once. The same buffer named twice
  /// may come back twice.
  void Name(std::span<const Buffer> buffers);
  /// Named buffers that have not come back.
  size_t named() const { return named_.size(); }

 private:
  void Book(const Buffer& buffer);
  void Send(const Slot& request, uint32_t expected_address);
  Slot Receive(const Slot& slot);
  Returned Settle(const vrn::wire::vrnInterProcBuffDescr& descriptor);

  VrnHost& host_;
  std::map<uint64_t, Buffer> lent_;
  std::multimap<uint64_t, Buffer> named_;
  std::deque<Delivery> deliveries_;
  std::function<void(const Delivery&)> consumer_;
  uint64_t next_tag_ = 0x1000;
};

}  // namespace rig
