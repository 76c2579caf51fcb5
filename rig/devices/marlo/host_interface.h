// The host interface block of the neural engine and the video encoder: doorbells in both directions
// among plain registers, which hold the scratch words and survive a reset.
#pragma once

#include <cstdint>
#include <functional>

#include "rig/board/board.h"
#include "rig/board/storage.h"

namespace rig::marlo {

class HostInterface final : public Storage {
 public:
  using RingListener = std::function<void(unsigned doorbell)>;

  HostInterface(Board& board, uint64_t base);

  /// High while a doorbell towards the image is pending.
  Line& interrupt() { return interrupt_; }
  /// Hears each ring of the image. The host takes it at once, so none stays pending.
  void OnRing(RingListener listener) { listener_ = std::move(listener); }

  void Write(uint64_t offset, unsigned size, uint64_t value) override;

 private:
  void SetPending(uint32_t doorbells);

  Line interrupt_;
  RingListener listener_;
};

}  // namespace rig::marlo
