// Steps over the AD5840 and AD5841 drivers: their probes as the stabiliser probe table tries them
// (the AD5841 first), the focus moves, and the stabiliser's moves and position reads, with a
// calibration sent field by field. One driver at a time.
#include <bit>
#include <cstdint>

#include "q6isp/common/misc/CSystemConfigurator.h"
#include "q6isp/drivers/FOCUS/ad5840/CAutoFocusAD5840.h"
#include "q6isp/drivers/I2C/CSMBusController.h"
#include "q6isp/tests/drivers/DrvHarness.h"
#include "rtxc/rtxc.h"
#include "vrn/os/pools.h"

namespace {

using q6isp::focus::AD5840Calibration;

CAutoFocusAD5840Family* driver = nullptr;
intptr_t positionRead = 0;
AD5840Calibration pending{};

uint64_t Pair(int32_t high, int32_t low) {
  return uint64_t{static_cast<uint32_t>(high)} << 32 | static_cast<uint32_t>(low);
}

/// a: bus, b: 0 both probes in table order, 1 the AD5841's, 2 the AD5840's. IDGet, or 0.
uint64_t ProbeStep(uint64_t bus, uint64_t which, uint64_t) {
  delete driver;
  driver = nullptr;
  CSMBusController* controller =
      CSystemConfigurator::instance->SMBInstanceGet(static_cast<uint32_t>(bus));
  CAutoFocusDevice* found = nullptr;
  if (which != 2) found = CAutoFocusAD5841::IsAttached(controller, "OisDrv", nullptr, nullptr, 0);
  if (found == nullptr && which != 1) {
    found = CAutoFocusAD5840::IsAttached(controller, "OisDrv", nullptr, nullptr, 0);
  }
  if (found == nullptr) return 0;
  driver = static_cast<CAutoFocusAD5840Family*>(found);
  if (positionRead == 0) positionRead = CSemaphorePool::instance->Acquire();
  driver->ApsContextSet(reinterpret_cast<void*>(positionRead));
  return driver->IDGet();
}

/// a: enter. Standby's result.
uint64_t StandbyStep(uint64_t enter, uint64_t, uint64_t) { return driver->Standby(enter != 0); }

/// StandbyToInfinity's result and its delay.
uint64_t WakeStep(uint64_t, uint64_t, uint64_t) {
  unsigned delay = 0;
  const int result = driver->StandbyToInfinity(&delay);
  return Pair(result, static_cast<int32_t>(delay));
}

/// InfinityToStandby's result and its delay.
uint64_t ParkStep(uint64_t, uint64_t, uint64_t) {
  unsigned delay = 0;
  const int result = driver->InfinityToStandby(&delay);
  return Pair(result, static_cast<int32_t>(delay));
}

/// a: logical position. MoveToPosition's result.
uint64_t MoveStep(uint64_t position, uint64_t, uint64_t) {
  return static_cast<uint32_t>(driver->MoveToPosition(static_cast<unsigned short>(position)));
}

/// a: gravity in 1/256 g (signed), b: move. UpdateZGravity's result.
uint64_t GravityStep(uint64_t gz, uint64_t move, uint64_t) {
  const float g = static_cast<float>(static_cast<int64_t>(gz)) / 256;
  return static_cast<uint32_t>(driver->UpdateZGravity(g, move != 0));
}

/// a: minimum, b: maximum. The focus limits.
uint64_t LimitsStep(uint64_t minimum, uint64_t maximum, uint64_t) {
  driver->FocusLimitsSet(static_cast<unsigned short>(minimum),
                         static_cast<unsigned short>(maximum));
  return 0;
}

/// a: x, b: y (signed Q8 µm). The position the drive implies, x and y.
uint64_t OisMoveStep(uint64_t x, uint64_t y, uint64_t) {
  int driveX = 0, driveY = 0;
  (void)driver->OisMoveToPosition(static_cast<int>(x), static_cast<int>(y), &driveX, &driveY);
  return Pair(driveX, driveY);
}

/// Starts a measurement, waits for it and decodes it: the position, x and y.
uint64_t OisReadStep(uint64_t, uint64_t, uint64_t) {
  driver->OisTriggerPositionRead();
  (void)KS_wait(positionRead);
  int x = 0, y = 0;
  (void)driver->OisGetPosition(&x, &y, false);
  return Pair(x, y);
}

/// OisTemperatureGet's temperature and the last stabiliser temperature.
uint64_t TemperatureStep(uint64_t, uint64_t, uint64_t) {
  unsigned short temperature = 0;
  (void)driver->OisTemperatureGet(&temperature);
  return Pair(temperature, driver->OisLastTemperatureGet());
}

/// The driver's dump, into the log; the count of what it printed.
uint64_t InfoStep(uint64_t, uint64_t, uint64_t) { return static_cast<uint32_t>(driver->Info()); }

/// Field numbers of the calibration step.
enum CalibrationField : uint64_t {
  kStart = 0,  ///< Takes the driver's calibration; b: the flags.
  kHToMicrons,
  kEmCoupling,
  kNeutral,
  kMicronsToB,
  kRadiansH,  ///< b, c: the bits of single-precision floats.
  kRadiansB,
  kActuatorId,
  kSend,  ///< Hands the calibration to the driver: the result of its reset.
};

/// a: field, b: X (or the one value), c: Y.
uint64_t CalibrationStep(uint64_t field, uint64_t x, uint64_t y) {
  AD5840Calibration& c = pending;
  const auto i32 = [](uint64_t value) { return static_cast<int32_t>(value); };
  const auto f32 = [](uint64_t value) {
    return std::bit_cast<float>(static_cast<uint32_t>(value));
  };
  switch (field) {
    case kStart: {
      sOisCalData record{};
      driver->OisCalibrationDataGet(&record);
      c = AD5840Calibration::From(record);
      c.flags = static_cast<uint8_t>(x);
      return 0;
    }
    case kHToMicrons:
      c.hToMicrons[0] = i32(x), c.hToMicrons[1] = i32(y);
      return 0;
    case kEmCoupling:
      c.emCoupling[0] = i32(x), c.emCoupling[1] = i32(y);
      return 0;
    case kNeutral:
      c.neutralHallPosition[0] = i32(x), c.neutralHallPosition[1] = i32(y);
      return 0;
    case kMicronsToB:
      c.micronsToB[0] = static_cast<int16_t>(x), c.micronsToB[1] = static_cast<int16_t>(y);
      return 0;
    case kRadiansH:
      c.radiansFromXtoH[0] = f32(x), c.radiansFromXtoH[1] = f32(y);
      return 0;
    case kRadiansB:
      c.radiansFromXtoB[0] = f32(x), c.radiansFromXtoB[1] = f32(y);
      return 0;
    case kActuatorId:
      c.focusActuatorId = static_cast<uint8_t>(x);
      return 0;
    case kSend: {
      const sOisCalData record = c.Record();
      return static_cast<uint32_t>(driver->OisCalibrationDataSet(&record));
    }
    default:
      return 1;
  }
}

constexpr DrvStep kRows[] = {
    {"a58probe", &ProbeStep},      {"a58stby", &StandbyStep},    {"a58wake", &WakeStep},
    {"a58park", &ParkStep},        {"a58move", &MoveStep},       {"a58grav", &GravityStep},
    {"a58lim", &LimitsStep},       {"a58ois", &OisMoveStep},     {"a58read", &OisReadStep},
    {"a58temp", &TemperatureStep}, {"a58cal", &CalibrationStep}, {"a58info", &InfoStep},
};

}  // namespace

DRV_STEPS(ad5840, kRows);
