// The block between the camera processor and its host: doorbells in both directions, and plain
// registers for the rest (the scratch words among them). A reset of the processor leaves it alone.
#pragma once

#include <array>
#include <functional>

#include "rig/board/storage.h"
#include "vrn/bsp/wire/interrupt_controller.h"

namespace rig::camera {

class HostInterface : public Storage {
 public:
  HostInterface();

  /// High from the host's ring until the processor clears it.
  Line& inbound(unsigned doorbell) { return inbound_.at(doorbell); }
  /// Hears each ring of the processor, which counts as acknowledged at once.
  void OnRing(std::function<void(unsigned doorbell)> listener) { listener_ = std::move(listener); }

  void Write(uint64_t offset, unsigned size, uint64_t value) override;

 private:
  void SetInbound(uint32_t rung);

  std::array<Line, bsp::wire::interrupt::kDoorbells> inbound_;
  std::function<void(unsigned)> listener_;
};

}  // namespace rig::camera
