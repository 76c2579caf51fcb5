// Bus 2 names its controller (kind 1), which is started to stop the hub on a time-out of a run that
// the master had finished.
#include "zizov/SPU/board/AOPTarget.h"
#include "zizov/SPU/bus/tests/controller_board.h"

namespace {
/// Bit 0 of the controller's start flags.
constexpr uint32_t kFatalOnTimeout = 1;
}  // namespace

spu::ControllerBus spu::BoardControllerBus() {
  return {.kind = 1, .controller = &BoardMasterController(), .hardware = nullptr};
}

void spu::StartBoardController(uint32_t flags) {
  BoardMasterController().start(flags | kFatalOnTimeout);
}
