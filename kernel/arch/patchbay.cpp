#include "kernel/patchbay.h"

#include <algorithm>

#include "base/wire.h"
#include "kernel/arch/image_storage.h"

namespace kernel {
namespace {

std::span<const std::byte> FindValue(uint32_t code) {
  std::span<const std::byte> rest = kImageStorage.patchbay;
  while (const auto entry = base::Load<mrl_patch_entry>(rest)) {
    const auto value = base::Slice(rest, sizeof *entry, entry->length);
    if (entry->tag == 0 || !value) break;
    if (entry->tag == code) return *value;
    rest = rest.subspan(sizeof *entry + value->size());
  }
  return {};
}

}  // namespace

void PatchTag::CopyTo(std::span<std::byte> out) const {
  const std::span<const std::byte> value = FindValue(code);
  std::ranges::fill(out, std::byte{0});
  std::copy_n(value.begin(), std::min(value.size(), out.size()), out.begin());
}

}  // namespace kernel
