// One co-processor that runs a kernel image, complete: core, wrapper, mailbox, loader and host.
// An image's board derives from it or holds one, and adds the image's own devices.
//
//   Coprocessor aop(board, kAopLayout);
//   aop.loader().Patch("SOC_", 0x8030);
//   aop.Boot();
//   aop.host().Call(6, request);
#pragma once

#include <cstdint>
#include <memory>
#include <string>
#include <vector>

#include "base/units.h"
#include "kernel/wire/image_header.h"
#include "rig/cores/core.h"
#include "rig/devices/kernel/mailbox.h"
#include "rig/devices/kernel/wrapper.h"
#include "rig/hosts/kernel/kernel_host.h"
#include "rig/hosts/kernel/loader.h"

namespace rig {

/// Where an image's configuration expects things, and what the board adds to that.
struct CoprocessorLayout {
  /// A processor that the kernel knows.
  static constexpr uint64_t kDefaultMidr = 0x760F0150;

  /// A virtual base or MIDR left at 0 gets the kernel's usual one.
  ImageInfo image;
  uint64_t wrapper_base = 0;
  uint64_t cpu_control_base = 0;
  /// For the host's buffers. It is added to the bus unless it is RAM already.
  KernelHost::Memory host_memory{.base = 0x8'0000'0000, .size = 64 * base::kMiB};
};

/// How much of its fixed memory a running image has needed so far.
struct MemoryUse {
  struct Stack {
    std::string owner;  ///< A thread, or the handlers.
    uint64_t used;
    uint64_t size;
  };
  /// As the kernel's statistics give them.
  std::vector<Stack> stacks;
  /// From the top of `_mrl_heap` down to the lowest byte that was ever written: blocks are cut
  /// from the top of the free space, so this is the smallest heap under which the run would fit.
  uint64_t heap_reach;
  uint64_t heap_size;
  /// Tables of `_mrl_boot` and `_mrl_page_tables` that hold an entry, and how many there are.
  /// The figures of memory are an emulated core's alone.
  uint64_t boot_tables_used, boot_tables;
  uint64_t page_tables_used, page_tables;
};

class Coprocessor {
 public:
  Coprocessor(Board& board, const CoprocessorLayout& layout);

  Core& core() { return *core_; }
  Wrapper& wrapper() { return wrapper_; }
  Mailbox& mailbox() { return mailbox_; }
  KernelLoader& loader() { return loader_; }
  KernelHost& host() { return host_; }

  /// A cold boot, up to the first instruction.
  void Start();
  /// A cold boot, up to the end of the handshake.
  void Boot();

  /// Asks for a sleep state and, once that is acknowledged, takes the power away. Memory is kept.
  void Sleep(PowerValue value);
  /// Takes the power from the core and its wrapper.
  void PowerOff();
  /// Restarts the image with its memory kept, up to the end of the new handshake.
  void Wake();

  /// Of the image as it runs: asks for fresh statistics, and looks into its memory. Its
  /// translation tables are `table_size` bytes each.
  MemoryUse MeasureMemoryUse(uint64_t table_size);

 private:
  std::unique_ptr<Core> core_;
  Wrapper wrapper_;
  Mailbox mailbox_;
  KernelLoader loader_;
  KernelHost host_;
};

}  // namespace rig
