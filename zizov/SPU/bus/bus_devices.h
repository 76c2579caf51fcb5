// The kernel devices of the hub's buses: the two I2C masters and the SPI master, the three sensor
// control modules in front of them, the DMA shim and the SPMI master; and the controllers that the
// drivers reach them through. Start-up brings them up in the board's order.
#pragma once

#include <cstdint>

#include "kernel/dev/scm/scm.h"
#include "kernel/dev/spmi.h"

class I2CSCMController;
class SPISCMController;

namespace spu::bus {

// Start-up steps, each at its place among the power domains.
void StartScmDevices();
void StartBusMasters();
void StartDmaDevice();
void StartSpmi();
void RegisterCrashSections();

/// 0 and 1: the I2C buses; 2: the motion sensor's SPI bus.
mrl_scm_device& ScmDevice(uint32_t index);
SPISCMController& MotionSpiController();
mrl_spmi_controller& Spmi();

}  // namespace spu::bus
