// The IMX343 module that board 174 carries as its wide camera: the IMX343 driver with its own
// probe, HZ modules only, mode 6 as the 4224 x 6048 SIFR mode, thumbnails reported unhalved and
// the four-register quiet time written once a frame when pending.
#pragma once

#include <cstdint>

#include "q6isp/drivers/SENSOR/IMX343/CImageSensorIMX343.h"

class CImageSensorIMX343A : public CImageSensorIMX343 {
 public:
  static CImageSensor* IsAttached(CSMBusController* bus, const char* name, CObject* parent,
                                  const sSensorModuleDeviceData* module, unsigned char position,
                                  unsigned long powerDeviceId);

  /// The base's construction with the IMX343A's values (thumbnail divisors 8 x 8).
  CImageSensorIMX343A(const char* name, CObject* parent, CSMBusController* bus,
                      const sSensorModuleDeviceData* module);
  ~CImageSensorIMX343A() override;

  uint32_t InitSettingsSet(unsigned int mode) override;
  uint32_t ModuleInfoGet() override;
  void ThumbnailGet(unsigned int, unsigned int* hDiv, unsigned int* vDiv, unsigned long* width,
                    unsigned long* height) override;
  void PDAFInfoGet(unsigned int mode, PDAF::Sensor* sensor) const override;
  uint32_t IsSifrOnGet(unsigned long mode) const override;
  void UpdateQuietTime() override;
  uint32_t ComputeQuietTime(unsigned int lines, bool flag) override;
  const sCImageSensorConfig* ConfigTable(unsigned long pixelIndex) const override;
  const imx343::ReadoutWindow* ReadoutWindowTable() const override;

  uint16_t FirstReadoutLineGet() const { return firstReadoutLine; }
  const uint32_t* QuietTimesGet() const { return quietTimes; }

 private:
  uint16_t firstReadoutLine = 0;
  uint32_t quietTimes[4] = {};
};

/// Board 174's wide-camera probe table: the IMX343A and the null row.
struct sSensorProbeRow;
extern const sSensorProbeRow _sensorArrayT8QWide[2];
