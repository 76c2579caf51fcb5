// The records that the lens-shading filter and its engines share: the crop description that the
// channel controller fills, the frame inputs that the filter builds from each frame's metadata,
// the strength modulation tables, the modes, and the checked view of a host calibration.
#pragma once

#include <cstddef>
#include <cstdint>
#include <optional>
#include <span>

#include "q6isp/drivers/FE/fe_stats_types.h"
#include "q6isp/wire/lens_shading.h"

enum eLSMode : uint32_t { kLSModeNormal = 0, kLSModeNormalize = 1 };
enum eLSModulationMode : uint32_t {};
/// How the adjusted profile is split into colour gains and a luminance map.
enum eLSNormSelect : uint32_t {
  kLSNormAuto = 0,
  kLSNormPerCellMax = 1,
  kLSNormPerCellMin = 2,
  kLSNormGlobalMax = 3,
};
enum eLSCNormalizationType : uint32_t {
  kLSCNormNone = 0,
  kLSCNormGlobal = 1,
  kLSCNormPerCellMin = 2,
  kLSCNormPerCellMax = 3,
};
enum eCIspALSMethod : uint32_t { kALSMethodPolynomial = 1, kALSMethodProfiles = 2 };
enum eALSCOpMode : uint32_t { kALSCAllCCTs = 0, kALSCOuterCCTs = 1, kALSCInnerCCTs = 2 };
enum eALSCCCTFilter : uint32_t { kCCTFilterNone = 0, kCCTFilterIIR = 1 };
enum eALSTestPattern : uint32_t { kALSPatternOff = 0, kALSPatternHalf = 1 };

/// The current crop, filled by the channel controller and algorithm control and copied whole.
struct sLSParamsCropped {
  uint32_t cropWidth;  ///< Full-resolution pixels.
  uint32_t cropHeight;
  uint32_t cropX;
  uint32_t cropY;
  uint16_t hShift;  ///< Binning, 0 = none.
  uint16_t vShift;
  uint16_t fesInWidth;
  uint16_t fesInHeight;
  uint32_t fesOut[4];   ///< x, y, width, height of the front-end scaler output.
  uint32_t fesCrop[4];  ///< x, y, width, height in sensor (binned) pixels.
  uint16_t reserved56;
  uint16_t sensorWidth;
  uint16_t sensorHeight;
  uint8_t halfScale;    ///< Grid scale 0.5 both ways.
  uint8_t halfColumns;  ///< The profile keeps every second grid column.

  /// Whether the front end scales: `fesOut`'s size differs from the sensor's.
  bool Rescaled() const { return fesOut[2] != sensorWidth || fesOut[3] != sensorHeight; }
};
static_assert(sizeof(sLSParamsCropped) == 64 && offsetof(sLSParamsCropped, hShift) == 16 &&
              offsetof(sLSParamsCropped, fesOut) == 24 &&
              offsetof(sLSParamsCropped, fesCrop) == 40 &&
              offsetof(sLSParamsCropped, sensorWidth) == 58 &&
              offsetof(sLSParamsCropped, halfScale) == 62);

/// The frame inputs, built from the frame's metadata.
struct sLsConfigMeta {
  uint16_t gain1;  ///< 8.8; the total gain is the product of the three / 2^24.
  uint16_t gain3;
  uint16_t gain2;
  uint16_t lux;
  uint32_t brightness;
  uint16_t alsUpdateAllowed;
  uint16_t carried;  ///< An 8-bit value, carried and not read.
  uint8_t strengthHold;
  uint8_t pad17[3];
  uint32_t window[4];  ///< x, y, width, height.
};
static_assert(sizeof(sLsConfigMeta) == 36 && offsetof(sLsConfigMeta, brightness) == 8 &&
              offsetof(sLsConfigMeta, strengthHold) == 16 && offsetof(sLsConfigMeta, window) == 20);

/// Strength by brightness index; read in place.
struct sLSCModulationTable {
  static constexpr size_t kPoints = 3;
  uint32_t count;              ///< 1 to 3.
  uint32_t weight;             ///< Smoothing weight, 1/256.
  uint32_t index[kPoints];     ///< Descending.
  uint32_t strength[kPoints];  ///< 256 = full correction.
};
/// Strength limit by lux; read in place.
struct sLSCLuxModulationTable {
  static constexpr size_t kPoints = 3;
  uint32_t count;         ///< 0 = not used.
  float lux[kPoints];     ///< Ascending.
  float weight[kPoints];  ///< 1.0 = full correction.
};

namespace q6isp {

/// A host calibration command whose head has been copied and checked: every descriptor's grid
/// within the planes and the hardware areas, and every table read within the received bytes.
/// The gains themselves stay in the host's record and are read in place.
class LscCalibration {
 public:
  /// The refusal's reason, for the error line; null when the record is sound.
  static const char* Check(std::span<const std::byte> record, bool halfScale = false);
  /// The view, or nothing when Check refuses the record.
  static std::optional<LscCalibration> From(std::span<const std::byte> record,
                                            bool halfScale = false);
  /// The same for a flash calibration: descriptor 0's grid, one gain a cell from the table start.
  static std::optional<LscCalibration> FlashFrom(std::span<const std::byte> record);

  const wire::sLSCConfigureHead& Head() const { return head_; }
  const wire::sLSCChannelDescriptor& Channel(size_t channel) const {
    return head_.channelDescr[channel];
  }
  /// Element `index` of the table area (an offset in 16-bit elements).
  uint16_t Gain(size_t index) const;
  /// Elements of the table area that the record holds.
  size_t TableElements() const { return table_.size() / 2; }

 private:
  LscCalibration(const wire::sLSCConfigureHead& head, std::span<const std::byte> table)
      : head_(head), table_(table) {}

  wire::sLSCConfigureHead head_;
  std::span<const std::byte> table_;
};

}  // namespace q6isp
