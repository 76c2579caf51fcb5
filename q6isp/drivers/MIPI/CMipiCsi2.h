// A MIPI CSI-2 receiver of the ISP: its D-PHY lanes, the data type and lane count of the stream,
// the frame size, and its interrupts, which go to the one callback that the channel's capture
// filter installs. The current generation's receiver derives from it. The order of the virtual
// functions is the contract.
#pragma once

#include <cstdint>

#include "q6isp/bases/CDeviceDriver.h"
#include "q6isp/drivers/FE/eFEPixelFormat.h"

/// One to four lanes.
enum eCSO2LaneCnt : uint32_t {
  kCSI2OneLane = 0,
  kCSI2TwoLanes = 1,
  kCSI2ThreeLanes = 2,
  kCSI2FourLanes = 3,
};

/// Interrupt bits of the receiver; 0 stands for all.
enum eCSI2IntSrc : uint32_t {
  kCSI2AllSources = 0,
};

class CMipiCsi2 : public CDeviceDriver {
 public:
  /// (context, the low 32 bits of the status register's address, the status).
  using Callback = void (*)(void* context, uint32_t statusAddress, uint32_t status);

  // Receiver registers.
  static constexpr uint32_t kControl = 0x00;
  static constexpr uint32_t kDphy = 0x04;
  static constexpr uint32_t kFormat = 0x08;
  static constexpr uint32_t kInterruptEnable = 0x10;
  static constexpr uint32_t kInterruptStatus = 0x14;
  static constexpr uint32_t kVersion = 0x18;
  static constexpr uint32_t kSaved = 0x24;
  static constexpr uint32_t kFrameSize = 0x2C;
  static constexpr uint32_t kControlReset = 0x10;
  static constexpr uint32_t kControlShadowLatch = 1u << 16;

  CMipiCsi2(const char* name, CObject* parent, hal::Window registerBase, int line);
  ~CMipiCsi2() override;

  uint32_t Reset() override;
  uint32_t Standby(bool) override { return 0; }

  virtual void InstallCallback(Callback callback, void* context);
  virtual void InterruptEnable(eCSI2IntSrc source);
  virtual void InterruptDisable(eCSI2IntSrc source);
  virtual void ClearAllInt();
  virtual void AnalogControl(uint16_t high, uint16_t low);
  virtual void DataFormatSet(eFEPixelFormat format);
  virtual void DataLaneCountSet(eCSO2LaneCnt lanes);
  virtual void ResolSet(uint32_t width, uint32_t height);
  virtual void ShadowRegistersUpdate();
  virtual void DphyControl(bool on, eCSO2LaneCnt lanes, uint8_t timing, uint32_t);
  virtual void DphyPolarityControlData(uint32_t) {}
  virtual void DphyPolarityControlClock(bool) {}
  virtual void OnOff(bool on);
  virtual uint32_t VersionGet();
  virtual void AllRegRecover();
  virtual uint32_t ErrorRecover();
  virtual void ErrorReport();
  virtual uint32_t ErrorCheck() { return 0; }

  /// The interrupt manager's handler; `receiver` is the driver.
  static int ISR(void* receiver);

  uint32_t LastStatusGet() const { return lastStatus; }

 protected:
  uint32_t interruptHandle = 0;
  Callback callback = nullptr;
  void* callbackContext = nullptr;
  uint32_t lastStatus = 0;
};
