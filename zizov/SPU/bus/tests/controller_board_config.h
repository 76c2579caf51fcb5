// The hub's configuration for the board with an I2C master on bus 2. The loader's 'tI2C' names the
// clients that run on the controller (see i2c_clients.h); the heap has room for their threads and
// stacks besides the hub's own (up to 32 clients of 4 KiB and a runner), so this test image is not
// held to the hub's run-time size. The real image is.
#pragma once

#include <algorithm>
#include <array>
#include <iterator>

#include "zizov/aopfw/image_config.h"
#include "zizov/wire/image_interface.h"

inline constexpr auto kControllerBoardPatchTags = [] {
  std::array<kernel::PatchTag, std::size(spu::wire::kPatchTags) + 1> tags{};
  std::ranges::copy(spu::wire::kPatchTags, tags.begin());
  tags.back() = kernel::Patch<uint32_t>{"tI2C"};
  return tags;
}();

inline constexpr kernel::ImageConfig kKernelConfig = [] {
  kernel::ImageConfig config = aopfw::kImageConfig;
  config.within_runtime_size = false;
  config.patch_tags = kControllerBoardPatchTags;
  config.heap.size += 0x28000;
  return config;
}();
