// Bus 2 names its controller (kind 1).
#include "zizov/SPU/board/AOPTarget.h"
#include "zizov/SPU/bus/tests/controller_board.h"

spu::ControllerBus spu::BoardControllerBus() {
  return {.kind = 1, .controller = &BoardMasterController(), .hardware = nullptr};
}

void spu::StartBoardController(uint32_t flags) { BoardMasterController().start(flags); }
