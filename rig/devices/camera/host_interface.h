// The block between the camera processor and its host: doorbells in both directions, the ISP's
// four timers, and plain registers for the rest (the scratch words and the pins' words among
// them). A reset of the processor leaves it alone; a loss of the ISP's power resets the timers.
#pragma once

#include <array>
#include <functional>
#include <map>

#include "rig/board/board.h"
#include "rig/board/storage.h"
#include "rig/devices/camera/isp_timers.h"
#include "vrn/bsp/wire/interrupt_controller.h"

namespace rig::camera {

class HostInterface : public Storage {
 public:
  using WordListener = std::function<void(uint32_t value)>;

  explicit HostInterface(Board& board);

  /// High from the host's ring until the processor clears it.
  Line& inbound(unsigned doorbell) { return inbound_.at(doorbell); }
  /// Hears each ring of the processor, which counts as acknowledged at once.
  void OnRing(std::function<void(unsigned doorbell)> listener) { listener_ = std::move(listener); }
  /// Hears each write of the 32-bit word at `offset`, after it is kept; for a model of the words
  /// that belong to another part of the chip.
  void OnWrite(uint64_t offset, WordListener listener) {
    word_listeners_[offset] = std::move(listener);
  }
  IspTimers& timers() { return timers_; }

  uint64_t Read(uint64_t offset, unsigned size) override;
  void Write(uint64_t offset, unsigned size, uint64_t value) override;

 private:
  void SetInbound(uint32_t rung);

  std::array<Line, bsp::wire::interrupt::kDoorbells> inbound_;
  std::function<void(unsigned)> listener_;
  std::map<uint64_t, WordListener> word_listeners_;
  IspTimers timers_;
};

}  // namespace rig::camera
