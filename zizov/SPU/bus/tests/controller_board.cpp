// The hub's board with an I2C master on bus 2, driven by an I2CController that the target starts
// with its buses. Which kind of bus 2 the board lists, and the controller's start flags, are the
// image's choice.
#include "zizov/SPU/bus/tests/controller_board.h"

#include "kernel/dev/wire/i2c.h"
#include "kernel/dev/wire/interrupt_id.h"
#include "zizov/SPU/board/AOPTarget.h"
#include "zizov/SPU/bus/i2c/I2CController.h"
#include "zizov/SPU/service/descriptor.h"
#include "zizov/wire/buses.h"

namespace {

namespace board = spu::board;

/// Control: enabled, the FIFOs kept, clock divider 3.
constexpr uint32_t kBaseControl = 0x803;

constinit I2CMasterHardware master{
    .registers = mrl_register_window(
        {hal::BusAddress(board::kControllerMasterBase), kernel::wire::i2c::kWindowSize}),
    .power_domain = board::kControllerMasterDomain,
    .interrupt = kernel::wire::ExternalInterrupt(board::kControllerMasterLine),
    .base_control = kBaseControl};

}  // namespace

I2CMasterHardware& BoardMaster() { return master; }

I2CController& BoardMasterController() {
  static I2CController* controller = nullptr;
  if (controller == nullptr) controller = spu::MakeStatic<I2CController>(master);
  return *controller;
}
