// The IMX303's focus-actuator (APS) record from the module memory's APS area (0x384-0x933).
//
// Each value lands in the `sApsCalData` field that the closed-loop focus driver reads for it. The
// area shares its span with the stabiliser, extrinsic and distortion areas; the APS values of
// its own lie in 0x44A-0x4BB, the anchors at 0x4CC-0x4DB, the stored words at 0x4E0-0x529 and the
// optics at 0x544-0x553. Multi-byte values are big-endian; "QS i.f >> s" and "AS i.f + o" are the
// descriptor conversions of the distortion tables, written as singles.
//
//   0x442 (APS byte 190)  VCM sensitivity, µm/mA: the signed byte / 100 + 2
//   0x44A-0x456  QS 8.8: initial model temperature, the two linear-region temperatures, the
//                bottom-stop and top-stop temperatures, the initial coil resistance and its
//                temperature
//   0x458-0x46C  counts to µm: C0 QS 12.4, C1 QS 6.10 >> 10, C2 QS 6.10 >> 20; temperature
//                gains A1 QS 6.10, A2 QS 4.12 >> 10; alpha QS 1.15; beta QS 4.12; beta2 the
//                32-bit word / 2^20; rho QS 4.20 (four bytes)
//   0x46E-0x472  the straight line: C0 QS 12.4, C1 QS 10.14 (four bytes)
//   0x474-0x484  stabiliser interaction of the module set: c0 QS 12.4, c1 QS 6.18 >> 10 and c2
//                QS 6.18 >> 20 (four bytes each), c3 QS 2.14 >> 8, b1 and b2 QS 2.14, c0_M QS 12.4
//   0x486-0x48C  QS 1.15: the coil's own coupling at positive and negative drive, the two cross
//                couplings
//   0x48E-0x49C  position to current c0-c3: QS 10.6, 4.12, 12.4 >> 20, 14.2 >> 30; current to
//                position c0-c3: QS 10.6, 4.12, 6.10 >> 10, 6.10 >> 20
//   0x49E-0x4A4  QS 10.6: bottom-stop, top-stop and neutral positions (µm); QS 8.8 the sag (µm)
//   0x4A6-0x4AA  VCM higher precision QS 4.12, nominal slope (mA/µm) QS 1.15, focal-length slope
//                (µm/°C) QS 4.12
//   0x4AC-0x4B8  resonance (Hz) QS 12.4 and its Q QS 4.12; slope clamps: low QS 1.7 (one byte),
//                high QS 4.12; the distortion factor's slope QS 6.18 >> 20 (four bytes) and
//                intercept QS 2.14
//   0x4CE, 0x4DA  QS 8.8: the sensor temperatures at the infinity and the macro chart, the
//                focal-length and the pin-hole focal-length calibration temperatures
//   0x4E0-0x529  stored readings and codes, one big-endian word each (table below); the words of
//                0x4F0 and 0x4F2 fall back to 0x4CC and 0x4CE when both bytes are zero
//   0x544        AS 1.30 + 4: the focal length, mm, kept as Q16 mm
//   0x54A, 0x54C  QS 16.0: the macro and infinity chart distances (mm), the near and far default
//                focus distances
//   0x550        AS 15.16: the chart distance of the pin-hole focal length, mm
// The project version and the layout byte become the record's camera version and build.
#include <cmath>
#include <cstddef>
#include <cstring>

#include "base/arithmetic.h"
#include "q6isp/drivers/NVMParser/ois_aps_calibration.h"
#include "q6isp/drivers/SENSOR/IMX303/CImageSensorIMX303.h"

namespace {

using Kind = sNvmDataMap::Kind;
using Aps = q6isp::sApsCalData;

constexpr uint32_t kVcmSensitivityByte = 0x384 + 190;
constexpr uint32_t kFocalLength = 0x544;

constexpr sNvmDataMap Qs(uint32_t source, uint32_t size, size_t destination, uint32_t i, uint32_t f,
                         uint32_t shift = 0) {
  return {source, size, static_cast<uint32_t>(destination), Kind::kQS, i, f, shift, 1.0F, 0.0F};
}
constexpr sNvmDataMap As(uint32_t source, size_t destination, uint32_t i, uint32_t f,
                         float offset) {
  return {source, 4, static_cast<uint32_t>(destination), Kind::kAS, i, f, 0, 1.0F, offset};
}

#define APS_AT(field) offsetof(Aps, field)
constexpr sNvmDataMap kApsValues[] = {
    Qs(0x44A, 2, APS_AT(ApsInitialTemp_Delta), 8, 8),
    Qs(0x44C, 2, APS_AT(linearBottomTemp), 8, 8),
    Qs(0x44E, 2, APS_AT(linearTopTemp), 8, 8),
    Qs(0x450, 2, APS_AT(endstop_APS_Delta_temp), 8, 8),
    Qs(0x452, 2, APS_AT(topStopTemp), 8, 8),
    Qs(0x454, 2, APS_AT(coilInitialRes_Delta), 8, 8),
    Qs(0x456, 2, APS_AT(coil_init_temp), 8, 8),
    Qs(0x458, 2, APS_AT(APS_Delta_C0), 12, 4),
    Qs(0x45A, 2, APS_AT(APS_Delta_C1), 6, 10, 10),
    Qs(0x45C, 2, APS_AT(APS_Delta_C2), 6, 10, 20),
    Qs(0x45E, 2, APS_AT(APS_Delta_A1), 6, 10),
    Qs(0x460, 2, APS_AT(APS_Delta_A2), 4, 12, 10),
    Qs(0x462, 2, APS_AT(alpha_Delta), 1, 15),
    Qs(0x464, 2, APS_AT(beta_Delta), 4, 12),
    Qs(0x466, 4, APS_AT(beta2_Delta), 32, 0, 20),
    Qs(0x46A, 4, APS_AT(rho_Delta), 4, 20),
    Qs(0x46E, 2, APS_AT(APS_Lin_C0), 12, 4),
    Qs(0x470, 4, APS_AT(APS_Lin_C1), 10, 14),
    Qs(0x474, 2, APS_AT(oisInterWide.ois_inter_c0), 12, 4),
    Qs(0x476, 4, APS_AT(oisInterWide.ois_inter_c1), 6, 18, 10),
    Qs(0x47A, 4, APS_AT(oisInterWide.ois_inter_c2), 6, 18, 20),
    Qs(0x47E, 2, APS_AT(oisInterWide.ois_inter_c3), 2, 14, 8),
    Qs(0x480, 2, APS_AT(oisInterWide.ois_inter_b1), 2, 14),
    Qs(0x482, 2, APS_AT(oisInterWide.ois_inter_b2), 2, 14),
    Qs(0x484, 2, APS_AT(oisInterWide.ois_inter_c0_M), 12, 4),
    Qs(0x486, 2, APS_AT(Bz_emCoupling_p_Delta), 1, 15),
    Qs(0x488, 2, APS_AT(Bz_emCoupling_n_Delta), 1, 15),
    Qs(0x48A, 2, APS_AT(Cross_AF_emCoupling_C0), 1, 15),
    Qs(0x48C, 2, APS_AT(Cross_AF_emCoupling_C1), 1, 15),
    Qs(0x48E, 2, APS_AT(aps_vcm_c0_mAum), 10, 6),
    Qs(0x490, 2, APS_AT(aps_vcm_c1_mAum), 4, 12),
    Qs(0x492, 2, APS_AT(aps_vcm_c2_mAum), 12, 4, 20),
    Qs(0x494, 2, APS_AT(aps_vcm_c3_mAum), 14, 2, 30),
    Qs(0x496, 2, APS_AT(aps_vcm_c0_ummA), 10, 6),
    Qs(0x498, 2, APS_AT(aps_vcm_c1_ummA), 4, 12),
    Qs(0x49A, 2, APS_AT(aps_vcm_c2_ummA), 6, 10, 10),
    Qs(0x49C, 2, APS_AT(aps_vcm_c3_ummA), 6, 10, 20),
    Qs(0x49E, 2, APS_AT(aps_bottomEndStop_zPos), 10, 6),
    Qs(0x4A0, 2, APS_AT(aps_topEndStop_zPos), 10, 6),
    Qs(0x4A2, 2, APS_AT(pAps_B_zPos), 10, 6),
    Qs(0x4A4, 2, APS_AT(vcmSag), 8, 8),
    Qs(0x4A6, 2, APS_AT(vcmHigherPrecision), 4, 12),
    Qs(0x4A8, 2, APS_AT(vcmSensitivityMaPerUm), 1, 15),
    Qs(0x4AA, 2, APS_AT(EFL_Model_Temp_COE), 4, 12),
    Qs(0x4AC, 2, APS_AT(afResFrequency), 12, 4),
    Qs(0x4AE, 2, APS_AT(afResFrequencyQ), 4, 12),
    Qs(0x4B0, 1, APS_AT(slopeClampLow), 1, 7),
    Qs(0x4B2, 2, APS_AT(slopeClampHigh), 4, 12),
    Qs(0x4B4, 4, APS_AT(dynamicDistortionFactor_m), 6, 18, 20),
    Qs(0x4B8, 2, APS_AT(dynamicDistortionFactor_b), 2, 14),
    Qs(0x4CE, 2, APS_AT(EFL_Temp_Delta), 8, 8),
    Qs(0x4DA, 2, APS_AT(PFL_Temp_Delta), 8, 8),
    Qs(0x54A, 2, APS_AT(defaultFocusDistance[1]), 16, 0),
    Qs(0x54C, 2, APS_AT(defaultFocusDistance[0]), 16, 0),
    As(0x550, APS_AT(PFL_chart_distance), 15, 16, 0.0F),
};

/// A stored word, copied as it is; a zero word takes the one at `fallback` when there is one.
struct StoredWord {
  uint16_t source;
  uint16_t fallback;
  uint32_t destination;
};
constexpr StoredWord kApsWords[] = {
    {0x4E0, 0, APS_AT(endstop_MI_Delta)},
    {0x4E2, 0, APS_AT(topStopReading)},
    {0x4E4, 0, APS_AT(linearBottomReading)},
    {0x4E6, 0, APS_AT(linearTopReading)},
    {0x4E8, 0, APS_AT(Bottom_endStop_DAC)},
    {0x4EA, 0, APS_AT(Top_endStop_DAC)},
    {0x4EC, 0, APS_AT(linear_Bottom_Delta_DAC)},
    {0x4EE, 0, APS_AT(linear_Top_Delta_DAC)},
    {0x4F0, 0x4CC, APS_AT(infinityReading)},
    {0x4F2, 0x4CE, APS_AT(coilReferenceTemp)},
    {0x4F4, 0, APS_AT(coilReferenceResistance)},
    {0x4F6, 0, APS_AT(bottomStopDrive0)},
    {0x4F8, 0, APS_AT(bottomStopDrive1)},
    {0x4FA, 0, APS_AT(bottomStopFullDriveReading)},
    {0x4FC, 0, APS_AT(aps_bottomFullLinearRegionADC)},
    {0x4FE, 0, APS_AT(aps_topFullLinearRegionADC)},
    {0x500, 0, APS_AT(aps_bottomFullLinearRegionDAC)},
    {0x502, 0, APS_AT(aps_topFullLinearRegionDAC)},
    {0x504, 0, APS_AT(infdPeak)},
    {0x506, 0, APS_AT(mcupPeak)},
    {0x508, 0, APS_AT(infUpPeak)},
    {0x50A, 0, APS_AT(vcmStartStepDAC)},
    {0x50C, 0, APS_AT(vcmEndStepDAC)},
    {0x50E, 0, APS_AT(useHybridZFeedback)},
    {0x510, 0, APS_AT(tableEndStopRaw[0])},
    {0x512, 0, APS_AT(tableEndStopRaw[1])},
    {0x514, 0, APS_AT(tableChartRaw[0])},
    {0x516, 0, APS_AT(tableChartRaw[1])},
    {0x518, 0, APS_AT(bottomEndStopZDAC)},
    {0x51A, 0, APS_AT(topEndStopZDAC)},
    {0x51C, 0, APS_AT(linearDownBottomDAC)},
    {0x51E, 0, APS_AT(linearDownTopDAC)},
    {0x520, 0, APS_AT(chartDac[0])},
    {0x522, 0, APS_AT(chartDac[1])},
    {0x524, 0, APS_AT(chartDac[2])},
    {0x526, 0, APS_AT(chartDac[3])},
    {0x528, 0, APS_AT(chartDac[4])},
};
#undef APS_AT

uint16_t BE16(const uint8_t* nvm, size_t at) {
  return static_cast<uint16_t>(nvm[at] << 8 | nvm[at + 1]);
}

}  // namespace

static_assert(sizeof(Aps) == CImageSensorIMX303::kApsBytes);

void CImageSensorIMX303::ApsCalDataLoadFromNVM() {
  std::memset(aps, 0, kApsBytes);
  auto& record = *reinterpret_cast<Aps*>(aps);
  record.cameraVer = nvm[2];
  record.cameraBuild = static_cast<uint8_t>(LayoutByte());
  ParseDataByMap(aps, kApsValues, static_cast<int>(std::size(kApsValues)));
  record.vcmSensitivity = static_cast<int8_t>(nvm[kVcmSensitivityByte]) / 100.0F + 2.0F;
  float focalLength = 0.0F;
  const sNvmDataMap focal = As(kFocalLength, 0, 1, 30, 4.0F);
  ParseDataByMap(&focalLength, &focal, 1);
  record.EFL = base::SaturateCast<int32_t>(std::trunc(static_cast<double>(focalLength) * 65536.0));
  for (const StoredWord& w : kApsWords) {
    uint16_t value = BE16(nvm, w.source);
    if (value == 0 && w.fallback != 0) value = BE16(nvm, w.fallback);
    base::Le<uint16_t> stored{};
    stored = value;
    std::memcpy(aps + w.destination, &stored, sizeof stored);
  }
}
