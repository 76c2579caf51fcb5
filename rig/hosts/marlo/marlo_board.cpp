#include "rig/hosts/marlo/marlo_board.h"

#include <algorithm>

#include "base/arithmetic.h"

namespace rig {
namespace {

namespace registers = vrn::wire::host_interface;

std::unique_ptr<HostMemory> AddHostMemory(Board& board) {
  board.bus().AddRam("host memory", MarloBoard::kHostMemoryBase, MarloBoard::kHostMemorySize);
  return std::make_unique<HostMemory>(board, MarloBoard::kHostMemoryBase,
                                      MarloBoard::kHostMemorySize);
}

CoprocessorLayout LayoutOf(const vrn::wire::BoardMap& map, std::string image) {
  return {
      .image = {.name = std::move(image), .load_address = map.ram_base, .ram_size = map.ram_size},
      .wrapper_base = map.wrapper_base,
      .cpu_control_base = map.core_base};
}

/// A native core provides only what its module takes of the RAM.
void AddRamBehindModule(Bus& bus, const vrn::wire::BoardMap& map) {
  const uint64_t end = map.ram_base + map.ram_size;
  uint64_t used = map.ram_base;
  for (const Bus::Region& region : bus.regions()) {
    if (region.base >= map.ram_base && region.base < end)
      used = std::max(used, region.base + region.size);
  }
  if (used < end) bus.AddRam("RAM behind the image", used, end - used);
}

}  // namespace

MarloBoard::MarloBoard(Board& board, const vrn::wire::BoardMap& map, std::string image,
                       VrnHost::Settings settings, HostMemory* shared_memory)
    : board_(board),
      own_memory_(shared_memory ? nullptr : AddHostMemory(board)),
      memory_(shared_memory ? *shared_memory : *own_memory_),
      processor_(board, LayoutOf(map, image)),
      host_interface_(board, map.host_interface_base),
      host_(board, memory_,
            {.name = image,
             .scratch = map.host_interface_base + registers::kScratch,
             .doorbell = map.host_interface_base + registers::kRingTarget},
            std::move(settings)) {
  AddRamBehindModule(board.bus(), map);
  wrapper().Connect(kernel::wire::ExternalInterrupt(map.doorbell_line),
                    host_interface_.interrupt());
  host_interface_.OnRing([this](unsigned group) { host_.OnDoorBell(group); });
}

void MarloBoard::Start() {
  host_.Start();
  processor_.Start();
}

void MarloBoard::Boot() {
  Start();
  host_.AwaitBoot();
}

void MarloBoard::PowerOffWhenStopped() {
  board_.RunUntil([&] { return host_.stopped(); }, VrnHost::kDefaultTimeout, "the image to stop");
  processor_.PowerOff();
}

void MarloBoard::Resume() {
  host_.PrepareResume();
  loader().Start();
  board_.RunUntil([&] { return host_.resumed(); }, VrnHost::kDefaultTimeout, "the image to resume");
}

}  // namespace rig
