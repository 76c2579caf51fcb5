#include "rig/hosts/ombrel/ombrel_board.h"

#include "kernel/dev/wire/interrupt_id.h"

namespace rig::ombrel {

using kernel::wire::ExternalInterrupt;

OmbrelBoard::OmbrelBoard(Board& board, std::string image)
    : image_(board, vrn::wire::kNeuralEngineBoard, std::move(image)),
      engine_(board, image_.host_interface(), kPmuBase),
      back_channel_(image_.host(), [this] { return engine_.TimeCode(); }) {
  image_.wrapper().Connect(ExternalInterrupt(4), engine_.task_manager().event_interrupt());
  image_.wrapper().Connect(ExternalInterrupt(6), engine_.task_manager().debug_interrupt());
}

void OmbrelBoard::Boot() {
  image_.Boot();
  back_channel_.Attach();
  host().AwaitLog("[OMBREL] CTRL READY\n");
}

}  // namespace rig::ombrel
