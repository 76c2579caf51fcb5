// The record that tells tools a framework image's memory layout and identity.
// A text ends with a NUL; the whole words behind it hold the no-operation instruction.
#pragma once

#include <array>
#include <cstddef>
#include <cstdint>

namespace vrn::wire {

/// Where it lies in the camera image.
inline constexpr uint64_t kBuildInformationOffset = 0x4010;

struct BuildInformation {
  template <size_t kSize>
  using Text = std::array<char, kSize>;

  uint32_t sys_ram_base;
  uint32_t sys_ram_size;
  uint32_t sys_shared_base;
  uint32_t sys_shared_size;
  Text<48> disclaimer;
  Text<16> application;
  Text<16> compilemode;
  Text<12> linkdate;
  Text<20> linktime;
  Text<16> device_name;
  Text<16> release;
  /// Two lists of texts, in the same order.
  Text<32> reponames;
  Text<16> repoversions;
  Text<16> toolchainname;
  Text<16> toolchainversion;
  Text<16> toolchaintype;
  uint32_t sys_extra_heap_size_min;
};
static_assert(kBuildInformationOffset + offsetof(BuildInformation, reponames) == 0x40B0);
static_assert(kBuildInformationOffset + offsetof(BuildInformation, sys_extra_heap_size_min) ==
              0x4110);

}  // namespace vrn::wire
