// The actuators' supply voltage: the two rear modules' focus and stabiliser coils share one
// auxiliary output of the board's power supply. Every fifth tick the task evaluates the model
// (dynamic_voltage_model.h) and sends the result only when it changes: on Q6 as a code of 6.25 mV
// steps above 1.8 V, on Q8 in millivolts.
#include <algorithm>

#include "base/arithmetic.h"
#include "q6isp/drivers/POWER/CPowerSupply.h"
#include "q6isp/filters/LensController/CLensControllerQ6.h"
#include "q6isp/filters/LensController/dynamic_voltage_model.h"
#include "vrn/core/CLogger.h"
#include "vrn/os/environment.h"

namespace {
constexpr double kQ6Floor = 1.8;
constexpr double kQ6Step = 0.00625;
constexpr uint32_t kQ6MaxCode = 255;

uint32_t PlatformId() {
  return CEnvironment::instance != nullptr ? CEnvironment::instance->PlatformId() : 0;
}
}  // namespace

CLensController* CLensControllerQ6::CommonInit() {
  const uint32_t platform = PlatformId();
  if (!DynamicVoltageLoad(dv, false, platform)) {
    CLogger::Print("%s: platform ID 0x%zx is not support\n", "CommonInit",
                   static_cast<size_t>(platform));
    return nullptr;
  }
  return this;
}

CLensController* CLensControllerQ8::CommonInit() {
  const uint32_t platform = PlatformId();
  if (!DynamicVoltageLoad(dv, true, platform)) {
    CLogger::Print("%s: platform ID 0x%zx is not support\n", "CommonInit",
                   static_cast<size_t>(platform));
    return nullptr;
  }
  return this;
}

void CLensControllerQ6::DynamicVoltage(sDynamicVoltageCurrent a, sDynamicVoltageCurrent b,
                                       float temperature, float margin, unsigned long) {
  const float v = DynamicVoltageVolts(dv, a, b, temperature, margin);
  const double steps = std::max((static_cast<double>(v) - kQ6Floor) / kQ6Step, 0.0);
  const uint32_t code = std::min(base::SaturateCast<uint32_t>(steps), kQ6MaxCode);
  if (CPowerSupply::instance != nullptr && dv.dvEnabled != 0 && code != dv.dvLastCode) {
    (void)CPowerSupply::instance->MiscOutputSet(kPowerOutputLensCode, 0.0F, static_cast<int>(code),
                                                ~0UL);
  }
  dv.dvLastCode = code;
}

void CLensControllerQ8::DynamicVoltage(sDynamicVoltageCurrent a, sDynamicVoltageCurrent b,
                                       float temperature, float margin, unsigned long) {
  if (CPowerSupply::instance == nullptr) return;
  const float millivolts = DynamicVoltageVolts(dv, a, b, temperature, margin) * 1000.0F;
  const uint32_t code = base::SaturateCast<uint32_t>(millivolts);
  if (dv.dvEnabled != 0 && code != dv.dvLastCode) {
    (void)CPowerSupply::instance->MiscOutputSet(kPowerOutputLensMillivolts, millivolts, -1, ~0UL);
  }
  dv.dvLastCode = code;
}
