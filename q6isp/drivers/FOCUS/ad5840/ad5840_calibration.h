// The stabiliser calibration as the AD5840 and AD5841 drivers read it: the parsers' record
// (`sOisCalData`) under these drivers' own labels, field by field at the same positions and of the
// same types. Fields that neither driver reads are kept as bytes, so that a record copied in and
// out comes back whole. The AD5840 reads `hToMicrons` and `emCoupling` with 8 fraction bits, the
// AD5841 with 16; angles are radians; hard stops are Q8 µm.
#pragma once

#include <bit>
#include <cstddef>
#include <cstdint>

#include "base/wire.h"
#include "q6isp/drivers/NVMParser/ois_aps_calibration.h"

namespace q6isp::focus {

using base::Le;

struct AD5840Calibration {
  /// `flags`: bit 2 Hall axes swapped (AD5840), bit 3 "Using new calculation" (AD5841).
  static constexpr uint8_t kHallAxesSwapped = 1 << 2;
  static constexpr uint8_t kUsingNewCalculation = 1 << 3;

  uint8_t flags;
  std::byte pad1[3];
  Le<int32_t> hToMicrons[2];           ///< µm per Hall count, X and Y.
  Le<int32_t> emCoupling[2];           ///< Coil drive into Hall.
  Le<int32_t> neutralHallPosition[2];  ///< Hall counts (AD5841 new calculation: × 256).
  Le<int16_t> micronsToB[2];           ///< Drive codes per µm, 8 fraction bits.
  Le<float> radiansFromXtoH[2];
  Le<float> radiansFromXtoB[2];
  std::byte unread48[16];
  Le<int32_t> hardStopPX, hardStopNX, hardStopPY, hardStopNY;
  std::byte unread80[16];
  Le<uint16_t> hallOffsetTrim[2];
  std::byte unread100[16];
  uint8_t autofocusDampingGel;  ///< Non-zero: present.
  uint8_t tilvarDampingGel;
  std::byte pad118[2];
  Le<float> vcmCoefficient;  ///< The float before `vcmSensitivity`; set, never read.
  Le<float> vcmSensitivity;  ///< µm per mA.
  Le<uint16_t> vcmStartStepDAC;
  uint8_t vcmStartStepValid;
  std::byte pad131[1];
  std::byte unread132[144];
  Le<float> calFudgeFactor;  ///< "Cal fudge factor": printed only.
  std::byte unread280[8];
  uint8_t focusActuatorId;  ///< "Focus Actuator ID": the actuator type in bits 7-4.
  std::byte unread289[15];

  static AD5840Calibration From(const sOisCalData& record) {
    return std::bit_cast<AD5840Calibration>(record);
  }
  sOisCalData Record() const { return std::bit_cast<sOisCalData>(*this); }
};
static_assert(sizeof(AD5840Calibration) == sizeof(sOisCalData));
static_assert(offsetof(AD5840Calibration, micronsToB) == 28 &&
              offsetof(AD5840Calibration, radiansFromXtoH) == 32 &&
              offsetof(AD5840Calibration, radiansFromXtoB) == 40 &&
              offsetof(AD5840Calibration, hardStopPX) == offsetof(sOisCalData, endStopLimit) &&
              offsetof(AD5840Calibration, hallOffsetTrim) == 96 &&
              offsetof(AD5840Calibration, autofocusDampingGel) == 116 &&
              offsetof(AD5840Calibration, tilvarDampingGel) == 117 &&
              offsetof(AD5840Calibration, vcmSensitivity) == 124 &&
              offsetof(AD5840Calibration, vcmStartStepDAC) == 128 &&
              offsetof(AD5840Calibration, vcmStartStepValid) == 130 &&
              offsetof(AD5840Calibration, calFudgeFactor) == offsetof(sOisCalData, hallScale) &&
              offsetof(AD5840Calibration, focusActuatorId) == offsetof(sOisCalData, actuatorType));

}  // namespace q6isp::focus
