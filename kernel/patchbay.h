// Reading the patch area, and the entries that every image has. A zero value means "not provided".
#pragma once

#include <cstddef>
#include <cstdint>
#include <span>

#include "base/fourcc.h"
#include "kernel/wire/patchbay.h"

namespace kernel {

/// One entry as it is linked.
struct PatchTag {
  uint32_t code;
  uint32_t length;
  uint64_t default_value;

  /// Copies as much of the value as fits into `out` and zeroes the rest; all of it when the image
  /// lacks the entry.
  void CopyTo(std::span<std::byte> out) const;
};

/// An entry whose value is a `T`.
template <typename T>
struct Patch : PatchTag {
  consteval explicit Patch(const char (&tag)[5], uint64_t linked_value = 0)
      : PatchTag{base::FourCc(tag), sizeof(T), linked_value} {}

  T Read() const {
    T value;
    CopyTo(std::as_writable_bytes(std::span(&value, 1)));
    return value;
  }
};

/// The seed of the random-number device.
struct RandomSeed {
  std::byte bytes[32];
};

}  // namespace kernel

inline constexpr kernel::Patch<uint64_t> _mrl_patch__mrl_stack_guard{"STKG", 0x0AFF};
inline constexpr kernel::Patch<uint32_t> _mrl_patch_MRL_soc{"SOC_", 0xFFFFFFFF};
inline constexpr kernel::Patch<uint32_t> _mrl_patch_MRL_soc_revision{"SOCR", 0xFFFFFFFF};
inline constexpr kernel::Patch<uint64_t> _mrl_patch_MRL_cpu_physical_address{"CpAd"};
inline constexpr kernel::Patch<uint64_t> _mrl_patch_MRL_cpu_wrapper_physical_address{"WrAd"};
/// Non-zero enables the extra implementation-defined processor settings.
inline constexpr kernel::Patch<uint8_t> _mrl_patch_armv8_ignorenthint{"IGNT"};
/// Non-zero refreshes the data segment at boot: from the source given, else from the load copy.
inline constexpr kernel::Patch<uint8_t> _mrl_patch__dseg_relocate{"DSRL"};
inline constexpr kernel::Patch<uint64_t> _mrl_patch__dseg_virt_source{"DSVS"};
inline constexpr kernel::Patch<uint64_t> _mrl_patch__dseg_copy_length{"DSCL"};
/// For the loader: bytes from the text's base to the data's end.
inline constexpr kernel::Patch<uint32_t> _mrl_patch__mrl_runtime_size{"RTSZ", 0x175000};
inline constexpr kernel::Patch<uint32_t> _mrl_patch_armv8_timer_frequency{"v8Fq"};
inline constexpr kernel::Patch<uint64_t> _mrl_patch__page_table_base{"PTPB"};
inline constexpr kernel::Patch<uint64_t> _mrl_patch__page_table_size{"PTPS"};
inline constexpr kernel::Patch<uint64_t> _mrl_patch_page_table_virt_base{"PTVB"};
inline constexpr kernel::Patch<uint64_t> _mrl_patch_mmu_ttbr1_private_space_size{"T1Ps"};
/// The context table shared with the host, its count of entries, and the handoff page.
inline constexpr kernel::Patch<uint64_t> _mrl_patch_uat_gptbat_base{"GptB"};
inline constexpr kernel::Patch<uint64_t> _mrl_patch_uat_gptbat_size{"GptS", 0x4000};
inline constexpr kernel::Patch<uint64_t> _mrl_patch_uat_zmh_shared_base{"ZmhB"};
/// The range to clear at boot in place of the zero-fill section.
inline constexpr kernel::Patch<uint64_t> _mrl_patch__zerofill_start{"DSZS"};
inline constexpr kernel::Patch<uint64_t> _mrl_patch__zerofill_length{"DSZL"};
inline constexpr kernel::Patch<uint32_t> _mrl_patch_MRL_mc_remote_alignment{"McRA", 0x4000};
inline constexpr kernel::Patch<kernel::RandomSeed> _mrl_patch_random_seed{"PRNG"};
inline constexpr kernel::Patch<uint64_t> _mrl_patch_chip_identifier{"ECID"};
inline constexpr kernel::Patch<uint64_t> _mrl_patch_boot_nonce{"NONC"};

/// Optional: an image that lists it starts its heap up to this many pages into the heap region.
inline constexpr kernel::Patch<uint32_t> _mrl_patch_heap_slide{"HSLD"};
