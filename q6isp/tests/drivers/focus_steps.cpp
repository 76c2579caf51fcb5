// Steps over the focus drivers: the probe walk of the open-loop actuators and the moves and ramps
// of the driver it found. One focus driver at a time.
#include <cstdint>

#include "q6isp/common/misc/CSystemConfigurator.h"
#include "q6isp/drivers/FOCUS/CAutoFocusROHM64293.h"
#include "q6isp/drivers/FOCUS/focus_bus.h"
#include "q6isp/drivers/FOCUS/rohm_voice_coil.h"
#include "q6isp/drivers/FOCUS/voice_coil.h"
#include "q6isp/drivers/I2C/CSMBusController.h"
#include "q6isp/drivers/SENSOR/sensor_records.h"
#include "q6isp/tests/drivers/DrvHarness.h"

namespace q6isp::focus {
// The module record's "Focus Id", as the sensor reports it.
uint16_t FocusIdOf(const sCImageSensorInfo* sensor) { return sensor->module.focus.id; }
}  // namespace q6isp::focus

namespace {

using Probe = CAutoFocusDevice* (*)(CSMBusController*, const char*, CObject*,
                                    const sCImageSensorInfo*, unsigned long);

/// The open-loop probes in the order of the focus probe table.
constexpr Probe kProbes[] = {
    &CAutoFocusROHM64241::IsAttached,       &CAutoFocusROHM64742::IsAttached,
    &CAutoFocusROHM64290IMX149::IsAttached, &CAutoFocusROHM64290OV5690::IsAttached,
    &CAutoFocusROHM64293::IsAttached,       &CAutoFocusDW9712::IsAttached,
    &CAutoFocusAD5823::IsAttached,          &CAutoFocusAD5816::IsAttached,
    &CAutoFocusAD5816IMX149::IsAttached,    &CAutoFocusAD5816OV5690::IsAttached,
    &CAutoFocusAD5820::IsAttached,          &CAutoFocusDW9717A::IsAttached,
    &CAutoFocusDW9718::IsAttached,          &CAutoFocusSTAMFI::IsAttached,
    &CAutoFocusSX8750::IsAttached,
};

CAutoFocusDevice* found = nullptr;
/// What the sensor of the probed module reports: its module record carries the focus id.
constinit sCImageSensorInfo sensorInfo{};

uint64_t Packed(int result, unsigned delay) {
  return uint64_t{static_cast<uint32_t>(result)} << 32 | delay;
}

/// a: bus, b: the module's focus identifier. The driver's IDGet, 0 when no probe took it.
uint64_t ProbeStep(uint64_t bus, uint64_t id, uint64_t) {
  delete found;
  found = nullptr;
  sensorInfo = {};
  sensorInfo.module.focus.id = static_cast<uint16_t>(id);
  CSMBusController* controller =
      CSystemConfigurator::instance->SMBInstanceGet(static_cast<uint32_t>(bus));
  const sCImageSensorInfo* sensor = &sensorInfo;
  for (const Probe probe : kProbes) {
    found = probe(controller, "AFDrv", nullptr, sensor, 0);
    if (found != nullptr) return found->IDGet();
  }
  return 0;
}

/// a: enter. Standby's result.
uint64_t StandbyStep(uint64_t enter, uint64_t, uint64_t) { return found->Standby(enter != 0); }

/// StandbyToInfinity's result << 32 | its delay.
uint64_t WakeStep(uint64_t, uint64_t, uint64_t) {
  unsigned delay = 0;
  const int result = found->StandbyToInfinity(&delay);
  return Packed(result, delay);
}

/// InfinityToStandby's result << 32 | its delay.
uint64_t ParkStep(uint64_t, uint64_t, uint64_t) {
  unsigned delay = 0;
  const int result = found->InfinityToStandby(&delay);
  return Packed(result, delay);
}

/// a: logical position. MoveToPosition's result.
uint64_t MoveStep(uint64_t position, uint64_t, uint64_t) {
  return static_cast<uint32_t>(found->MoveToPosition(static_cast<unsigned short>(position)));
}

/// a: gravity in 1/256 g (signed), b: move. UpdateZGravity's result.
uint64_t GravityStep(uint64_t gz, uint64_t move, uint64_t) {
  const float g = static_cast<float>(static_cast<int64_t>(gz)) / 256;
  return static_cast<uint32_t>(found->UpdateZGravity(g, move != 0));
}

/// The current position << 16 | the current DAC.
uint64_t WhereStep(uint64_t, uint64_t, uint64_t) {
  return uint64_t{found->CurrentPositionGet()} << 16 | found->FocusDACPositionGet();
}

/// The power state.
uint64_t PowerStep(uint64_t, uint64_t, uint64_t) { return found->PowerStateGet(); }

constexpr DrvStep kRows[] = {
    {"afprobe", &ProbeStep},  {"afstby", &StandbyStep}, {"afwake", &WakeStep},
    {"afpark", &ParkStep},    {"afmove", &MoveStep},    {"afpower", &PowerStep},
    {"afgrav", &GravityStep}, {"afwhere", &WhereStep},
};

}  // namespace

DRV_STEPS(focus, kRows);
