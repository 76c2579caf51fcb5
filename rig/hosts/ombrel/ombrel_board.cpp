#include "rig/hosts/ombrel/ombrel_board.h"

#include "kernel/dev/wire/interrupt_id.h"
#include "ombrelfw/wire/engine_model.h"

namespace rig::ombrel {

using kernel::wire::ExternalInterrupt;

namespace {

/// The image takes every address of its window as host memory: one shared region, from the
/// window's start for its whole size. The window is one RAM region, so that a record that runs
/// past the memory the host hands out reads alike on both cores (natively a range must lie in one
/// region of the bus; the emulated core's tables map the window whole).
std::unique_ptr<HostMemory> BackTheHostWindow(Board& board) {
  constexpr vrn::wire::BoardMap map = vrn::wire::kNeuralEngineBoard;
  static_assert(map.host_window_base == MarloBoard::kHostMemoryBase &&
                map.host_window_size >= MarloBoard::kHostMemorySize);
  board.bus().AddRam("host memory", map.host_window_base, map.host_window_size);
  return std::make_unique<HostMemory>(board, MarloBoard::kHostMemoryBase,
                                      MarloBoard::kHostMemorySize);
}

}  // namespace

OmbrelBoard::OmbrelBoard(Board& board, std::string image, uint32_t identity,
                         HostMemory* shared_memory)
    : own_memory_(shared_memory != nullptr ? nullptr : BackTheHostWindow(board)),
      image_(board, vrn::wire::kNeuralEngineBoard, std::move(image), {},
             shared_memory != nullptr ? shared_memory : own_memory_.get()),
      engine_(board, image_.host_interface(), kPmuBase, identity),
      back_channel_(image_.host(), [this] { return engine_.TimeCode(); }) {
  image_.wrapper().Connect(ExternalInterrupt(4), engine_.task_manager().event_interrupt());
  image_.wrapper().Connect(ExternalInterrupt(6), engine_.task_manager().debug_interrupt());
}

void OmbrelBoard::Boot() {
  image_.Boot();
  back_channel_.Attach();
  host().AwaitLog("[OMBREL] CTRL READY\n");
}

void OmbrelBoard::Resume() {
  PowerManager& power = engine_.power_manager();
  for (size_t domain = 0; domain < PowerManager::kDomains; ++domain)
    power.Write(8 * domain, sizeof(uint32_t), ::ombrel::wire::kDomainOn);
  image_.Resume();
}

}  // namespace rig::ombrel
