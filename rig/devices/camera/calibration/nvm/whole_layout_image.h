// The whole layout of a module's 4,096-byte calibration image: a header of 16-bit offsets (bytes
// 6 to 28) to blocks that each start with their revision byte, a first-format dual header at 1008
// and, from the second format, a dual-camera header of its own. A block is placed by writing its
// offset into its header entry and its bytes at that offset; checksummed blocks get their CRC-8
// (polynomial 0xD5) in byte 1.
#pragma once

#include <array>
#include <cstddef>
#include <cstdint>
#include <span>

#include "rig/devices/camera/calibration/nvm/module_image.h"

namespace rig::camera::calibration {

/// Build information (revision 1 to 3 share the bytes).
struct WholeLayoutBuildInfo {
  uint8_t revision = 2;
  uint8_t project = 0;
  uint8_t version = 0;
  uint8_t plantByte = 0;  ///< The plant code in bits 3-7.
  uint8_t build = 0;
  uint8_t config = 0;
  std::array<uint8_t, 11> codes{};  ///< Bytes 7-17: PPPYWW, DSSSS, EEEERX, big-endian.
  uint8_t ircf = 0;                 ///< Byte 18.
  uint8_t byte19 = 0, byte20 = 0;
  uint8_t actuatorByte = 0;  ///< Byte 21, the code in bits 5-7.
  uint8_t lensByte = 0;      ///< Byte 22, the code in bits 5-7.
  uint8_t driver = 0;
  uint8_t tilvarSensor = 0, aps = 0, flex = 0, stiffener = 0;
};

/// Colour ratios and focus limits; the override block has the same layout.
struct WholeLayoutColorAFCal {
  uint8_t revision = 1;
  uint16_t aRG = 0, aBG = 0, d50RG = 0, d50BG = 0;
  uint16_t lowerLimit = 0, upperLimit = 0;  ///< Offsets 10, 12.
  uint16_t lowerPeak = 0, upperPeak = 0;    ///< Offsets 16, 18.
};

class WholeLayoutImage : public ModuleImage {
 public:
  /// Header entries.
  enum Entry : size_t {
    kBuildInfo = 6,
    kColorAFCal = 8,
    kOverride = 10,
    kColorShading = 12,
    kDefectMap = 16,
    kFPCGainTable = 18,
    kFPCXTalkMap = 20,
    kTilvarCal = 22,
    kAPSCal = 24,
    kDualHeader = 26,
    kFPDC = 28,
  };
  /// Entries of the first-format dual header at 1008.
  enum FirstDualEntry : size_t {
    kFirstDualCamera = 2,
    kFirstTilvarReCal = 6,
    kFirstExtrinsic = 8,
    kFirstDistortion = 10,
  };
  /// Entries of the dual-camera header of the later formats.
  enum DualEntry : size_t {
    kDualCamera = 2,
    kDualColorReCal = 6,
    kDualOverride = 8,
    kDualTilvarReCal = 10,
    kDualExtrinsic = 12,
    kDualDistortion = 14,
  };
  static constexpr size_t kFirstDualHeaderOffset = 1008;
  static constexpr size_t kShadingTableBytes = 660;

  /// Header bytes 0-2: the ECC flag (254 or 255), the NVM type 0 and the image revision.
  explicit WholeLayoutImage(uint8_t revision, uint8_t flag = 0xFE, uint8_t type = 0);

  /// Points `entry` at `offset` and writes the block's revision byte there; answers `offset`.
  size_t Place(Entry entry, size_t offset, uint8_t revision);
  void PlaceBuildInfo(size_t offset, const WholeLayoutBuildInfo& info);
  void PlaceColorAFCal(size_t offset, const WholeLayoutColorAFCal& block,
                       Entry entry = kColorAFCal);
  /// Byte 0 the flags (bits 0-1) and revision (bits 2-7), byte 1 the CRC of bytes 2-663.
  void PlaceColorShading(size_t offset, uint8_t flagsAndRevision,
                         std::span<const uint8_t, kShadingTableBytes> table);
  /// Revision 1, byte 1 the CRC of the fourteen words at 2-57.
  void PlaceFPDC(size_t offset, std::span<const uint32_t, 14> coefficients);
  void SetFirstDualEntry(FirstDualEntry entry, uint16_t offset);
  /// The dual-camera header at `offset`, named by header entry 26.
  void PlaceDualHeader(size_t offset, uint8_t revision);
  /// The same header at the fixed place 1008 (builds above 0x3F).
  void PlaceDualHeaderAtFirst(uint8_t revision);
  void SetDualEntry(DualEntry entry, uint16_t offset);
  /// Rewrites byte 1 of a block as the CRC-8 of its bytes [2, end).
  void SealCrc8(size_t offset, size_t end);

 private:
  size_t dualHeader_ = kFirstDualHeaderOffset;
};

}  // namespace rig::camera::calibration
