// Compiled for each image: its configuration, and the sections
// and tables that the configuration sizes.
#include <algorithm>
#include <array>

#include "base/arithmetic.h"
#include "kernel/arch/boot_translation.h"
#include "kernel/arch/image.h"
#include "kernel/arch/image_storage.h"
#include "kernel/arch/power_section.h"
#include "kernel/image_config.h"
#include KERNEL_CONFIG_HEADER

namespace kernel {
namespace {

constexpr const ImageConfig& kConfig = kKernelConfig;
constexpr size_t kPageSize = kConfig.mmu.page_size();
constexpr size_t kStackAlignment = 16;

static_assert(kConfig.main != nullptr);
// A shift of 12 gives 4 KiB pages, and 14 gives 16 KiB pages.
static_assert(kConfig.mmu.page_shift == 12 || kConfig.mmu.page_shift == 14);
// The sizes are joined with OR so that one remainder tests them all: a low bit set in any size
// survives. Sizes 0x1000 and 0x808 give 0x1808, whose remainder by 16 is 8, and the build stops.
static_assert((kConfig.stacks.initial | kConfig.stacks.interrupt | kConfig.stacks.exception |
               kConfig.stacks.extra) %
                  kStackAlignment ==
              0);

/// They follow the stack guard and the image's own entries.
constexpr PatchTag kKernelPatchTags[] = {
    _mrl_patch_MRL_soc,
    _mrl_patch_MRL_soc_revision,
    _mrl_patch_MRL_cpu_physical_address,
    _mrl_patch_MRL_cpu_wrapper_physical_address,
    _mrl_patch_armv8_ignorenthint,
    _mrl_patch__dseg_relocate,
    _mrl_patch__dseg_virt_source,
    _mrl_patch__dseg_copy_length,
    _mrl_patch__mrl_runtime_size,
    _mrl_patch_armv8_timer_frequency,
    _mrl_patch__page_table_base,
    _mrl_patch__page_table_size,
    _mrl_patch_page_table_virt_base,
    _mrl_patch_mmu_ttbr1_private_space_size,
    _mrl_patch_uat_gptbat_base,
    _mrl_patch_uat_gptbat_size,
    _mrl_patch_uat_zmh_shared_base,
    _mrl_patch__zerofill_start,
    _mrl_patch__zerofill_length,
    _mrl_patch_MRL_mc_remote_alignment,
    _mrl_patch_random_seed,
    _mrl_patch_chip_identifier,
    _mrl_patch_boot_nonce,
};

// PatchbaySize measures and LinkedPatchbay writes through this one walk, so the size of the array
// and the entries put into it cannot disagree about which tags there are or in what order.
constexpr void ForEachPatchTag(auto visit) {
  visit(_mrl_patch__mrl_stack_guard);
  for (const PatchTag& tag : kConfig.patch_tags) visit(tag);
  for (const PatchTag& tag : kKernelPatchTags) visit(tag);
}

consteval size_t PatchbaySize() {
  size_t size = 0;
  ForEachPatchTag([&](const PatchTag& tag) { size += sizeof(mrl_patch_entry) + tag.length; });
  return size;
}

// An entry is the tag's code, its length and then that many bytes of default value, low byte first
// and without padding between entries. A default of 0x1234 with length 4 ends as 34 12 00 00.
consteval auto LinkedPatchbay() {
  std::array<std::byte, PatchbaySize()> bytes{};
  size_t used = 0;
  const auto append = [&](uint64_t value, size_t length) {
    // In a value longer than 8 bytes, 8 * i reaches 64, a count for which the built-in shift of a
    // uint64_t is undefined.
    for (size_t i = 0; i < length; ++i) bytes[used++] = std::byte(base::ShiftRight(value, 8 * i));
  };
  ForEachPatchTag([&](const PatchTag& tag) {
    append(tag.code, sizeof(mrl_patch_entry::tag));
    append(tag.length, sizeof(mrl_patch_entry::length));
    append(tag.default_value, tag.length);
  });
  return bytes;
}

template <size_t kSize>
using Bytes = std::array<std::byte, kSize>;

// Constant initialization puts the default values into the image itself, so they are there before
// any code runs.
[[gnu::section("_mrl_patchbay"), gnu::used]] constinit auto patchbay = LinkedPatchbay();
alignas(kPageSize)
    [[gnu::section("_mrl_boot")]] Bytes<arch::BootTableCount(kConfig.mmu) * kPageSize> boot_tables;
alignas(kPageSize)
    [[gnu::section("_mrl_page_tables")]] Bytes<kConfig.mmu.table_count * kPageSize> page_tables;
// The heaps have pages of their own, because a slide unmaps them.
alignas(kPageSize)
    [[gnu::section("_mrl_heap")]] Bytes<base::AlignUp(kConfig.heap.size, kPageSize)> heap;
// The array fills whole pages so that nothing else shares its last one, but kImageStorage hands
// out the configured size only. With 16 KiB pages, an extra_size of 0x5000 reserves 0x8000 bytes
// and yields a span of 0x5000.
alignas(kPageSize) Bytes<base::AlignUp(kConfig.heap.extra_size, kPageSize)> extra_heap;
alignas(kStackAlignment)
    [[gnu::section("_mrl_init_stack")]] Bytes<kConfig.stacks.initial> initial_stack;
alignas(kStackAlignment)
    [[gnu::section("_mrl_irq_stack")]] Bytes<kConfig.stacks.interrupt> interrupt_stack;
alignas(kStackAlignment)
    [[gnu::section("_mrl_exc_stack")]] Bytes<kConfig.stacks.exception> exception_stack;
alignas(kStackAlignment) [[gnu::section("_mrl_ext_stack")]] Bytes<kConfig.stacks.extra> extra_stack;

constinit std::array<mrl_mc_cookie, kConfig.cookies.count> _mrl_mc_mappings;
constinit std::array<VmBlock, kConfig.mmu.preallocated_vm_nodes> _mrl_crt_vm_preallocated_nodes;

}  // namespace

constinit const ImageConfig kImageConfig = kConfig;

// The arrays above have internal linkage, so other files reach them through these spans, which
// also carry the sizes that differ from image to image.
constinit const ImageStorage kImageStorage{
    .boot_tables = boot_tables,
    .page_tables = page_tables,
    .heap = std::span(heap).first(kConfig.heap.size),
    .extra_heap = std::span(extra_heap).first(kConfig.heap.extra_size),
    .initial_stack = initial_stack,
    .interrupt_stack = interrupt_stack,
    .exception_stack = exception_stack,
    .extra_stack = extra_stack,
    .patchbay = patchbay,
    .cookies = _mrl_mc_mappings,
    .vm_blocks = _mrl_crt_vm_preallocated_nodes,
};

}  // namespace kernel

constinit const char* const MRL_client_version_string = kKernelConfig.client_version;

// The two context pointers refer to fields of this same object; their addresses are link-time
// constants, which constinit needs. StartMmu takes the address width and the half selection from
// here and not from kImageConfig.
[[gnu::section("_mrl_power")]] constinit kernel::arch::PowerSection _mrl_power_section{
    ._mrl_crt_mmu_addr_space_size_log2 = kKernelConfig.mmu.address_bits,
    ._mrl_crt_mmu_ttbr_select_bitmap = static_cast<uint64_t>(kKernelConfig.mmu.selection),
    ._arm_hb_context = &_mrl_power_section._hb_context,
    ._arm_fp_context = &_mrl_power_section._fp_context,
    ._arm_resume_flag = kernel::arch::PowerSection::kColdBoot,
};
