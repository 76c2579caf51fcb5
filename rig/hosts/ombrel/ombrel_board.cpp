#include "rig/hosts/ombrel/ombrel_board.h"

#include "kernel/dev/wire/interrupt_id.h"
#include "ombrelfw/wire/engine_model.h"

namespace rig::ombrel {

using kernel::wire::ExternalInterrupt;

OmbrelBoard::OmbrelBoard(Board& board, std::string image, uint32_t identity,
                         HostMemory* shared_memory)
    : image_(board, vrn::wire::kNeuralEngineBoard, std::move(image), {}, shared_memory),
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
