// Bus 2 names the hardware record of its master (kind 2); a device finds the controller on it.
#include "zizov/SPU/board/AOPTarget.h"
#include "zizov/SPU/bus/tests/controller_board.h"

spu::ControllerBus spu::BoardControllerBus() {
  return {.kind = 2, .controller = nullptr, .hardware = &BoardMaster().registers};
}

void spu::StartBoardController(uint32_t flags) { BoardMasterController().start(flags); }
