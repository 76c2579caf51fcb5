// Reading the blocks of a whole-layout image: where each block lies, how far the parsers read
// into it, and its fields in the image's number forms. A block that is absent reads as zeros, so
// a getter over a missing block answers zeros rather than touching memory.
#pragma once

#include <bit>
#include <cmath>
#include <cstddef>
#include <cstdint>
#include <cstring>
#include <numbers>

#include "base/arithmetic.h"
#include "q6isp/drivers/NVMParser/calibration_numbers.h"

namespace q6isp::whole_layout {

/// Header entries: the u16 image offset of each block.
namespace header {
inline constexpr size_t kBuildInfo = 6, kColorAFCal = 8, kOverride = 10, kColorShading = 12,
                        kDefectMap = 16, kFPCGainTable = 18, kFPCXTalkMap = 20, kTilvarCal = 22,
                        kAPSCal = 24, kDualHeader = 26, kFPDC = 28;
}
/// Entries of the first-format dual header at image offset 1008.
namespace first_dual {
inline constexpr size_t kDualCamera = 2, kTilvarReCal = 6, kExtrinsic = 8, kDistortion = 10;
}
/// Entries of the dual-camera header of formats 2 to 7.
namespace dual {
inline constexpr size_t kDualCamera = 2, kDualColorReCal = 6, kOverride = 8, kTilvarReCal = 10,
                        kExtrinsic = 12, kDistortion = 14;
}

/// How many bytes the parsers read of each block, from its start.
namespace extent {
inline constexpr size_t kBuildInfo = 28;
inline constexpr size_t kColorAFCal = 0x3E;  ///< Up to the revision-6 infinity value.
inline constexpr size_t kOverride = 20;
inline constexpr size_t kColorShading = 664;
inline constexpr size_t kPointerOnly = 1;   ///< Blocks the parser only points at.
inline constexpr size_t kTilvarCal = 0x86;  ///< Through the extended calibration.
inline constexpr size_t kAPSCal = 0x108;
inline constexpr size_t kAPSCommonCal = 0x12A;
inline constexpr size_t kFirstDualHeader = 12;
inline constexpr size_t kDualHeader = 16;
inline constexpr size_t kDualCamera = 26;
inline constexpr size_t kTilvarReCal = 8;
inline constexpr size_t kTilvarReCalV3 = 0x3C;
inline constexpr size_t kExtrinsic = 80;
inline constexpr size_t kDistortionFormat1 = 417;
inline constexpr size_t kDistortionFormat2 = 401;
inline constexpr size_t kDistortionFormat5 = 442;
inline constexpr size_t kDualColorReCal = 14;
inline constexpr size_t kDualOverride = 10;
inline constexpr size_t kFPDC = 58;
}  // namespace extent

/// A block's fields; null reads as zeros.
class Block {
 public:
  explicit Block(const uint8_t* at) : at_(at) {}

  bool present() const { return at_ != nullptr; }
  uint8_t U8(size_t offset) const { return at_ != nullptr ? at_[offset] : 0; }
  uint16_t U16(size_t offset) const {
    return static_cast<uint16_t>(U8(offset) | U8(offset + 1) << 8);
  }
  /// Two bytes, high first.
  uint16_t BE16(size_t offset) const {
    return static_cast<uint16_t>(U8(offset) << 8 | U8(offset + 1));
  }
  int16_t I16(size_t offset) const { return static_cast<int16_t>(U16(offset)); }
  uint32_t U32(size_t offset) const { return U16(offset) | uint32_t{U16(offset + 2)} << 16; }
  uint32_t BE24(size_t offset) const {
    return uint32_t{U8(offset)} << 16 | uint32_t{U8(offset + 1)} << 8 | U8(offset + 2);
  }
  uint32_t BE32(size_t offset) const { return BE24(offset) << 8 | U8(offset + 3); }
  float F16(size_t offset) const { return Float16ToFloat32({{U8(offset), U8(offset + 1)}}); }
  float F24(size_t offset) const {
    return Float24ToFloat32({{U8(offset), U8(offset + 1), U8(offset + 2)}});
  }
  float FX(size_t offset) const { return Fixed8_8ToFloat32(I16(offset)); }
  float F32(size_t offset) const { return std::bit_cast<float>(U32(offset)); }
  double F64(size_t offset) const {
    return std::bit_cast<double>(uint64_t{U32(offset)} | uint64_t{U32(offset + 4)} << 32);
  }

 private:
  const uint8_t* at_;
};

/// Degrees to radians in double, stored as single.
inline float Radians(double degrees) {
  return static_cast<float>(degrees * std::numbers::pi / 180);
}

/// Truncation toward zero that saturates at the 32-bit limits, NaN giving 0.
inline int32_t Trunc(double value) { return base::SaturateCast<int32_t>(value); }

}  // namespace q6isp::whole_layout
