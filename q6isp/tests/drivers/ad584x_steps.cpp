// Steps over the AD584x closed-loop drivers: probe, the module's calibration records (SYNTHETIC,
// generated from the rig module's physics, each the inverse of the other), start, position and
// temperature reads, focus and stabiliser moves. One driver at a time.
#include <cmath>
#include <cstdint>

#include "q6isp/common/misc/CSystemConfigurator.h"
#include "q6isp/drivers/FOCUS/ad584x/CAutoFocusAD5844.h"
#include "q6isp/drivers/I2C/CSMBusController.h"
#include "q6isp/tests/drivers/DrvHarness.h"
#include "q6isp/tests/drivers/ad584x_calibration.h"
#include "rtxc/rtxc.h"

namespace {

CAutoFocusAD5844* driver = nullptr;
using drv_test::FocusCalibration;
using drv_test::StabiliserCalibration;

int64_t Signed(uint64_t v) { return static_cast<int64_t>(v); }
uint64_t Pack(int32_t hi, int32_t lo) {
  return uint64_t{static_cast<uint32_t>(hi)} << 32 | static_cast<uint32_t>(lo);
}

/// a: bus index; b: 1 for the AD5843. IDGet of the driver found, 0 for none.
uint64_t ProbeStep(uint64_t bus, uint64_t which, uint64_t) {
  delete driver;
  driver = nullptr;
  CSMBusController* controller =
      CSystemConfigurator::instance->SMBInstanceGet(static_cast<uint32_t>(bus));
  CAutoFocusDevice* found =
      which == 1   ? CAutoFocusAD5843::IsAttached(controller, "AFDrv", nullptr, nullptr, 0)
      : which == 2 ? CAutoFocusAD5842::IsAttached(controller, "AFDrv", nullptr, nullptr, 0)
                   : CAutoFocusAD5844::IsAttached(controller, "AFDrv", nullptr, nullptr, 0);
  driver = static_cast<CAutoFocusAD5844*>(found);
  return driver != nullptr ? driver->IDGet() : 0;
}

/// An AD5844 built on the dummy bus: Start's result.
uint64_t DummyStep(uint64_t, uint64_t, uint64_t) {
  delete driver;
  driver = new CAutoFocusAD5844("AFDrv", nullptr, CSystemConfigurator::instance->DummyInstanceGet(),
                                0x3C, false);
  return static_cast<uint32_t>(driver->Start());
}

/// An AD5844 whose stabiliser drive sum is limited, as a module's settings may limit it.
class CLimitedAD5844 final : public CAutoFocusAD5844 {
 public:
  CLimitedAD5844(CSMBusController* bus, int32_t limit)
      : CAutoFocusAD5844("AFDrv", nullptr, bus, 0x1C, true) {
    tilvarDriveLimit = limit;
  }
};

/// a: bus index, b: the drive-sum limit. An AD5844 strapped at 0x1C with that limit.
uint64_t LimitedStep(uint64_t bus, uint64_t limit, uint64_t) {
  delete driver;
  driver =
      new CLimitedAD5844(CSystemConfigurator::instance->SMBInstanceGet(static_cast<uint32_t>(bus)),
                         static_cast<int32_t>(limit));
  return driver->IDGet();
}

uint64_t OisCalStep(uint64_t, uint64_t, uint64_t) {
  const q6isp::sOisCalData record = StabiliserCalibration();
  driver->OisCalibrationDataSet(&record);
  return driver->FrameAddressGet();
}

uint64_t ApsCalStep(uint64_t, uint64_t, uint64_t) {
  const q6isp::sApsCalData record = FocusCalibration();
  driver->APSCalibrationDataSet(&record);
  driver->TemperatureSet(25.0f);
  return 0;
}

uint64_t StartStep(uint64_t, uint64_t, uint64_t) { return static_cast<uint32_t>(driver->Start()); }

/// The estimate read from the chip (Q8 µm).
uint64_t PositionStep(uint64_t, uint64_t, uint64_t) {
  int z = 0;
  driver->APSDeltaGetPosition(&z, 0, 0, 0.0f, true, false);
  return static_cast<uint32_t>(z);
}

/// a: calls of the estimate without a read. The last position (Q8 µm).
uint64_t DecodeStep(uint64_t calls, uint64_t, uint64_t) {
  int z = 0;
  for (uint64_t i = 0; i < calls; ++i) driver->APSDeltaGetPosition(&z, 0, 0, 0.0f, false, false);
  return static_cast<uint32_t>(z);
}

/// The coil value and temperature that the last coil read gave, packed.
uint64_t CoilStep(uint64_t, uint64_t, uint64_t) {
  int value = 0, temperature = 0;
  driver->ApsGetCoilTemp(&value, &temperature);
  return Pack(value, temperature);
}

/// a: signed drive.
uint64_t DriveStep(uint64_t drive, uint64_t, uint64_t) {
  driver->ApsSetRawActuatorValue(static_cast<short>(Signed(drive)));
  return 0;
}

/// The lens temperature of a frame read now, m°C.
uint64_t TemperatureStep(uint64_t, uint64_t, uint64_t) {
  (void)driver->OisGetRawSensorMeasurement(nullptr, nullptr, true, nullptr, nullptr);
  return static_cast<uint32_t>(std::lround(driver->GetLensTemperture() * 1000.0f));
}

uint64_t ThermalStep(uint64_t, uint64_t, uint64_t) {
  return static_cast<uint32_t>(driver->GetThermalShutdownStatus(nullptr));
}

/// a: gravity × 256, signed.
uint64_t GravityStep(uint64_t g, uint64_t, uint64_t) {
  return static_cast<uint32_t>(
      driver->UpdateZGravity(static_cast<float>(Signed(g)) / 256.0f, true));
}

/// a: target (Q8 µm). The drive value reported.
uint64_t OpenLoopStep(uint64_t z, uint64_t, uint64_t) {
  int out = 0;
  driver->APSMoveToPositionOL(static_cast<int>(Signed(z)), &out);
  short drive = 0;
  driver->APSGetRawActuatorValue(&drive);
  return static_cast<uint32_t>(drive);
}

/// a, b: the stabiliser target (Q8 µm). The raw drives packed.
uint64_t OisMoveStep(uint64_t x, uint64_t y, uint64_t) {
  int lx = 0, ly = 0;
  (void)driver->OisMoveToPosition(static_cast<int>(Signed(x)), static_cast<int>(Signed(y)), &lx,
                                  &ly);
  short rx = 0, ry = 0;
  driver->OisGetRawActuatorValue(&rx, &ry);
  return Pack(rx, ry);
}

/// The frame read started, waited for, and decoded: the position packed (Q8 µm).
uint64_t OisReadStep(uint64_t, uint64_t, uint64_t) {
  driver->OisTriggerPositionRead();
  if (KS_waitt(driver->AsyncSemaphoreGet(), 100) != RC_GOOD) return ~uint64_t{0};
  int x = 0, y = 0;
  (void)driver->OisGetPosition(&x, &y, false);
  return Pack(x, y);
}

/// The focus loop's parameters with both notches enabled, then a reset that writes them.
uint64_t NotchStep(uint64_t, uint64_t, uint64_t) {
  sInnerLoopParams params{};
  params.gain = 5.0f;
  params.second = 1.25f;
  params.notch1 = {1, {0.5f, -0.25f, 1.0f, -1.0f}};
  params.notch2 = {1, {0.125f, 0.0f, -2.0f, 3.0f}};
  driver->ApsInnerLoopParamSet(&params);
  return driver->Reset();
}

constexpr DrvStep kRows[] = {
    {"adprobe", &ProbeStep},   {"addummy", &DummyStep},      {"adoiscal", &OisCalStep},
    {"adapscal", &ApsCalStep}, {"adstart", &StartStep},      {"adpos", &PositionStep},
    {"addrive", &DriveStep},   {"adtemp", &TemperatureStep}, {"adtsd", &ThermalStep},
    {"adgrav", &GravityStep},  {"adol", &OpenLoopStep},      {"adois", &OisMoveStep},
    {"adoisrd", &OisReadStep}, {"adnotch", &NotchStep},      {"addecode", &DecodeStep},
    {"adcoil", &CoilStep},     {"adlimit", &LimitedStep},
};

}  // namespace

DRV_STEPS(ad584x, kRows);
