// The camera-alignment calibration record: three alignment values for one camera module, taken
// only when the record names the module it is given to.
#pragma once

#include <cstddef>
#include <cstdint>
#include <span>

namespace q6isp::ic_alignment {

/// The module identity: the first bytes of the module's calibration memory.
inline constexpr size_t kModuleIdentityBytes = 24;

/// The alignment command's record.
struct sCameraAlignmentCalInfo {
  uint8_t unread;
  uint8_t values[3][2];  ///< Big-endian sign and magnitude, 11 fraction bits.
  uint8_t moduleIdentity[kModuleIdentityBytes];
};
static_assert(sizeof(sCameraAlignmentCalInfo) == 31 &&
              offsetof(sCameraAlignmentCalInfo, values) == 1 &&
              offsetof(sCameraAlignmentCalInfo, moduleIdentity) == 7);

/// Sets `values` from `record` when its identity equals `identity` and answers 0; else zeros
/// them and answers 1.
int AlignmentTake(const sCameraAlignmentCalInfo& record,
                  std::span<const uint8_t, kModuleIdentityBytes> identity, float (&values)[3]);

}  // namespace q6isp::ic_alignment
