/*
 * Wires the GPU's registers, the host driver and the health part to one co-processor.
 */
#include "rig/hosts/gpu/gpu_board.h"

#include "gpufw/wire/board.h"

namespace rig {
namespace {

namespace board = gpufw::wire::board;

constexpr uint64_t kLoadAddress = 0x2'0000'0000;
// Every bit from 39 up is set: 0xFFFF'FF80'0000'0000.
constexpr uint64_t kUpperSpace = ~uint64_t{0} << 39;

CoprocessorLayout LayoutOf(std::string image) {
  return {.image = {.name = std::move(image),
                    .load_address = kLoadAddress,
                    .ram_size = 8 * base::kMiB,
                    .virtual_base = kUpperSpace + kernel::wire::kImageOffset},
          .wrapper_base = board::kWrapperBase,
          .cpu_control_base = board::kCpuControlBase,
          .host_memory = {.base = board::kHostMemory, .size = board::kHostMemorySize}};
}

}  // namespace

// `image` is copied into the layout, not moved, because later initialisers read it again.
// `health_` takes `gpu_` and `driver_`, so it must be declared after both.
GpuBoard::GpuBoard(Board& board, std::string image)
    : Coprocessor(board, LayoutOf(image)),
      gpu_(board),
      driver_(*this, {.host_mapped = image.starts_with("gpufw_b")}),
      health_(*this, gpu_.power(), driver_, image.starts_with("gpufw_b")) {
  wrapper().Connect(kernel::wire::ExternalInterrupt(0), gpu_.line());
}

}  // namespace rig
