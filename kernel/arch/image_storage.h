// The memory whose size depends on the image's configuration. image_instance.cpp defines it.
#pragma once

#include <cstddef>
#include <cstdint>
#include <span>

#include "kernel/core/mc.h"
#include "kernel/core/vm_region.h"

namespace kernel {

struct ImageStorage {
  std::span<std::byte> boot_tables;  ///< The first is the top-level table.
  std::span<std::byte> page_tables;
  std::span<std::byte> heap;
  std::span<std::byte> extra_heap;
  std::span<std::byte> initial_stack;
  std::span<std::byte> interrupt_stack;
  std::span<std::byte> exception_stack;
  std::span<std::byte> extra_stack;
  std::span<std::byte> patchbay;
  std::span<mrl_mc_cookie> cookies;
  std::span<VmBlock> vm_blocks;
};

extern const ImageStorage kImageStorage;

}  // namespace kernel
