// SYNTHETIC: the records of board 174's two camera modules (see the header).
#include "q6isp/tests/support/synthetic_camera_modules.h"

#include <bit>

namespace synthetic_modules {
namespace {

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
    record.word[n] = std::bit_cast<uint32_t>(base + 0.5f * static_cast<float>(n));
  }
  return record;
}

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

size_t Index(size_t module) { return module < kModules ? module : kWide; }

}  // namespace

const q6isp::sCICHwInfo& HwInfo(size_t module) { return kHwInfo[Index(module)]; }
const q6isp::sCICSensorInfo& SensorInfo(size_t module) { return kSensorInfo[Index(module)]; }
const q6isp::sCICCmdDistortionInfo& Distortion(size_t module) { return kDistortion[Index(module)]; }
const q6isp::sCICPowerSupplyInfo& PowerSupply(size_t module) { return kPowerSupply[Index(module)]; }
const q6isp::sCICProjectorTemp& ProjectorTemperature(size_t module) {
  return kProjectorTemperature[Index(module)];
}

}  // namespace synthetic_modules
