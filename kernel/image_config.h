// Everything in which one image's kernel differs from another's.
//
// An image states it once, as `inline constexpr kernel::ImageConfig kKernelConfig` in the header
// that it gives to `kernel_image()` in CMake. Kernel code reads it as `kernel::kImageConfig`.
#pragma once

#include <array>
#include <cstddef>
#include <cstdint>
#include <span>

#include "base/time.h"
#include "kernel/arch/map_flags.h"
#include "kernel/dev/platform_config.h"
#include "kernel/endpoints/config.h"
#include "kernel/patchbay.h"
#include "kernel/power_state.h"
#include "kernel/wire/image_header.h"

namespace kernel {

struct MmuOperations;

/// Which halves of the address space the kernel uses.
enum class TtbrSelection : uint8_t {
  kLower = 1,  ///< All in the lower half.
  kUpper = 2,  ///< All in the upper half; the lower one is switched between the host's contexts.
  kBoth = 3,   ///< The image in a 25-bit lower space, its mappings in a private upper one.
};

enum class VmRegion : uint32_t {
  kGeneral = 0,
  kDevices = 1,  ///< Device mappings; an image without this region has them in the general one.
  kHeap = 2,
  kRemote = 3,  ///< Host buffers and exports.
  kSpare = 4,
  kDirectData = 5,  ///< Direct regions only reserve ranges that the image maps itself.
  kDirectText = 6,
};

struct VmLayoutRow {
  VmRegion region;
  uint64_t start;
  uint64_t end;
};

struct StaticMapping {
  uint64_t virtual_start;
  uint64_t physical_start;
  uint64_t virtual_end;
  MapFlags flags;
};

struct MmuConfig {
  uint32_t page_shift = 14;  ///< 12 or 14.
  TtbrSelection selection = TtbrSelection::kLower;
  uint32_t address_bits = 32;  ///< Of the kernel's own space; at most 40.
  uint32_t table_count = 8;    ///< Tables of `_mrl_page_tables`.
  /// How much from its base the boot tables of `_mrl_boot` map: the image, and one window page
  /// after it. The link fails for an image that outgrows it.
  uint64_t boot_map_size = uint64_t{16} << 20;
  bool heap_tables = false;  ///< Take further tables from the heap when those are used up.
  std::span<const VmLayoutRow> layout = {};  ///< Empty: shared out evenly above the image.
  std::span<const StaticMapping> static_mappings = {};
  uint32_t preallocated_vm_nodes = 16;        ///< Enough to set up the regions without the heap.
  bool shares_contexts = false;               ///< Has the host's context table and handoff page.
  const MmuOperations* operations = nullptr;  ///< Null: the kernel writes its tables directly.
  /// Non-null: the tables and translation registers change only while this answers true.
  bool (*writes_permitted)() = nullptr;

  constexpr size_t page_size() const { return size_t{1} << page_shift; }
  /// Where the image is linked.
  constexpr uint64_t virtual_base() const {
    return selection == TtbrSelection::kUpper ? wire::kImageOffset - (uint64_t{1} << address_bits)
                                              : wire::kImageOffset;
  }
};

/// In bytes, multiples of 16.
struct StackSizes {
  size_t initial = 0x2000;
  size_t interrupt = 0x1000;
  size_t exception = 0x1000;
  size_t extra = 0;
  size_t power_thread = 2048;
};

struct HeapConfig {
  size_t size = 0x10000;  ///< Of `_mrl_heap`.
  size_t extra_size = 0;  ///< A second pool, in the zero-fill range.
};

enum class RemoteMemory : uint8_t {
  kMapped,      ///< The kernel maps the physical address that the host names.
  kHostMapped,  ///< The host has mapped the buffer already and names its virtual address.
};

struct CookieConfig {
  uint32_t count = 32;
  RemoteMemory remote_memory = RemoteMemory::kMapped;
};

enum class IdleMode : uint32_t {
  kRetention = 0,
  kTargetHook = 1,  ///< Through the image's `target_power` hook and a plain wait.
  kSleep = 2,       ///< Callbacks and devices see state 8 in place of 9.
};

struct PowerConfig {
  base::Micros idle_latency{0};  ///< Idle is not entered when a timer is due sooner.
  bool light_idle = false;       ///< Idle without saving the context.
  bool clean_before_idle = true;
  IdleMode idle_mode = IdleMode::kRetention;
};

struct StatisticsConfig {
  static constexpr uint8_t kTraceTiming = 0x10, kTraceVectors = 0x30;

  uint8_t trace_events = 0;  ///< Which words go into `trace_list`.
  std::span<uint32_t> trace_list = {};
  bool time_channels = false;  ///< Also publish "Thread time" and "IRQ disabled time".
  uint32_t thread_channels = 32;
};

/// Null hooks do nothing, or leave the work to the kernel.
struct ImageHooks {
  /// Before the zero-fill range is cleared.
  void (*early_patch)() = nullptr;
  /// With the MMU on, before the first change of the tables; again after every state that lost
  /// the processor's context, before the platform resumes.
  void (*mmu_gate_configure)() = nullptr;
  /// After the boot mappings, before the boot arguments are read.
  void (*boot_mappings_protect)() = nullptr;
  /// Clears the zero-fill range in the kernel's place; false leaves it to the kernel after all.
  bool (*clear_zerofill)() = nullptr;
  /// Initialises the data section, before any refresh that the loader asks for.
  void (*copy_init_data)() = nullptr;
  /// Called with 1 before the wait of `IdleMode::kTargetHook`.
  void (*target_power)(uint32_t request) = nullptr;
  /// Called with 2 after a context-saving state, before the platform resumes.
  void (*set_minimum_power_state)(uint32_t state) = nullptr;
  /// Keeps the fabric awake while a crash log is written. Let go only if the system carries on.
  void (*crashlog_wake_gate)(bool hold) = nullptr;
  void (*crashlog_complete)() = nullptr;
  /// On the way into the final halt.
  void (*halt)() = nullptr;
};

struct ImageConfig {
  void (*main)() = nullptr;  ///< Must not return.
  const char* client_version = "";
  std::array<uint8_t, 16> uuid = {};
  bool identification_header = false;
  bool expects_boot_arguments = false;
  /// The link fails when the image, from its text's base to its data's end, outgrows the run-time
  /// size that it tells the loader.
  bool within_runtime_size = false;
  std::span<const PatchTag> patch_tags = {};  ///< The image's own, beside the kernel's.

  MmuConfig mmu = {};
  StackSizes stacks = {};
  HeapConfig heap = {};
  CookieConfig cookies = {};
  PowerConfig power = {};
  base::Micros quantum{0};  ///< Time slice; 0: none.

  EndpointsConfig endpoints = {};
  StatisticsConfig statistics = {};
  mrl_platform_config platform = {};
  ImageHooks hooks = {};
};

extern const ImageConfig kImageConfig;

}  // namespace kernel
