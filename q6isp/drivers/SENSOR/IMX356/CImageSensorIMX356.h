// The IMX356 image sensor at 0x20 (and an IMX353 die in an IMX356 module): the IMX353 driver with
// one module family in three fab variants, tables chosen by the pixel-frequency index alone, SIFR
// modes 7 and 9, a 12 MHz input clock, read-out windows aligned by mode and its own integration
// and temperature operations. The IMX356A derives from it.
//
// Probe, module data and set-up in imx356_device.cpp; geometry, exposure limits and temperature
// in imx356_geometry.cpp.
#pragma once

#include <cstdint>

#include "q6isp/drivers/SENSOR/IMX353/CImageSensorIMX353.h"
#include "q6isp/drivers/SENSOR/IMX356/imx356_tables.h"

class CImageSensorIMX356 : public CImageSensorIMX353 {
 public:
  enum FabId : uint8_t { kFabN = 0, kFabO = 2, kFabY = 3 };

  static CImageSensor* IsAttached(CSMBusController* bus, const char* name, CObject* parent,
                                  const sSensorModuleDeviceData* module, unsigned char position,
                                  unsigned long powerDeviceId);

  CImageSensorIMX356(const char* name, CObject* parent, CSMBusController* bus,
                     const sSensorModuleDeviceData* module);
  ~CImageSensorIMX356() override;

  uint32_t IDGet() const override;
  uint32_t InitSettingsSet(unsigned int mode) override;
  uint32_t ModuleInfoGet() override;
  uint32_t ConfigSet(unsigned long mode) override;
  void ConfigUpdate(unsigned long mode) override;
  const sCImageSensorConfig* ConfigGet(unsigned long mode) const override;
  uint32_t MipiFreqConfigSet(unsigned long value) override;
  uint32_t MipiFreqGet(unsigned long index) override;
  uint64_t LpdpFreqGet(unsigned long index) override;
  uint32_t PixFreqGet(unsigned long index) override;
  uint32_t FineIntegrationGet(unsigned int mode) const override;
  uint32_t coarseIntLinesMinGet(unsigned int mode) const override;
  uint32_t OffsetForSifrRDHeightGet() const override;
  float SensorTemperatureReadGet() override;
  void StaticDefectTableGet(unsigned int mode, sCImageSensorStaticDefecTableInfo* info,
                            unsigned int* count, sCIspStaticDPCData* data) const override;
  void BinningModeSupportGet(unsigned int mode, unsigned int* out) override;
  void PDAFInfoGet(unsigned int mode, PDAF::Sensor* sensor) const override;
  void ReadOutSizeSet(bool manual, unsigned short x0, unsigned short x1, unsigned short first,
                      unsigned short last, bool exact) override;
  uint32_t IsSifrOnGet(unsigned long mode) const override;
  void SensorDigitalCropGet(unsigned short* x, unsigned short* y) override;
  const sCImageSensorConfig* ConfigTable(unsigned long pixelIndex) const override;
  const imx343::ReadoutWindow* ReadoutWindowTable() const override;
  /// Sets the sensor's PLL input for its clock.
  virtual void InputClockFreqSet();

  void GetRegisterValues(uint16_t* out);

  uint8_t RawGenerationGet() const { return rawGeneration; }
  uint8_t FabIdGet() const { return fabId; }

 protected:
  /// The REP set that the pixel-frequency index chooses (plain for index 1, else 198).
  const sSensorRegCfgSet* RepSet() const;
  /// The sensor code of the set-up's log line: NVM offset 50 for format 2, else 37 or 4.
  uint16_t SetUpSensorCode() const;
  /// Sends the common list (entry 10) and the mode's list of `set`, then the family's log line
  /// with the sensor code, the version and the mode. Shared with the IMX356A.
  void SendSetAndLog(const sSensorRegCfgSet* set, unsigned int mode, const char* format,
                     uint32_t version);
  /// The log line of a fab id with no family of its own.
  void LogUnknownFab() const;
  /// Set-up steps 6-10, shared with the IMX356A.
  void LinkAndReadBack(unsigned int mode);
  /// Queues the window's line count and its start and end lines, and triggers.
  void SendWindow(bool manual, uint32_t start, uint32_t end, uint32_t lines);
  const uint16_t* LinkWords() const override;

  uint8_t rawGeneration = 0;
  uint8_t fabId = 0;
  // The window burst of ReadOutSizeSet: the bus reads it when the queue is triggered.
  uint8_t windowAddress[2] = {};
  uint8_t windowBurst[8] = {};
};
