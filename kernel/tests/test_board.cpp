#include "kernel/tests/test_board.h"

#include <string>
#include <utility>

namespace ktest {
namespace {

constexpr const char* kNames[] = {"aop", "cendro",      "ombrel",     "gpu",
                                  "pmp", "own_buffers", "host_mapped"};
constexpr uint64_t kLoadAddress = 0x2'0000'0000;
constexpr uint64_t kUpperSpace = ~uint64_t{0} << 39;

}  // namespace

void PrintTo(Config config, std::ostream* out) { *out << kNames[std::to_underlying(config)]; }

rig::CoprocessorLayout LayoutOf(Config config) {
  return {
      .image = {.name = std::string("ktest_") + kNames[std::to_underlying(config)],
                .load_address = kLoadAddress,
                .ram_size = 8 * base::kMiB,
                .virtual_base =
                    (config == Config::kGpu || config == Config::kHostMapped ? kUpperSpace : 0) +
                    kernel::wire::kImageOffset},
      .wrapper_base = wire::kWrapperBase,
      .cpu_control_base = wire::kCpuControlBase};
}

}  // namespace ktest
