// What the block-image step "blkget" answers, by its first argument: the image's steps and the
// scenarios that ask them number the getters the same way.
#pragma once

#include <cstdint>

namespace block_test {

enum Query : uint64_t {
  kProject,
  kProjectVersion,
  kPlant,
  kBuild,
  kConfig,
  kColour,       ///< Result << 63 | the four outputs, 16 bits each, first output highest.
  kLimits,       ///< Result << 32 | first << 16 | second.
  kPeaks,        ///< Result << 48 | first << 32 | second << 16 | third.
  kShading,      ///< GetLSC into a 660-byte table.
  kDistortion,   ///< GetDistortionCalData's result.
  kExtrinsic,    ///< GetExtBaseCalData's result.
  kShadingByte,  ///< b: index into the last table copied.
  kStabiliser,   ///< GetOISCalData: the flags << 32 | second-set end stop b, 32-bit signed.
};

}  // namespace block_test
