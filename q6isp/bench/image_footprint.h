// What a booted camera image takes of its kernel's pools, of its stacks, of its heap and of the
// host's shared memory, read from the image's own books through its debug agent and from the
// host's ledger of shared blocks. The footprint scenarios and the bench read it alike.
#pragma once

#include <cstdint>
#include <map>
#include <string>
#include <vector>

#include "rig/hosts/camera/camera_board.h"
#include "rig/hosts/vrn/debug_client.h"

namespace q6isp_bench {

/// The framework's kernel pools, by their object names.
inline constexpr const char* kKernelPools[] = {"TaskPool",  "SemaphorePool", "ResourcePool",
                                               "TimerPool", "QueuePool",     "MailboxPool",
                                               "SignalPool"};

class ImageFootprint {
 public:
  ImageFootprint(rig::CameraBoard& camera, rig::DebugClient& debug)
      : camera_(camera), debug_(debug) {}

  /// One kernel pool as it counts itself.
  struct Pool {
    int total = 0;
    int in_use = 0;
    /// The most ever in use at once.
    int watermark = 0;
  };
  /// Each of kKernelPools; fails the run if a pool does not say.
  std::map<std::string, Pool> Pools();

  /// A task of the task pool: its stack as given and the most of it ever used (on arm64; natively
  /// a task runs on a fiber that the kernel does not measure).
  struct Task {
    uint32_t stack_size = 0;
    uint32_t stack_used = 0;
  };
  std::map<std::string, Task> Tasks();

  /// The framework heap's books.
  struct Heap {
    uint64_t first_block = 0;
    uint64_t allocated = 0;
    uint64_t allocated_watermark = 0;
    uint64_t free = 0;
  };
  Heap HeapStatistics();

  /// One region of the heap as its blocks lie: the bytes of its allocated blocks (payloads and
  /// headers) and where the last of them ends.
  struct HeapRegion {
    uint64_t start = 0;
    uint64_t size = 0;
    uint64_t allocated = 0;  ///< Payloads only, as the heap's own books count them.
    uint64_t allocated_blocks = 0;
    uint64_t in_use = 0;  ///< Payloads and their headers.
    uint64_t top = 0;     ///< The end of the highest allocated block, from the region's start.
  };
  /// The heap keeps one book for all its regions; its blocks tell them apart. `ram` is the first
  /// region, from the image's end to the core dump, in the processor's own RAM; `extra` the region
  /// of host memory that the host gave at start-up. Read on the emulated core only, where the
  /// processor's RAM is the board's; fails the run when the blocks do not add up to the books.
  struct HeapRegions {
    HeapRegion ram;
    HeapRegion extra;
  };
  HeapRegions HeapRegionsGet();

  /// The host's shared blocks: their tags, in the order of their letters, and sizes.
  using Blocks = std::multimap<std::string, uint32_t>;
  Blocks SharedBlocks();

  /// The names of the objects below `name` whose names contain `part`, at any depth.
  std::vector<std::string> Descendants(const std::string& name, const std::string& part);

 private:
  void Collect(uint32_t handle, const std::string& part, std::vector<std::string>& found);

  rig::CameraBoard& camera_;
  rig::DebugClient& debug_;
};

}  // namespace q6isp_bench
