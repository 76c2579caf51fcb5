// What the distortion driver's files share: the bits of its state word and the pixel sizes a
// lens takes without calibration.
#pragma once

#include <cstdint>

#include "q6isp/drivers/NVMParser/distortion_calibration.h"

namespace dist_state {

inline constexpr uint16_t kExtrinsic = 1u << 0;
/// Distortion calibration of lens 0, lens 1.
inline constexpr uint16_t kCalibration[2] = {1u << 1, 1u << 2};
/// Sensor size of lens 0 (bits 3 and 5), lens 1 (bits 4 and 6).
inline constexpr uint16_t kSensor[2] = {(1u << 3) | (1u << 5), (1u << 4) | (1u << 6)};
inline constexpr uint16_t kImageSize = 1u << 7;
inline constexpr uint16_t kCentres[2] = {1u << 8, 1u << 9};
inline constexpr uint16_t kNewStaticTable[2] = {1u << 14, 1u << 15};
/// Everything the tables need but the image size: bits 0 to 6.
inline constexpr uint16_t kTablesKnown = 0x7F;
/// Bits 0 to 7.
inline constexpr uint16_t kAllKnown = 0xFF;

/// mm.
inline constexpr float kDefaultPixelSize[2] = {0.001f, 0.0014f};

/// Focus positions count 1/256 µm; a focus term divides by this.
inline constexpr float kFocusUnitsPerMm = 256000.0f;

/// The layout part that a record's tag selects, null for an unsupported tag.
inline bool SupportedRecord(uint32_t version) {
  return (version >= q6isp::kDistortionSensorOld && version <= q6isp::kDistortionBlocks) ||
         version == q6isp::kDistortionSensorNew;
}

}  // namespace dist_state
