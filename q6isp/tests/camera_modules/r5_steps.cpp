// Steps over what a channel's sensor driver reports to the capture line, whichever driver the
// channel's probe walk found: the sensor information record field by field, the number of test
// patterns (without which the capture line sends the sensor none), and the host's read-out window.
#include <cstdint>

#include "q6isp/bases/CImageSensor.h"
#include "q6isp/drivers/SENSOR/sensor_records.h"
#include "q6isp/tests/camera_modules/module_channels.h"
#include "q6isp/tests/drivers/DrvHarness.h"

namespace {

/// a: channel, b: field (0 I2C address, 1 bus speed, 2 and 3 the driver words, 4 the longest
/// frame in µs, 5 the driver pair first << 16 | second). ~0 without a driver or on a refusal.
uint64_t Info(uint64_t a, uint64_t b, uint64_t) {
  CImageSensor* sensor = modules_test::SensorOf(static_cast<unsigned>(a));
  sCImageSensorInfo info{};
  if (sensor == nullptr || sensor->InfoGet(&info) != 0) return ~uint64_t{0};
  const uint64_t fields[] = {
      info.i2cAddress,       info.i2cSpeed,
      info.driverWords[0],   info.driverWords[1],
      info.maxFrameDuration, uint64_t{info.driverPair[0]} << 16 | info.driverPair[1]};
  return b < sizeof fields / sizeof fields[0] ? fields[b] : ~uint64_t{0};
}

/// a: channel. The driver's test-pattern count, or ~0 without a driver.
uint64_t TestPatterns(uint64_t a, uint64_t, uint64_t) {
  CImageSensor* sensor = modules_test::SensorOf(static_cast<unsigned>(a));
  return sensor != nullptr ? sensor->NumTestPatternsGet() : ~uint64_t{0};
}

/// a: channel, b: first line << 16 | last line, c: 1 for the exact line count. The host's partial
/// read-out window, as the capture line sets it.
uint64_t ReadOut(uint64_t a, uint64_t b, uint64_t c) {
  CImageSensor* sensor = modules_test::SensorOf(static_cast<unsigned>(a));
  if (sensor == nullptr) return ~uint64_t{0};
  sensor->ReadOutSizeSet(true, 0, 0, static_cast<unsigned short>(b >> 16),
                         static_cast<unsigned short>(b), c != 0);
  return 0;
}

constexpr DrvStep kSteps[] = {
    {"R5info", Info},
    {"R5npat", TestPatterns},
    {"R5rdout", ReadOut},
};

}  // namespace

DRV_STEPS(r5, kSteps);
