#include "vrn/bsp/build_information.h"

#include <algorithm>
#include <span>

#include "base/arithmetic.h"
#include "vrn/bsp/wire/memory_map.h"

namespace bsp {
namespace {

constexpr uint32_t kNoOperation = 0xD503201F;

/// A literal that converts to a text field of any size that it fits in.
template <size_t kLength>
struct Padded {
  const char (&text)[kLength];

  template <size_t kSize>
    requires(kLength <= kSize)
  consteval operator std::array<char, kSize>() const {
    std::array<char, kSize> field{};
    std::ranges::copy(text, field.begin());
    for (size_t at = base::AlignUp(kLength, sizeof kNoOperation); at < kSize; ++at) {
      field[at] = static_cast<char>(kNoOperation >> 8 * (at % sizeof kNoOperation));
    }
    return field;
  }
};

/// Entry `index` of a list of texts; the empty text from the first empty one on.
const char* ListEntry(std::span<const char> list, int index) {
  auto entry = list.begin();
  for (;; --index) {
    const auto end = std::find(entry, list.end(), '\0');
    if (end == list.end() || end == entry) return "";
    if (index == 0) return &*entry;
    entry = end + 1;
  }
}

}  // namespace

[[gnu::section(".build_information"), gnu::used]] constinit const wire::BuildInformation kBuild = {
    .sys_ram_base = wire::kRamBase,
    .sys_ram_size = wire::kRamSize,
    .sys_shared_base = wire::kSharedBase,
    .sys_shared_size = wire::kSharedSize,
    .disclaimer = Padded{"Camera firmware, provided without warranty"},
    .application = Padded{"q6isp"},
    .compilemode = Padded{"release"},
    .linkdate = Padded{__DATE__},
    .linktime = Padded{__TIME__},
    .device_name = Padded{"z7v"},
    .release = Padded{"28.62.00b"},
    .reponames = Padded{"q6isp\0vrn64_rtxc"},
    .repoversions = Padded{""},
    .toolchainname = Padded{"Tavo OS"},
    .toolchainversion = Padded{"1.0.0"},
    .toolchaintype = Padded{"clang/clang++"},
    .sys_extra_heap_size_min = 80 * base::kMiB,
};

}  // namespace bsp

int GetRepositoryInfo(int index, const char** name, const char** version) {
  *name = bsp::ListEntry(bsp::kBuild.reponames, index);
  *version = bsp::ListEntry(bsp::kBuild.repoversions, index);
  return **name != '\0' && **version != '\0' ? 0 : -1;
}
