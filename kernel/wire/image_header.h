// What the loader finds in an image's text and may hand to its first instruction.
#pragma once

#include <array>
#include <cstddef>
#include <cstdint>

#pragma pack(push, 4)
/// The optional identification header. Offsets count from the image base.
struct mrl_image_header {
  static constexpr uint64_t kOffset = 0x204;
  static constexpr std::array<char, 4> kMagic{'u', 'u', 'i', 'd'};
  static constexpr uint32_t kVersion = 4;

  std::array<char, 4> magic;
  uint32_t version;
  uint32_t kernel_version_offset;
  uint32_t client_version_offset;
  std::array<uint8_t, 16> uuid;
  uint32_t patchbay_offset;
  uint32_t patchbay_size;
  uint64_t reserved0;
  uint32_t data_offset;
  uint32_t reserved1;
  uint64_t data_physical_address;  ///< The loader's; 0: at its linked offset from the text.
};
#pragma pack(pop)
static_assert(mrl_image_header::kOffset + offsetof(mrl_image_header, uuid) == 0x214 &&
              mrl_image_header::kOffset + offsetof(mrl_image_header, data_physical_address) ==
                  0x23C);

namespace kernel::wire {

/// Every image is linked this far into its address space, so that a null pointer faults.
inline constexpr uint64_t kImageOffset = 0x1000000;

/// Starts the block whose physical address is the loader's argument; the arguments follow.
struct BootArgumentsHeader {
  static constexpr uint32_t kMagic = 0x4D524C31;  // "MRL1"

  uint32_t magic;
  uint32_t length;
};

}  // namespace kernel::wire
