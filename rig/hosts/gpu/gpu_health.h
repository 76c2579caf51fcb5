// The power and health side of the GPU's board: the thermal sensor block with its alarm path,
// and the host's view of it, the windows in the configuration record and the power record, and
// the host's part in the recovery from a fatal fault.
//
//   GpuHealth& health = gpu.health();
//   health.power().enabled_sensors = 0x3;
//   health.sensors().SetTemperature(1, 90.0);
#pragma once

#include <initializer_list>

#include "gpufw/wire/shared_layout.h"
#include "rig/devices/gpu/power_controller.h"
#include "rig/devices/gpu/thermal_sensors.h"
#include "rig/hosts/gpu/gpu_driver.h"
#include "rig/hosts/kernel/coprocessor.h"

namespace rig {

class GpuHealth {
 public:
  GpuHealth(Coprocessor& gpu, PowerController& harrow, GpuDriver& driver, bool host_mapped);

  ThermalSensors& sensors() { return sensors_; }
  /// Turns power management on with the synthetic profile, before the init data goes out; the
  /// GPU's clocks follow the same profile.
  void UseProfile();
  /// The host's power record.
  gpufw::wire::GpuPowerRecord& power();

  /// The recovery handshake's words in the map-ring descriptor.
  gpufw::wire::GfxMapRing& map_ring();
  /// The firmware has reported a fault and waits for the host.
  bool FaultReported() { return map_ring().fault_reported != 0; }
  /// The host's recovery: the fault state and halt request back to none, the completion tracking of
  /// the data masters' state records (bus addresses) to be set up anew, then the acknowledgement.
  void AcknowledgeFault(std::initializer_list<uint64_t> state_records);

 private:
  /// Names the windows in the configuration record, as the host's driver does.
  void Describe(bool host_mapped);

  Coprocessor& gpu_;
  PowerController& harrow_;
  GpuDriver& driver_;
  ThermalSensors sensors_;
};

}  // namespace rig
