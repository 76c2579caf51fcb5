// Bus 2 names its controller (kind 1). Once it is started, the clients that the loader's setting
// asks for run on it.
#include "zizov/SPU/board/AOPTarget.h"
#include "zizov/SPU/bus/tests/controller_board.h"
#include "zizov/SPU/bus/tests/i2c_clients.h"

spu::ControllerBus spu::BoardControllerBus() {
  return {.kind = 1, .controller = &BoardMasterController(), .hardware = nullptr};
}

void spu::StartBoardController(uint32_t flags) {
  BoardMasterController().start(flags);
  i2c_clients::Start();
}
