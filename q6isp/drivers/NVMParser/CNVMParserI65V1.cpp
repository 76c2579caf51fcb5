// The I65 module's whole-image layout: build information, the tele module's extrinsic
// translation, and the distortion record with its five charts (tag 0xC302), decoded from the
// layout's big-endian sign-and-magnitude fixed point.
#include "q6isp/drivers/NVMParser/CNVMParserI65V1.h"

#include <cmath>
#include <limits>

namespace {

using q6isp::sDistortionCalLayoutA;
using q6isp::sDistortionChartC3;

constexpr double kNaN = std::numeric_limits<double>::quiet_NaN();
constexpr double kRadiusBase = 2.8;

/// The lens-model groups of seven, then of eight, in the distortion area.
constexpr size_t kSevenGroups[] = {22, 54, 86, 118};
constexpr size_t kEightGroups[] = {350, 386, 422, 458};
/// Formats of a group's orders 2 to 16.
struct FixedFormat {
  unsigned integerBits, fractionBits;
};
constexpr FixedFormat kGroupFormats[] = {{8, 23}, {7, 24}, {6, 25}, {5, 26},
                                         {2, 29}, {1, 46}, {1, 46}, {7, 24}};

uint64_t BigEndian(const uint8_t* bytes, unsigned count) {
  uint64_t value = 0;
  for (unsigned i = 0; i < count; ++i) value = value << 8 | bytes[i];
  return value;
}

/// A field of format `integerBits`/`fractionBits`: sign x integer + (stored fraction - 1) x
/// 2^-fractionBits, the sign bit set for +1. Fields up to 32 bits in single precision.
double Fixed(const uint8_t* at, unsigned integerBits, unsigned fractionBits) {
  const unsigned bits = 1 + integerBits + fractionBits;
  const uint64_t raw = BigEndian(at, bits / 8);
  const bool positive = (raw >> (bits - 1) & 1) != 0;
  const uint64_t whole = raw >> fractionBits & ((uint64_t{1} << integerBits) - 1);
  const uint64_t fraction = raw & ((uint64_t{1} << fractionBits) - 1);
  const int scale = -static_cast<int>(fractionBits);
  if (bits > 32) {
    const double n = static_cast<double>(whole);
    return (positive ? n : -n) + (static_cast<double>(fraction) - 1) * std::ldexp(1.0, scale);
  }
  const float n = static_cast<float>(whole);
  return (positive ? n : -n) + (static_cast<float>(fraction) - 1) * std::ldexp(1.0f, scale);
}

}  // namespace

CNVMParserI65V1::CNVMParserI65V1(const char* name, CObject* parent, void* image)
    : CNVMParserV1(name, parent, image),
      pDistortionI65(static_cast<uint8_t*>(image) + kDistortionOffset),
      pBuildInfoI65(static_cast<uint8_t*>(image)) {
  if (pBuildInfoI65[0] == kTeleModule) {
    pTeleExtrinsic = pBuildInfoI65 + kExtrinsicOffset;
  } else if (pBuildInfoI65[0] == kWideModule) {
    pWideMarker = pBuildInfoI65 + kWideMarkerOffset;
  }
  CNVMParserI65V1::ParseExtBaseCalData();
  CNVMParserI65V1::ParseDistCalData();
}

double CNVMParserI65V1::FixedAt(size_t offset, unsigned integerBits, unsigned fractionBits) const {
  return Fixed(pDistortionI65 + offset, integerBits, fractionBits);
}

void CNVMParserI65V1::GroupAt(size_t offset, base::Le<double>* out, int count) const {
  size_t at = offset;
  for (int k = 0; k < count; ++k) {
    const FixedFormat format = kGroupFormats[k];
    out[k] = FixedAt(at, format.integerBits, format.fractionBits);
    at += (1 + format.integerBits + format.fractionBits) / 8;
  }
}

void CNVMParserI65V1::ParseExtBaseCalData() {
  extBaseCalData.version = q6isp::kExtBaseWhole1;
  if (pTeleExtrinsic != nullptr) extBaseCalData.layout.p.transX = Fixed(pTeleExtrinsic, 7, 24);
}

void CNVMParserI65V1::ParseDistCalData() {
  sDistortionCalLayoutA& a = distCalData.layout.a;
  a.error_reprojection_mean = FixedAt(0, 7, 24);
  a.error_reprojection_max = FixedAt(4, 7, 24);
  a.efl = FixedAt(8, 1, 30) + PflOffset();
  a.radius = FixedAt(12, 1, 14) + kRadiusBase;
  a.oc_x = FixedAt(14, 1, 14);
  a.oc_y = FixedAt(16, 1, 14);
  a.dis_oc_x = FixedAt(18, 1, 14);
  a.dis_oc_y = FixedAt(20, 1, 14);
  for (size_t g = 0; g < 4; ++g) GroupAt(kSevenGroups[g], &a.sensorTerms[7 * g], 7);
  GroupAt(kEightGroups[0], &a.base_approx_inverse_coef_order_2, 8);
  GroupAt(kEightGroups[1], &a.dynamic_approx_inverse_coef_order_2, 8);
  GroupAt(kEightGroups[2], &a.base_approx_coef_order_2, 8);
  GroupAt(kEightGroups[3], &a.dynamic_approx_coef_order_2, 8);
  const auto signed16 = [this](size_t offset) {
    return static_cast<int16_t>(BigEndian(pDistortionI65 + offset, 2));
  };
  a.aps_model_linear_m = signed16(494) / 0x1p22;
  a.aps_model_linear_b = signed16(496) / 0x1p12;
  distCalData.version = q6isp::kDistortionOlderFamily;
  for (int c = 0; c < 5; ++c) ParseDistChartData(&a.chart[c], c);
  distCalData.calTemperature = a.chart[2].focus3_sensor_temp.get();
}

void CNVMParserI65V1::ParseDistChartData(sDistortionChartC3* chart, int index) {
  const auto i = static_cast<size_t>(index);
  chart->mag_oc_x = FixedAt(150 + 4 * i, 1, 14);
  chart->mag_oc_y = FixedAt(152 + 4 * i, 1, 14);
  base::Le<double>* dac = &chart->focus1DAC;
  for (int k = 0; k < 5; ++k) dac[k] = kNaN;
  chart->zEstimate[2] = FixedAt(320 + 4 * i, 15, 16);
  chart->focus3_sensor_temp =
      static_cast<int16_t>(BigEndian(pDistortionI65 + 340 + 2 * i, 2)) / 256.0;
  base::Le<double>* pfl = &chart->focus1_pfl;
  for (size_t k = 0; k < 5; ++k) pfl[k] = FixedAt(170 + 20 * i + 4 * k, 1, 30) + PflOffset();
  if (pWideMarker != nullptr) {
    chart->tilvar_h1 = kNaN;
    chart->tilvar_h2 = kNaN;
    chart->tilvar_b1 = kNaN;
    chart->tilvar_b2 = kNaN;
  }
}

uint32_t CNVMParserI65V1::GetRevision() { return BuildByte(0); }
uint32_t CNVMParserI65V1::GetBuildInfoCameraProject() { return BuildByte(1); }
uint32_t CNVMParserI65V1::GetBuildInfoProjectVersion() { return BuildByte(2); }
uint32_t CNVMParserI65V1::GetBuildInfoIntegratorPlantCode() { return BuildByte(3) >> 3; }
uint32_t CNVMParserI65V1::GetBuildInfoCameraBuild() { return BuildByte(4); }
uint32_t CNVMParserI65V1::GetBuildInfoConfigNumber() { return BuildByte(5); }
uint32_t CNVMParserI65V1::GetBuildInfoIRCF() { return BuildByte(6); }
uint32_t CNVMParserI65V1::GetBuildInfoSubstrate() { return BuildByte(6); }
uint32_t CNVMParserI65V1::GetBuildInfoSensor() { return BuildByte(8); }
uint32_t CNVMParserI65V1::GetBuildInfoActuator() { return BuildByte(9) >> 5; }
uint32_t CNVMParserI65V1::GetBuildInfoLens() { return BuildByte(10) >> 5; }
uint32_t CNVMParserI65V1::GetBuildInfoDriver() { return BuildByte(11); }
uint32_t CNVMParserI65V1::GetBuildInfoTilvarSensor() { return BuildByte(12); }
uint32_t CNVMParserI65V1::GetBuildInfoAPS() { return BuildByte(13); }
uint32_t CNVMParserI65V1::GetBuildInfoFlex() { return BuildByte(14); }
uint32_t CNVMParserI65V1::GetBuildInfoStiffener() { return BuildByte(15); }
uint32_t CNVMParserI65V1::GetBuildInfoPPPYWW() {
  return static_cast<uint32_t>(BigEndian(pBuildInfoI65 + 19, 4));
}
uint32_t CNVMParserI65V1::GetBuildInfoDSSSS() {
  return static_cast<uint32_t>(BigEndian(pBuildInfoI65 + 23, 3));
}
uint32_t CNVMParserI65V1::GetBuildInfoEEEERX() {
  return static_cast<uint32_t>(BigEndian(pBuildInfoI65 + 26, 4));
}

// The layout has no colour, focus, shading or stabiliser data.
uint32_t CNVMParserI65V1::GetABSColorCal(uint16_t*, uint16_t*, uint16_t*, uint16_t*) { return 0; }
uint32_t CNVMParserI65V1::GetAFLimits(uint16_t*, uint16_t*) { return 0; }
uint32_t CNVMParserI65V1::GetAFPeakLimits(uint16_t*, uint16_t*) { return 0; }
uint32_t CNVMParserI65V1::GetLSC(uint8_t*) { return 0; }
uint32_t CNVMParserI65V1::GetOISCalData(q6isp::sOisCalData*) { return 0; }
uint32_t CNVMParserI65V1::GetAPSCalData(q6isp::sApsCalData*) { return 0; }
