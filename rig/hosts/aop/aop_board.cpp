#include "rig/hosts/aop/aop_board.h"

#include "zizov/wire/board.h"

namespace rig {
namespace {

CoprocessorLayout Layout() {
  return {.image = {.name = "aopfw",
                    .load_address = 0x2'0000'0000,
                    .ram_size = 8 * base::kMiB,
                    .virtual_base = kernel::wire::kImageOffset},
          .wrapper_base = spu::board::kWrapperBase,
          .cpu_control_base = spu::board::kCpuControlBase};
}

}  // namespace

AopBoard::AopBoard(Board& board)
    : peripherals_(board), coprocessor_(board, Layout()), hub_(coprocessor_.host()) {}

void AopBoard::Boot() {
  peripherals_.LosePower();
  hub_.Reset();
  coprocessor_.Boot();
  hub_.AwaitEndpoints();
}

}  // namespace rig
