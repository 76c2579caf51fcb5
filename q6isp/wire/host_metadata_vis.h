// The two host-metadata sections of video stabilisation: the debug section (directory word at
// byte 0x54, section 16), which copies the stabilisation core's options, inputs, state and
// results whole, and the warp section (directory word at byte 0x64, section 20), the warps of the
// frame. The records copied whole are the core's own, laid out with 4-byte packing; here they are
// opaque bytes of their sizes, which the core asserts.
#pragma once

#include <cstddef>
#include <cstdint>

#include "base/wire.h"

namespace q6isp::wire {

using base::Le;

#pragma pack(push, 4)

struct sCIspMetaDataSharedVisDebug {
  static constexpr uint32_t kVersion = 4;
  static constexpr uint32_t kFlagEnabled = 1u << 0, kFlagDump = 1u << 1;
  static constexpr size_t kOptionsSize = 68, kFrameDescSize = 7968, kWarpsSize = 256 * 36,
                          kDebugBlock0Size = 3840, kDebugBlock1Size = 3456, kPicInSize = 8224,
                          kStorageCoreSize = 16384;

  Le<uint32_t> version;  ///< kVersion.
  Le<uint32_t> flags;    ///< kFlagEnabled, kFlagDump.
  // At these offsets from `flags`:
  std::byte options[kOptionsSize];          ///< + 0x4: the core's initialisation options.
  std::byte frameDesc[kFrameDescSize];      ///< + 0x48: the frame description.
  std::byte warps[kWarpsSize];              ///< + 0x1F68: the output warps, 256 of them.
  std::byte debugBlock0[kDebugBlock0Size];  ///< + 0x4368.
  std::byte gap0[8];
  std::byte debugBlock1[kDebugBlock1Size];  ///< + 0x5270.
  std::byte gap1[4];
  std::byte picInBefore[kPicInSize];        ///< + 0x5FF4: the picture input before processing.
  std::byte storageCore[kStorageCoreSize];  ///< + 0x8014: the core's state after processing.
  std::byte picInAfter[kPicInSize];         ///< + 0xC014: the picture input after processing.
};
static_assert(sizeof(sCIspMetaDataSharedVisDebug) == 57400);
static_assert(offsetof(sCIspMetaDataSharedVisDebug, options) - 4 == 0x4 &&
              offsetof(sCIspMetaDataSharedVisDebug, frameDesc) - 4 == 0x48 &&
              offsetof(sCIspMetaDataSharedVisDebug, warps) - 4 == 0x1F68 &&
              offsetof(sCIspMetaDataSharedVisDebug, debugBlock0) - 4 == 0x4368);
static_assert(offsetof(sCIspMetaDataSharedVisDebug, debugBlock1) - 4 == 0x5270 &&
              offsetof(sCIspMetaDataSharedVisDebug, picInBefore) - 4 == 0x5FF4 &&
              offsetof(sCIspMetaDataSharedVisDebug, storageCore) - 4 == 0x8014 &&
              offsetof(sCIspMetaDataSharedVisDebug, picInAfter) - 4 == 0xC014);

struct sCIspMetaDataSharedVisWarp {
  static constexpr uint32_t kVersion = 4;
  static constexpr uint32_t kMaxWarps = 48;

  Le<uint32_t> version;           ///< kVersion.
  Le<uint32_t> count;             ///< At most kMaxWarps.
  Le<float> warps[kMaxWarps][9];  ///< 3x3, row-major, one a band of output rows.
};
static_assert(sizeof(sCIspMetaDataSharedVisWarp) == 1736 &&
              offsetof(sCIspMetaDataSharedVisWarp, warps) == 8);

#pragma pack(pop)

}  // namespace q6isp::wire
