// One MIPI CSI-2 receiver port of the Q8 ISP: the controller with its D-PHY, reached through the
// PHY test interface, and the ISP-side wrapper that holds the data type, the picture size and
// the port's interrupt. The interrupt handler counts the errors among the wrapper's status bits
// and hands every status to the callback; the capture filter asks for the report.
#pragma once

#include <cstdint>

#include "q6isp/drivers/MIPI/CMipiCsi2.h"

class CMipiCsi2_Q8 final : public CMipiCsi2 {
 public:
  /// Port 0 or 1, by the controller base; another base is logged and leaves port 0. The wrapper
  /// is the port's own: the base given for it is only kept.
  CMipiCsi2_Q8(const char* name, CObject* parent, hal::Window controllerBase,
               hal::Window wrapperBase, int line);

  uint32_t Reset() override;
  uint32_t Standby(bool) override { return 0; }

  void InterruptEnable(eCSI2IntSrc source) override;
  void InterruptDisable(eCSI2IntSrc source) override;
  void ClearAllInt() override;
  void AnalogControl(uint16_t, uint16_t) override {}
  void DataFormatSet(eFEPixelFormat format) override;
  void DataLaneCountSet(eCSO2LaneCnt lanes) override;
  void ResolSet(uint32_t width, uint32_t height) override;
  void ShadowRegistersUpdate() override {}
  /// `rate` in bit/s per lane.
  void DphyControl(bool on, eCSO2LaneCnt lanes, uint8_t id, uint32_t rate) override;
  /// Bit 0: lane 0 inverted, bit 1: lane 1.
  void DphyPolarityControlData(uint32_t laneMask) override;
  void DphyPolarityControlClock(bool invert) override;
  void OnOff(bool on) override;
  uint32_t VersionGet() override;
  void AllRegRecover() override {}
  uint32_t ErrorRecover() override { return 0; }
  void ErrorReport() override;
  uint32_t ErrorCheck() override;

  /// The port's handler; `receiver` is the driver.
  static int ISR(void* receiver);

 private:
  /// Writes `data` to the PHY's test register `address` (12 bits).
  void PhyTestWrite(uint32_t address, uint8_t data);
  void PhyTestClear();

  hal::Window controller;
  /// Kept as given; the port decides the wrapper.
  hal::Window givenWrapper;
  uint8_t port = 0;
  /// The wrapper of `port`, which every wrapper access goes to.
  hal::Window wrapper;
};
