// The lens calibrations built into the boards that carry them, the default of an unmatched channel,
// and the tests that match an item to a camera module.
#include "q6isp/service/LensService/lens_calibration_tables.h"

namespace lens_calibration {
namespace {

// Arguments run lens, actuator, sensor, integrator, then c0 to c4. Lens and actuator are both
// uint32_t, so swapping them in a row compiles without complaint. Fields not named here are
// zero-initialised.
constexpr sLensCalibrationItem Item(uint32_t lens, uint32_t actuator, uint32_t sensor,
                                    uint8_t integrator, float c0, float c1, float c2, float c3,
                                    float c4) {
  return {.lensId = lens,
          .actuatorId = actuator,
          .value = {.sensorID = sensor,
                    .integratorInfo = integrator,
                    .lensCoefficientsValid = 1,
                    .lensCoefficients = {c0, c1, c2, c3, c4},
                    .gravityFactor = kGravityFactor}};
}

constexpr sLensCalibrationItem kTableA[] = {
    Item(0x20, 0x20, 0x229, 0x10, 48, 2956.4f, 0.1069f, 2919.8f, 0.9021f),
    Item(0x10, 0x20, 0x229, 0x10, 52, 2940.8f, 0.2074f, 2903.8f, 0.9461f),
    Item(0x10, 0x20, 0x229, 0x20, 48, 2938.9f, 0.101f, 2904.9f, 0.7923f),
    Item(0x10, 0x10, 0x229, 0x20, 48, 2950, 0.0596f, 2902.8f, 1.0433f),
    Item(0x10, 0x10, 0x229, 0x10, 52, 2947, 0.0689f, 2897, 1.0106f),
};
constexpr sLensCalibrationItem kTableB[] = {
    Item(0x10, 0x10, 0x237, 0x10, 48, 2746.7f, 0.8952f, 2749.6f, 0.9086f),
    Item(0x10, 0x20, 0x237, 0x10, 28, 2766.6f, 0.3263f, 2752.2f, 0.9899f),
    Item(0x10, 0x20, 0x237, 0x20, 24, 2760.6f, 0.5059f, 2753.1f, 0.9893f),
    Item(0x20, 0x20, 0x237, 0x10, 24, 2738.1f, 0.0086f, 2717.1f, 1.0286f),
    Item(0x10, 0x10, 0x237, 0x20, 32, 2765.1f, 0.0986f, 2738.4f, 1.0716f),
};
// The same ids can carry other values than in table B: lens 0x10, actuator 0x20, integrator 0x10
// has its knee at 28 there and at 48 here. The board must therefore be known before a row is
// chosen.
constexpr sLensCalibrationItem kTableC[] = {
    Item(0x10, 0x10, 0x237, 0x10, 48, 2746.7f, 0.8952f, 2749.6f, 0.9086f),
    Item(0x10, 0x20, 0x237, 0x10, 48, 2757.2f, 0.9139f, 2764.8f, 0.7499f),
    Item(0x10, 0x20, 0x237, 0x20, 48, 2748.3f, 1.019f, 2761.1f, 0.7745f),
    Item(0x30, 0x20, 0x237, 0x20, 48, 2722.4f, 0.564f, 2709.9f, 0.8161f),
    Item(0x30, 0x20, 0x237, 0x10, 48, 2726.3f, 0.5577f, 2715.2f, 0.7924f),
};

}  // namespace

// The tables have static storage, so the returned pointer stays valid.
sBoardTable BuiltInTableOf(uint32_t board) {
  switch (board) {
    case 37:
    case 56:
    case 57:
    case 59:
    case 60:
    case 61:
    case 62:
      return {kTableA, static_cast<uint32_t>(std::size(kTableA))};
    case 26:
      return {kTableB, static_cast<uint32_t>(std::size(kTableB))};
    case 42:
      return {kTableC, static_cast<uint32_t>(std::size(kTableC))};
    default:
      // The null pointer is what sends SetSensorModuleInfo to the queued items.
      return {nullptr, 0};
  }
}

namespace {

/// An item's id `wanted` accepts the module's `actual` when it is 0 or agrees in bits 4-7.
bool AgreesInBits4To7(uint32_t wanted, uint32_t actual) {
  // 0x12 and 0x1F agree, as their XOR 0x0D has no bit in 0xF0; 0x10 and 0x20 do not. Bits above 7
  // are ignored too, so 0x110 agrees with 0x10. A non-zero 0x03 is no wildcard: it needs a module
  // with bits 4-7 clear.
  return wanted == 0 || ((wanted ^ actual) & 0xF0u) == 0;
}
/// The host's items must be 0 or equal in full.
bool AgreesInFull(uint32_t wanted, uint32_t actual) { return wanted == 0 || wanted == actual; }

}  // namespace

int FirstModuleMatch(const sLensCalibrationItem* items, uint32_t count,
                     const sModuleIdentity& module) {
  for (uint32_t i = 0; i < count; ++i) {
    const sLensCalibrationItem& item = items[i];
    // The sensor id is compared in full, unlike the other three. An item with all four ids 0 fits
    // every module and hides the items after it.
    if ((item.value.sensorID == module.sensorId || item.value.sensorID == 0) &&
        AgreesInBits4To7(item.lensId, module.lensId) &&
        AgreesInBits4To7(item.value.integratorInfo, module.integratorId) &&
        AgreesInBits4To7(item.actuatorId, module.actuatorId)) {
      return static_cast<int>(i);
    }
  }
  return -1;
}

bool MatchesInFull(const sLensCalibrationItem& item, const sModuleIdentity& module) {
  // The item's integrator id is one byte, widened for the comparison: a module id above 0xFF can
  // match only an item that has 0 there.
  return AgreesInFull(item.value.sensorID, module.sensorId) &&
         AgreesInFull(item.lensId, module.lensId) &&
         AgreesInFull(item.value.integratorInfo, module.integratorId) &&
         AgreesInFull(item.actuatorId, module.actuatorId);
}

}  // namespace lens_calibration
