// Steps over the focus drivers: the walk of the focus probe table and the moves and ramps of the
// driver it found. One focus driver at a time.
#include <cstdint>

#include "q6isp/bases/CAutoFocusDevice.h"
#include "q6isp/bases/probe_tables.h"
#include "q6isp/common/misc/CSystemConfigurator.h"
#include "q6isp/drivers/SENSOR/sensor_records.h"
#include "q6isp/tests/drivers/DrvHarness.h"

namespace {

CAutoFocusDevice* found = nullptr;
/// What the sensor reports: only the module's focus identifier is read by the focus probes.
sCImageSensorInfo sensor{};

uint64_t Packed(int result, unsigned delay) {
  return uint64_t{static_cast<uint32_t>(result)} << 32 | delay;
}

/// a: bus, b: the module's focus identifier. Walks the focus probe table from its first row;
/// the driver's IDGet, 0 when no probe took it.
uint64_t ProbeStep(uint64_t bus, uint64_t id, uint64_t) {
  delete found;
  found = nullptr;
  sensor.module.focus.id = static_cast<uint16_t>(id);
  CSMBusController* controller =
      CSystemConfigurator::instance->SMBInstanceGet(static_cast<uint32_t>(bus));
  for (const AutoFocusProbe* row = _focusArray; *row != nullptr; ++row) {
    found = (*row)(controller, "AFDrv", nullptr, &sensor, 0);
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
