// The VD56G2 infrared sensor: a sibling of the VD56G0 with the same output, module NVM and
// address over a relocated register map, a 168 MHz pixel clock, one link frequency and a simpler
// boot that never reports the chip provisioned (so no public key and no secure streaming).
//
// Everything not overridden here is the VD56G0's (CImageSensorVD56G0.h), which reads the modes,
// the exposure limit and the timing and gain registers from this chip's layout. The class is
// abstract: the VD56G0 probe makes its one concrete class, `CImageSensorVD56G2MI`, for device
// 0x5062 of revisions 0x0B00-0x0B0F. The boot (VD56G2.cpp's BootSequence) and the MI's settings and
// built-in sections (CImageSensorVD56G2MI.cpp) lie in their own files.
//
// Units: exposures in pixel clocks, frame lengths in lines, temperatures in °C.
#pragma once

#include <cstdint>

#include "q6isp/drivers/SENSOR/VD56G0/CImageSensorVD56G0.h"
#include "q6isp/drivers/SENSOR/VD56G2/wire/vd56g2.h"

class CImageSensorVD56G2 : public CImageSensorVD56G0 {
 public:
  static constexpr uint32_t kPixelClock = 168'000'000;
  static constexpr uint32_t kLinkHz = 794'882'812;
  static constexpr uint32_t kChargePumpHz = 54'000'000;

  static void PowerOnSequence(const sPowerRailInfo* rails);
  static void PowerOffSequence(const sPowerRailInfo* rails);

  uint64_t SpecialFn(uint64_t function, uint64_t a, uint64_t b, uint64_t c) override;
  uint32_t Reset() override;
  uint32_t Standby(bool enter) override;
  void PowerOn() override;
  void PowerOff() override;

  void NVMDataLoadFromSensor(unsigned int offset, unsigned int length) override;
  uint32_t ChargePumpFreqConfigSet(unsigned long index) override;
  uint32_t ChargePumpFreqGet(unsigned long index) override;
  uint32_t MipiFreqConfigSet(unsigned long index) override;
  uint32_t MipiFreqGet(unsigned long) override { return kLinkHz; }
  uint32_t PixFreqGet(unsigned long) override { return kPixelClock; }

  uint32_t StreamingStart() override;
  uint32_t StreamingStop() override;
  uint32_t StreamingStart(unsigned int totalV, unsigned int exposure, unsigned int gain) override;

  void TestPatternSet(unsigned int pattern, bool enable) override;
  float SensorTemperatureReadGet() override;
  uint32_t InfoGet(sCImageSensorInfo* info) const override;
  uint32_t ValidateConfig() override;
  uint32_t Boot() override { return BootSequence(kPartialBoot) ? 1 : 0; }

  // Behind the VD56G0's slots, in the VD56G2's order.
  uint32_t Preboot() override;
  virtual uint32_t QueryBootStatus(uint32_t) = 0;
  virtual void ReservedOperation() {}
  /// Stands where the VD56G0 exchanges keys; the VD56G2 has nothing to exchange.
  virtual uint32_t PublicKeyExchange(uint32_t) { return 1; }
  uint32_t BusSpeedGet() const override { return 1'000'000; }
  void UpdateClockConfig() override;
  uint32_t SecureStreamingStart() override;
  bool BootSequence(uint32_t flags) override;

 protected:
  CImageSensorVD56G2(const char* name, CObject* parent, CSMBusController* bus,
                     const sSensorModuleDeviceData* module);

  void LogShadingRevision(uint8_t revision) const override;
  bool SendSection(secure_boot::Section section, int settleMs);
};

/// The VD56G2 of the infrared camera's MI modules.
class CImageSensorVD56G2MI final : public CImageSensorVD56G2 {
 public:
  CImageSensorVD56G2MI(const char* name, CObject* parent, CSMBusController* bus,
                       const sSensorModuleDeviceData* module, uint16_t revision);

  uint32_t InitSettingsSet(unsigned int settings) override;
  uint32_t QueryBootStatus(uint32_t) override { return 0; }
  void BootSeqLoad() override;
};
