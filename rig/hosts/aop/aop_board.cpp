#include "rig/hosts/aop/aop_board.h"

#include <array>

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
    : peripherals_(board), coprocessor_(board, Layout()), hub_(coprocessor_.host()) {
  // What the loader gives the random-number device: a seed, the chip's identity and a nonce.
  std::array<uint64_t, 4> seed;
  for (uint64_t& word : seed) word = board.random()();
  coprocessor_.loader().PatchBytes("PRNG", std::as_bytes(std::span(seed)));
  coprocessor_.loader().Patch("ECID", 0x0A0F'0000'1234'5678);
  coprocessor_.loader().Patch("NONC", board.random()());
}

void AopBoard::Boot() {
  peripherals_.LosePower();
  hub_.Reset();
  coprocessor_.Boot();
  hub_.AwaitEndpoints();
}

}  // namespace rig
