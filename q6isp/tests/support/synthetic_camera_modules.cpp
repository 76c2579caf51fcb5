// SYNTHETIC: the records of board 174's two camera modules (see the header).
#include "q6isp/tests/support/synthetic_camera_modules.h"

#include <bit>

#include "q6isp/drivers/NVMParser/distortion_calibration.h"

namespace synthetic_modules {
namespace {

// Builds the fixed records of the two modules and hands them out by reference or as raw bytes. The
// constexpr Make functions fill one table per record type at compile time, while the distortion
// data is built on first use inside DistortionDataOf. Every accessor picks its entry through
// Index, and everything returned points to static storage, so callers may keep it for the whole
// run but must not write to it.
constexpr q6isp::sCICHwInfo MakeHwInfo(uint32_t sensorId, uint32_t focusFlags, uint8_t stabiliser,
                                       const std::array<uint16_t, 6>& ratios,
                                       const std::array<uint16_t, 4>& absolute) {
  q6isp::sCICHwInfo info{};
  info.sensorPresent = 1;
  info.sensorId = sensorId;
  info.focusFlags = focusFlags;
  info.focusStatus = 1;
  info.stabiliserPresent = stabiliser;
  info.sensorNVMSize = 8192;
  info.configurationCount = 1;
  // The colour calibration: its valid byte and word, the ratios, and the absolute values with
  // their valid byte.
  info.moduleByte[0] = 1;
  info.moduleA = 1;
  for (size_t n = 0; n < ratios.size(); ++n) info.moduleValue[n] = ratios[n];
  for (size_t n = 0; n < absolute.size(); ++n) info.moduleC[n] = absolute[n];
  info.moduleByte[1] = 1;
  return info;
}

constexpr q6isp::sCICSensorInfo MakeSensorInfo(uint32_t sensorId) {
  q6isp::sCICSensorInfo info{};
  info.present = 1;
  info.sensorId = sensorId;
  info.flagA = 1;  // Focus.
  info.sensorType = kSensorType;
  return info;
}

constexpr q6isp::sCICCmdDistortionInfo MakeDistortion(int32_t efl) {
  q6isp::sCICCmdDistortionInfo info{};
  info.efl = efl;
  info.radius = 2'500'000;
  // The literal is below 2,147,483,647, so it fits a 32-bit int, and the division gives exactly
  // 2,000,000.
  info.oc_X = 2'000'000'000 / 1000;
  info.oc_Y = 1'500'000'000 / 1000;
  info.temperature = 35;
  info.base_order_2 = -12'000;
  info.base_order_4 = 3'400;
  return info;
}

constexpr q6isp::sCICPowerSupplyInfo MakePowerSupply(float temperature) {
  q6isp::sCICPowerSupplyInfo info{};
  for (size_t n = 0; n < 4; ++n) {
    // Each entry differs, so a mixed-up index shows: the wide module's run 30.5, 31.5, 32.5, 33.5,
    // while the voltages fall from 1.8 in steps of 0.1.
    info.temperature[n] = temperature + static_cast<float>(n);
    info.voltage[n] = 1.8f - 0.1f * static_cast<float>(n);
  }
  info.status = 1;
  return info;
}

/// The projector's seven temperatures, as floats in the record's words.
constexpr q6isp::sCICProjectorTemp MakeProjectorTemperature(float base) {
  q6isp::sCICProjectorTemp record{};
  for (size_t n = 0; n < 7; ++n) {
    // The float's bit pattern is stored, not its value converted to an integer, which would turn
    // 40.5 into 40. The wide module's entries run from 40.0 to 43.0.
    record.word[n] = std::bit_cast<uint32_t>(base + 0.5f * static_cast<float>(n));
  }
  return record;
}

// The order here and in the tables below must follow kWide = 0 and kTele = 1, since Index uses the
// module number directly. Only the wide module gets a stabiliser and the APS flag, so the two take
// different paths wherever those are checked.
constexpr std::array<q6isp::sCICHwInfo, kModules> kHwInfo{
    MakeHwInfo(kWideSensorId, kFocusPresent | kApsFlagA, 1, kWideColorRatios, kWideAbsoluteColor),
    MakeHwInfo(kTeleSensorId, kFocusPresent, 0, kTeleColorRatios, kTeleAbsoluteColor)};
constexpr std::array<q6isp::sCICSensorInfo, kModules> kSensorInfo{MakeSensorInfo(kWideSensorId),
                                                                  MakeSensorInfo(kTeleSensorId)};
constexpr std::array<q6isp::sCICCmdDistortionInfo, kModules> kDistortion{MakeDistortion(4'200'000),
                                                                         MakeDistortion(9'000'000)};
constexpr std::array<q6isp::sCICPowerSupplyInfo, kModules> kPowerSupply{MakePowerSupply(30.5f),
                                                                        MakePowerSupply(32.25f)};
constexpr std::array<q6isp::sCICProjectorTemp, kModules> kProjectorTemperature{
    MakeProjectorTemperature(40.0f), MakeProjectorTemperature(41.0f)};

// Keeps every table access in bounds: 0 and 1 pass through, and 2 or more gives the wide module. A
// caller that must tell an absent module from the wide one has to check the number itself.
size_t Index(size_t module) { return module < kModules ? module : kWide; }

/// Synthetic distortion data: simple binary fractions, so that the printed values are exact.
struct DistortionData {
  q6isp::sDistortionCalData calibration{};
  q6isp::sExtBaseCalData extrinsic{};
  // Has no initialiser here, unlike the two records above, so each Make function sets it.
  base::Le<uint32_t> parametersVersion;
};

DistortionData MakeWideDistortion() {
  DistortionData d;
  // The version and the layout member filled below belong together: kDistortionBlocks with layout
  // b here, kDistortionOlderFamily with layout a for the tele module. Change one only with the
  // other.
  d.calibration.version = q6isp::kDistortionBlocks;
  d.calibration.calTemperature = 25.5;
  q6isp::sDistortionCalLayoutB& b = d.calibration.layout.b;
  b.efl = 4.25;
  b.radius = 3.5;
  b.oc_x = 2000.5;
  b.oc_y = 1500.25;
  b.dis_oc_x = 2001.0;
  b.dis_oc_y = 1499.0;
  for (uint8_t k = 0; k < 8; ++k) {
    b.baseCoef[k] = k + 0.5;
    // At k = 0 this is -1.0 * 0, a negative zero, which printf-style output shows with a minus
    // sign.
    b.baseInverseCoef[k] = -1.0 * k;
    b.dynCoef[k] = 0.25 * k;
    b.dynInverseCoef[k] = 0.125 * k;
    // Base orders are even, 0 to 14, and dynamic ones odd, 1 to 15, so no value occurs in both
    // lists and a swap would be visible.
    b.basePolynomialOrder[k] = static_cast<uint8_t>(2 * k);
    b.dynPolynomialOrder[k] = static_cast<uint8_t>(2 * k + 1);
  }
  b.aps_model_linear_m = 1.25;
  b.aps_model_linear_b = -3.5;
  b.apsOpticalOffset = 0.75;
  b.focusPFLChartMin = 100.0;
  b.focusPFLChartMax = 900.0;
  b.pixelSize = 1.375;
  d.extrinsic.version = q6isp::kExtBasePairs;
  q6isp::sExtBaseCalLayoutM& m = d.extrinsic.layout.m;
  m.transX[0] = 1.5;
  m.transY[0] = -2.25;
  m.transZ[0] = 0.5;
  m.rotX[0] = 0.125;
  m.rotY[0] = -0.5;
  m.rotZ[0] = 2.0;
  m.transX[1] = 7.0;  // The super-wide pair is absent: never printed.
  m.pairValid[0] = 1;
  m.pairValid[1] = 0;
  d.parametersVersion = 0x0201;
  return d;
}

DistortionData MakeTeleDistortion() {
  DistortionData d;
  d.calibration.version = q6isp::kDistortionOlderFamily;
  d.calibration.calTemperature = 31.0;
  q6isp::sDistortionCalLayoutA& a = d.calibration.layout.a;
  a.error_reprojection_mean = 0.25;
  a.error_reprojection_max = 1.5;
  a.efl = 9.0;
  a.radius = 3.25;
  a.base_approx_coef_order_4 = -0.0625;
  a.dynamic_approx_inverse_coef_order_14 = 0.5;
  a.aps_model_linear_m = 2.5;
  a.aps_model_linear_b = -1.0;
  a.apsOpticalOffset = 0.125;
  a.pixSize_um = 1.0;
  d.extrinsic.version = q6isp::kExtBaseWhole3;
  q6isp::sExtBaseCalLayoutP& p = d.extrinsic.layout.p;
  // This layout holds a single transform in plain fields, where the wide module's has arrays
  // indexed by pair with a valid flag for each.
  p.transX = 10.5;
  p.transY = -0.75;
  p.transZ = 0.0;
  p.rotX = 0.5;
  p.rotY = 0.25;
  p.rotZ = -1.5;
  d.parametersVersion = 0x0101;
  return d;
}

const DistortionData& DistortionDataOf(size_t module) {
  // Built on the first call and kept until the program ends, which lets the byte spans below stay
  // valid after their functions return. The entries follow kWide, kTele.
  static const std::array<DistortionData, kModules> kData{MakeWideDistortion(),
                                                          MakeTeleDistortion()};
  return kData[Index(module)];
}

}  // namespace

const q6isp::sCICHwInfo& HwInfo(size_t module) { return kHwInfo[Index(module)]; }
const q6isp::sCICSensorInfo& SensorInfo(size_t module) { return kSensorInfo[Index(module)]; }
const q6isp::sCICCmdDistortionInfo& Distortion(size_t module) { return kDistortion[Index(module)]; }
const q6isp::sCICPowerSupplyInfo& PowerSupply(size_t module) { return kPowerSupply[Index(module)]; }
const q6isp::sCICProjectorTemp& ProjectorTemperature(size_t module) {
  return kProjectorTemperature[Index(module)];
}

std::span<const std::byte> DistortionCalibration(size_t module) {
  // A span of one record viewed as bytes, so its length is the size of the whole structure,
  // including any part of the layout that this module's version does not use.
  return std::as_bytes(std::span(&DistortionDataOf(module).calibration, 1));
}
std::span<const std::byte> DistortionParameters(size_t module) {
  return std::as_bytes(std::span(&DistortionDataOf(module).parametersVersion, 1));
}
std::span<const std::byte> DistortionExtrinsic(size_t module) {
  return std::as_bytes(std::span(&DistortionDataOf(module).extrinsic, 1));
}

}  // namespace synthetic_modules
