// Steps of the second reading of the IMX503 driver: its module record as its own probe and module
// reading leave it. One driver at a time, deleted by the step that made it.
#include <cstdint>

#include "q6isp/drivers/SENSOR/IMX503/CImageSensorIMX503.h"
#include "q6isp/tests/camera_modules/module_channels.h"
#include "q6isp/tests/drivers/DrvHarness.h"
#include "vrn/core/CObject.h"

namespace {

/// a: channel. Probes and reads the module: the record's build word | its module-version word
/// << 32, or all ones without a driver.
uint64_t ModuleWords(uint64_t a, uint64_t, uint64_t) {
  const auto channel = static_cast<unsigned>(a);
  CImageSensor* found = CImageSensorIMX503::IsAttached(modules_test::SensorBus(channel), "IMX503",
                                                       CRoot::Instance(), nullptr, 0, channel);
  if (found == nullptr) return ~uint64_t{0};
  (void)found->ModuleInfoGet();
  const sCImageSensorModuleInfo& record = found->ModuleRecordGet();
  const uint64_t words = record.config6 | uint64_t{record.word88} << 32;
  delete found;
  return words;
}

constexpr DrvStep kSteps[] = {
    {"R6words", ModuleWords},
};

}  // namespace

DRV_STEPS(r6, kSteps);
