// Stage-1 translation for the native core. It walks the image's own tables on the bus as the
// processor would, and like the processor it remembers translations until they are invalidated.
#pragma once

#include <array>
#include <cstdint>
#include <optional>

#include "rig/board/bus.h"

namespace rig {

class SoftwareMmu {
 public:
  struct Registers {
    uint64_t sctlr = 0;
    uint64_t tcr = 0;
    uint64_t ttbr0 = 0;
    uint64_t ttbr1 = 0;
  };

  struct Translation {
    uint64_t bus_address;
    /// How many bytes from there on the same descriptor maps.
    uint64_t extent;
    bool writable;
  };

  explicit SoftwareMmu(Bus& bus) : bus_(bus) {}

  void Configure(const Registers& registers);
  void Invalidate() { ++epoch_; }

  std::optional<Translation> Translate(uint64_t address);

 private:
  struct Remembered {
    uint64_t epoch = 0;
    uint64_t page = 0;
    Translation translation{};
  };

  std::optional<Translation> Walk(uint64_t address);

  Bus& bus_;
  Registers registers_;
  std::array<Remembered, 256> remembered_{};
  uint64_t epoch_ = 1;
};

}  // namespace rig
