// The link package's steps: an I2C write through the hub of any length the caller may ask.
#include <cstdint>

#include "q6isp/service/MotionCaptureAOP/CMotionCaptureAOP.h"
#include "q6isp/tests/drivers/DrvHarness.h"

namespace {

/// a: bus << 8 | device, b: register, c: count. The bytes are first + 0, first + 1, ... from
/// bits 8-15 of c. The result.
uint64_t LongI2cWriteStep(uint64_t a, uint64_t reg, uint64_t c) {
  uint8_t data[255];
  const auto first = static_cast<uint8_t>(c >> 8);
  for (unsigned i = 0; i < sizeof data; ++i) data[i] = static_cast<uint8_t>(first + i);
  return static_cast<uint32_t>(CMotionCaptureAOP::instance->SendI2CWriteMsgToAOP(
      0, static_cast<uint8_t>(a >> 8), static_cast<uint8_t>(a), static_cast<uint16_t>(reg),
      static_cast<uint8_t>(c), data));
}

constexpr DrvStep kRows[] = {
    {"lki2cw", &LongI2cWriteStep},
};

}  // namespace

DRV_STEPS(lk, kRows);
