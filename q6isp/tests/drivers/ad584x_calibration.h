// The rig module's calibration records for the AD584x drivers (SYNTHETIC, generated from the
// module's physics, each the inverse of the other), shared by the steps that build such drivers.
#pragma once

#include <array>
#include <cmath>
#include <cstdint>
#include <cstring>

#include "q6isp/drivers/FOCUS/ad584x/CAutoFocusAD5844.h"
#include "q6isp/drivers/NVMParser/ois_aps_calibration.h"
#include "rig/devices/camera/chips/ad584x/synthetic_module.h"

namespace drv_test {

inline constexpr rig::camera::Ad584xModule kModule{};

/// What a scenario changes in the next calibration records.
struct RecordChanges {
  float macroLimitDistance = 0.0f;  ///< mm.
  uint16_t mcupPeak = 0, infdPeak = 0;
  uint8_t oisFlags = 0, focusActuatorId = 0, hallSpinMode = 0;
  uint8_t cameraModule = 0x17;
  float afResFrequency = 100.0f, vcmHigherPrecision = 0.0f;
  bool precisionGiven = false;
  int16_t micronsToB = 0;  ///< Both axes; 0 keeps the module's.
  uint8_t cameraBuild = 0, apsOption = 0, optionByte2 = 0;
  uint8_t sensorSign = 0;  ///< Bits 0 and 1 equal: the two Hall channels add.
  int32_t storedImageDistance = 0, storedPosition = 0;  ///< Q16 mm, µm.
  bool parallelCoils = false;  ///< Both coils along the X coil's direction.
  /// The wide set's stabiliser interaction c1..c5 at height N, the same at height M when asked,
  /// and its constant term at M.
  std::array<float, 5> oisInteraction{};
  bool oisInteractionAtM = false;
  float oisInteractionC0M = 0.0f;
  /// Further fields of the focus record a scenario sets, each by its `FocusField`, in the unit
  /// that `FocusField` gives.
  std::array<int64_t, 32> focusFields{};
  std::array<bool, 32> focusFieldSet{};
};

/// The focus record's fields that a scenario may set after the module's own; distances in µm
/// and mm are given × 1000 where the record keeps a float.
enum FocusField : uint8_t {
  kUseHybrid,            ///< `use Hybrid Z feedback`.
  kBottomStopReading,    ///< `endstop_MI_Delta`, counts.
  kTopStopReading,       ///< Counts.
  kLinearBottomReading,  ///< Counts.
  kLinearTopReading,     ///< Counts.
  kLaserBottom,          ///< `linear_zLaser_BottomLin`, Q8 µm.
  kLaserTop,             ///< `linear_zLaser_TopLin`, Q8 µm.
  kBottomStopUm,         ///< `aps_bottomEndStop_zPos` × 1000.
  kTopStopUm,            ///< `aps_topEndStop_zPos` × 1000.
  kBottomStopDrive,      ///< `Bottom_endStop_DAC`.
  kTopStopDrive,         ///< `Top_endStop_DAC`.
  kFacePosition,         ///< The face-position flag.
  kCameraVer,            ///< `Camera Ver`.
  kInfinityReading,      ///< The delta model's chart half-sum, counts.
  kSingleModulePfl,      ///< `Single module PFL` mm × 1000.
  kPflChartDistance,     ///< `PFL chart_distance` mm × 1000.
  kTableImageDistance,   ///< mm × 1000.
  kTableChartDistance,   ///< mm × 1000.
  kTableFocalLength,     ///< Q16 mm.
  kFocusPointPosition0,  ///< Five fields: µm × 1000 (the fifth the AD5842's own).
  kFocusPointDistance0 = kFocusPointPosition0 + 5,  ///< Five fields: mm × 1000.
  kChartFocusPosition = kFocusPointDistance0 + 5,   ///< Q8 µm.
  kFocusFieldCount,
};

/// The fields a scenario set, written over the module's record.
inline void ApplyFocusFields(const RecordChanges& changes, q6isp::sApsCalData& c) {
  for (size_t field = 0; field < kFocusFieldCount; ++field) {
    if (!changes.focusFieldSet[field]) continue;
    const int64_t v = changes.focusFields[field];
    const float thousandths = static_cast<float>(static_cast<double>(v) / 1000.0);
    switch (field) {
      case kUseHybrid:
        c.useHybridZFeedback = static_cast<uint16_t>(v);
        break;
      case kBottomStopReading:
        c.endstop_MI_Delta = static_cast<int16_t>(v);
        break;
      case kTopStopReading:
        c.topStopReading = static_cast<int16_t>(v);
        break;
      case kLinearBottomReading:
        c.linearBottomReading = static_cast<int16_t>(v);
        break;
      case kLinearTopReading:
        c.linearTopReading = static_cast<int16_t>(v);
        break;
      case kLaserBottom:
        c.linear_zLaser_BottomLin = static_cast<int32_t>(v);
        break;
      case kLaserTop:
        c.linear_zLaser_TopLin = static_cast<int32_t>(v);
        break;
      case kBottomStopUm:
        c.aps_bottomEndStop_zPos = thousandths;
        break;
      case kTopStopUm:
        c.aps_topEndStop_zPos = thousandths;
        break;
      case kBottomStopDrive:
        c.Bottom_endStop_DAC = static_cast<int16_t>(v);
        break;
      case kTopStopDrive:
        c.Top_endStop_DAC = static_cast<int16_t>(v);
        break;
      case kFacePosition:
        c.facePositionFlag = static_cast<uint8_t>(v);
        break;
      case kCameraVer:
        c.cameraVer = static_cast<uint8_t>(v);
        break;
      case kInfinityReading:
        c.infinityReading = static_cast<int16_t>(v);
        break;
      case kSingleModulePfl:
        c.singleModulePFL = thousandths;
        break;
      case kPflChartDistance:
        c.PFL_chart_distance = thousandths;
        break;
      case kTableImageDistance:
        c.tableImageDistance = thousandths;
        break;
      case kTableChartDistance:
        c.tableChartDistance = thousandths;
        break;
      case kTableFocalLength:
        c.tableFocalLength = static_cast<int32_t>(v);
        break;
      case kChartFocusPosition:
        c.chartFocusPosition = static_cast<int32_t>(v);
        break;
      default:
        if (field < kFocusPointDistance0) {
          const size_t i = field - kFocusPointPosition0;
          if (i < 4)
            c.focusPointPosition[i] = thousandths;
          else
            c.focusPoint5Position = thousandths;
        } else {
          const size_t i = field - kFocusPointDistance0;
          if (i < 4)
            c.focusPointDistance[i] = thousandths;
          else
            c.focusPoint5Distance = thousandths;
        }
    }
  }
}

/// The focus record of the rig module (a wide module, id 0x17).
inline q6isp::sApsCalData FocusCalibration(const RecordChanges& changes = {}) {
  q6isp::sApsCalData c{};
  c.cameraModule = changes.cameraModule;
  c.macroLimitDistance = changes.macroLimitDistance;
  c.mcupPeak = changes.mcupPeak;
  c.cameraBuild = changes.cameraBuild;
  c.apsCalibrationOption = changes.apsOption;
  c.optionByte2 = changes.optionByte2;
  c.sensorSign = changes.sensorSign;
  c.tableStoredImageDistance = changes.storedImageDistance;
  c.tableStoredPosition = changes.storedPosition;
  c.infdPeak = changes.infdPeak;
  c.vcmSensitivity = static_cast<float>(kModule.sensitivityUmPerMa);
  c.vcmHigherPrecision = static_cast<float>(kModule.sensitivityUmPerMa);
  c.vcmSensitivityMaPerUm = static_cast<float>(1.0 / kModule.sensitivityUmPerMa);
  c.APS_Delta_C0 = static_cast<float>(kModule.sensorQuadratic[0]);
  c.APS_Delta_C1 = static_cast<float>(kModule.sensorQuadratic[1]);
  c.APS_Delta_C2 = static_cast<float>(kModule.sensorQuadratic[2]);
  c.APS_Lin_C0 = c.APS_Delta_C0;
  c.APS_Lin_C1 = c.APS_Delta_C1;
  c.ApsInitialTemp_Delta = 25.0f;
  c.Bz_emCoupling_n_Delta = static_cast<float>(kModule.selfCouplingNegative);
  c.Bz_emCoupling_p_Delta = static_cast<float>(kModule.selfCouplingPositive);
  c.pAps_B_zPos = static_cast<float>(kModule.neutralUm);
  c.vcmSag = static_cast<float>(2.0 * kModule.halfSagUm);
  // Current of position: (z - neutral) / sensitivity.
  c.aps_vcm_c0_mAum = static_cast<float>(-kModule.neutralUm / kModule.sensitivityUmPerMa);
  c.aps_vcm_c1_mAum = static_cast<float>(1.0 / kModule.sensitivityUmPerMa);
  c.linear_Bottom_Delta_DAC = -1023;
  c.linear_Top_Delta_DAC = 1023;
  c.afResFrequency = changes.afResFrequency;
  if (changes.precisionGiven) c.vcmHigherPrecision = changes.vcmHigherPrecision;
  c.EFL = 0x40000;
  c.slopeClampLow = 0.8f;
  c.slopeClampHigh = 1.2f;
  // The AD5842's coil reference: 18000 (the coil value's unit / 256) at 25 °C.
  c.coilReferenceResistance = 18000;
  c.coilReferenceTemp = 25;
  auto& wide = c.oisInterWide;
  const auto& k = changes.oisInteraction;
  wide.ois_inter_c1 = k[0];
  wide.ois_inter_c2 = k[1];
  wide.ois_inter_c3 = k[2];
  wide.ois_inter_c4 = k[3];
  wide.ois_inter_c5 = k[4];
  if (changes.oisInteractionAtM) {
    wide.ois_inter_c1_M = k[0];
    wide.ois_inter_c2_M = k[1];
    wide.ois_inter_c3_M = k[2];
    wide.ois_inter_c4_M = k[3];
    wide.ois_inter_c5_M = k[4];
  }
  wide.ois_inter_c0_M = changes.oisInteractionC0M;
  ApplyFocusFields(changes, c);
  return c;
}

/// The stabiliser record: each column of the module's matrices as a direction and a scale.
inline q6isp::sOisCalData StabiliserCalibration(const RecordChanges& changes = {}) {
  ad584x::sAD584xOisCalData c{};
  const auto& hp = kModule.hallPerPosition;
  const double det = hp[0][0] * hp[1][1] - hp[0][1] * hp[1][0];
  const double h[2][2] = {{256 * hp[1][1] / det, -256 * hp[0][1] / det},
                          {-256 * hp[1][0] / det, 256 * hp[0][0] / det}};
  const auto& bp = kModule.positionPerDrive;
  for (int axis = 0; axis < 2; ++axis) {
    c.radiansFromXtoH[axis] = static_cast<float>(std::atan2(h[1][axis], h[0][axis]));
    c.hToMicrons[axis] =
        static_cast<int32_t>(std::lround(256 * std::hypot(h[0][axis], h[1][axis])));
    const double bx = 256 * bp[0][axis], by = 256 * bp[1][axis];
    c.radiansFromXtoB[axis] = static_cast<float>(std::atan2(by, bx));
    c.micronsToB[axis] = static_cast<int16_t>(std::lround(65536 / std::hypot(bx, by)));
    c.emCoupling[axis] = static_cast<int32_t>(std::lround(kModule.emCoupling[axis] * 65536));
    c.neutralHallPosition[axis] =
        static_cast<int32_t>(std::lround(kModule.neutralHall[axis] * 256));
    c.signHx[axis] = 1;
    c.hardStop[2 * axis] = 100 * 256;
    c.hardStop[2 * axis + 1] = -100 * 256;
  }
  c.calFudgeFactor = 1.0f;
  c.flags = changes.oisFlags;
  c.focusActuatorId = changes.focusActuatorId;
  c.tlr_Hall_Spin_Mode = changes.hallSpinMode;
  if (changes.micronsToB != 0) c.micronsToB[0] = c.micronsToB[1] = changes.micronsToB;
  if (changes.micronsToB == 1) c.micronsToB[0] = c.micronsToB[1] = 0;
  if (changes.parallelCoils) {
    c.radiansFromXtoB[1] = c.radiansFromXtoB[0];
    c.micronsToB[1] = c.micronsToB[0];
  }
  q6isp::sOisCalData record;
  std::memcpy(&record, &c, sizeof record);
  return record;
}

}  // namespace drv_test
