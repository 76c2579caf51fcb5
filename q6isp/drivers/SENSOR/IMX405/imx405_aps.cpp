// The IMX405's focus-actuator (APS) record: what the module image's APS blocks, its resonance and
// peak words, and the host's distortion-and-focus and extrinsic sub-records give it. Sources are
// applied in a fixed order; a later one overwrites an earlier one in the same field.
//
// Where each source lands (block bytes, little-endian; f24 is the module's 24-bit float, a half
// reads its subnormals as zero; "Q16" and "Q8" are values × 65536 and × 256 truncated to integers):
//   APS block (image 976)
//     f24 38, 53          VCM sensitivity (µm/mA; image 1014, posture up) and its finer value
//     u16 2, 8            bottom and top end-stop drive codes
//     half 14, 24         linear-region bottom and top temperatures
//     half 68, 78         bottom-stop and top-stop temperatures
//     u16 4, 6            linear-region bottom and top readings
//     u16 58, 60          bottom-stop and top-stop readings
//     half 18, 20 (Q8)    laser heights of the linear-region ends
//     f24 41, 44, 47, 50  position-to-current cubic
//     f24 26, 29, 32, 35  current-to-position cubic
//     f24 95, 98, 101, 104  counts-to-µm polynomial C0-C3
//     f24 80, 83, 86, 89  current-of-position cubic about the neutral position
//   image 174, 176        resonant frequency and its Q; 130, 132 the same at high temperature
//   chart block (image 926)
//     f32 4               image distance (mm), and in Q16
//     f32 8 (Q16)         focal length
//     i16 0, 2            infinity and macro chart distances (mm); infinity also the table's
//     half 12             calibration temperature, its copy, and truncated the table's chart raw
//     half 14             truncated, the table's second chart raw
//   image 126, 128        infinity-up and macro-down peaks; three controllers = 23
//   distortion sub-record (host): f32 11 (Q16) focal length; halves 222-228 the dynamic
//     distortion factors m and b, the PFL temperature and the PFL chart distance; u16 246, 248
//     the start and end step codes; at load also u32 238 (chart focus position) and f32 242 (the
//     fixed pin-hole focal length, the single-module PFL)
//   extrinsic sub-record (host): slope = f24 51 × 1000, or f24 48 × 1000 when that is 0;
//     the temperature copy = half 58
#include <cmath>
#include <cstring>

#include "base/arithmetic.h"
#include "q6isp/drivers/NVMParser/calibration_numbers.h"
#include "q6isp/drivers/NVMParser/ois_aps_calibration.h"
#include "q6isp/drivers/SENSOR/IMX405/CImageSensorIMX405.h"

namespace {

constexpr float kFocalLengthSlope = 0.8F;  ///< µm of focal length per °C, until the host's.
constexpr int32_t kApsController = 23;

uint16_t Le16(const uint8_t* b) { return static_cast<uint16_t>(b[0] | b[1] << 8); }
int16_t LeI16(const uint8_t* b) { return static_cast<int16_t>(Le16(b)); }
uint32_t Le32(const uint8_t* b) {
  return uint32_t(b[0] | b[1] << 8 | b[2] << 16) | uint32_t(b[3]) << 24;
}
float LeFloat(const uint8_t* b) {
  const uint32_t bits = Le32(b);
  float value;
  std::memcpy(&value, &bits, sizeof value);
  return value;
}
float Half(const uint8_t* b) { return q6isp::Float16At(b); }
float F24(const uint8_t* b) { return q6isp::Float24At(b); }
int32_t Q16(float value) { return base::SaturateCast<int32_t>(static_cast<double>(value) * 65536); }
int32_t Q8(float value) { return base::SaturateCast<int32_t>(static_cast<double>(value) * 256); }

/// Four 24-bit floats at `at`, three bytes apart.
void Cubic(const uint8_t* at, q6isp::Le<float>* c0, q6isp::Le<float>* c1, q6isp::Le<float>* c2,
           q6isp::Le<float>* c3) {
  *c0 = F24(at);
  *c1 = F24(at + 3);
  *c2 = F24(at + 6);
  *c3 = F24(at + 9);
}

}  // namespace

uint32_t CImageSensorIMX405::GetAPSCalData(q6isp::sApsCalData* record) {
  if (record == nullptr) return 1;
  q6isp::sApsCalData& r = *record;
  r.cameraModule = nvm[34];
  r.cameraVer = nvm[35];
  r.cameraBuild = nvm[37];
  ApsFromModuleBlocks(r);
  r.afResFrequency = Half(nvm + 174);
  r.afResFrequencyQ = Half(nvm + 176);
  r.EFL_Model_Temp_COE = kFocalLengthSlope;
  if (apsChartBlock != nullptr) {
    const uint8_t* chart = apsChartBlock;
    r.tableImageDistance = LeFloat(chart + 4);
    r.tableStoredImageDistance = Q16(LeFloat(chart + 4));
    r.tableFocalLength = Q16(LeFloat(chart + 8));
    r.tableChartDistance = static_cast<float>(LeI16(chart));
    r.defaultFocusDistance[0] = static_cast<float>(LeI16(chart));
    r.defaultFocusDistance[1] = static_cast<float>(LeI16(chart + 2));
    const float temperature = Half(chart + 12);
    r.tableFocalLengthTemp = temperature;
    r.EFL_Temp_Delta = temperature;
    r.tableChartRaw[0] = base::SaturateCast<int16_t>(temperature);
    r.tableChartRaw[1] = base::SaturateCast<int16_t>(Half(chart + 14));
  }
  r.infdPeak = focusPeaks[0];
  r.mcupPeak = focusPeaks[1];
  r.afResFrequencyHTemp = Half(nvm + 130);
  r.afResFrequencyQHTemp = Half(nvm + 132);
  r.controller = kApsController;
  r.controllerSecondary = kApsController;
  r.controllerModel = kApsController;
  if (distortionFocusSub != nullptr) ApsFromDistortionSub(distortionFocusSub, r, false);
  if (extrinsicSub != nullptr) {
    const float slope = F24(extrinsicSub + 51) * 1000.0F;
    r.EFL_Model_Temp_COE = slope != 0.0F ? slope : F24(extrinsicSub + 48) * 1000.0F;
    r.EFL_Temp_Delta = Half(extrinsicSub + 58);
  }
  return 0;
}

void CImageSensorIMX405::ApsFromModuleBlocks(q6isp::sApsCalData& r) const {
  if (apsBlock == nullptr) return;
  const uint8_t* b = apsBlock;
  r.vcmSensitivity = F24(b + 38);
  r.vcmHigherPrecision = F24(b + 53);
  r.Bottom_endStop_DAC = LeI16(b + 2);
  r.Top_endStop_DAC = LeI16(b + 8);
  r.linearBottomTemp = Half(b + 14);
  r.linearTopTemp = Half(b + 24);
  r.endstop_APS_Delta_temp = Half(b + 68);
  r.topStopTemp = Half(b + 78);
  r.linearBottomReading = LeI16(b + 4);
  r.linearTopReading = LeI16(b + 6);
  r.endstop_MI_Delta = LeI16(b + 58);
  r.topStopReading = LeI16(b + 60);
  r.linear_zLaser_BottomLin = Q8(Half(b + 18));
  r.linear_zLaser_TopLin = Q8(Half(b + 20));
  Cubic(b + 41, &r.aps_vcm_c0_mAum, &r.aps_vcm_c1_mAum, &r.aps_vcm_c2_mAum, &r.aps_vcm_c3_mAum);
  Cubic(b + 26, &r.aps_vcm_c0_ummA, &r.aps_vcm_c1_ummA, &r.aps_vcm_c2_ummA, &r.aps_vcm_c3_ummA);
  Cubic(b + 95, &r.APS_Delta_C0, &r.APS_Delta_C1, &r.APS_Delta_C2, &r.APS_Delta_C3);
  Cubic(b + 80, &r.aps_vcm_d0_Delta, &r.aps_vcm_d1_Delta, &r.aps_vcm_d2_Delta, &r.aps_vcm_d3_Delta);
}

void CImageSensorIMX405::ApsFromDistortionSub(const uint8_t* sub, q6isp::sApsCalData& r,
                                              bool focalWords) {
  if (focalWords) {
    r.chartFocusPosition = static_cast<int32_t>(Le32(sub + 238));
    r.singleModulePFL = LeFloat(sub + 242);
  }
  r.EFL = Q16(LeFloat(sub + 11));
  r.dynamicDistortionFactor_m = Half(sub + 222);
  r.dynamicDistortionFactor_b = Half(sub + 224);
  r.PFL_Temp_Delta = Half(sub + 226);
  r.PFL_chart_distance = Half(sub + 228);
  r.vcmStartStepDAC = Le16(sub + 246);
  r.vcmEndStepDAC = Le16(sub + 248);
}
