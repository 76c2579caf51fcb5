// The patch area, section `_mrl_patchbay`: settings that the loader fills in before it starts the
// image.
//
// Entries follow each other without gaps up to the section's end or a zero tag. All are linked with
// a default; the loader finds them by tag and overwrites their values in place.
#pragma once

#include <cstdint>

#include "base/fourcc.h"

/// Followed by `length` bytes of value. Little-endian and unaligned throughout.
struct mrl_patch_entry {
  uint32_t tag;  ///< `base::FourCc` of the entry's name, so a tag reads backwards in memory.
  uint32_t length;
};
static_assert(sizeof(mrl_patch_entry) == 8);

namespace kernel::wire {

inline constexpr char kPatchbaySection[] = "_mrl_patchbay";

}  // namespace kernel::wire
