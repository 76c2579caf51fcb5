// The IMX372 image sensor at 0x20 on an LPDP link: the IMX353 driver with eleven modes in two
// tables (by pixel-frequency index), eight register sets (by index, chip sub-version and the
// module's project version), no phase-detection pixels, 15 × 11 or 19 × 15 lens-shading grids,
// a fixed pin-hole focal length, defects with their derived neighbours, and clock registers by
// board. Some modules carry IMX372 silicon that answers the IMX353 identity (told apart by the
// module's camera project) or the IMX356 identity (taken by CImageSensorIMX372X's probe, which
// makes an ordinary IMX372 driver: the IMX372X has no class of its own).
//
// Files: probe, power and construction (imx372_device.cpp), modes, registers and the link
// (imx372_modes_set.cpp), module data, defects and queries (imx372_module.cpp).
#pragma once

#include <cstddef>
#include <cstdint>

#include "q6isp/drivers/SENSOR/IMX353/CImageSensorIMX353.h"
#include "q6isp/drivers/SENSOR/IMX372/imx372_tables.h"

class CImageSensorIMX372 : public CImageSensorIMX353 {
 public:
  static constexpr size_t kMaxDefects = 500;
  static constexpr size_t kHermitBytes = 25;
  static constexpr size_t kBuildBlockBytes = 65;

  static CImageSensor* IsAttached(CSMBusController* bus, const char* name, CObject* parent,
                                  const sSensorModuleDeviceData* module, unsigned char ignored,
                                  unsigned long position);
  static void PowerOnSequence(const sPowerRailInfo* info);
  static void PowerOffSequence(const sPowerRailInfo* info);

  CImageSensorIMX372(const char* name, CObject* parent, CSMBusController* bus,
                     const sSensorModuleDeviceData* module);
  ~CImageSensorIMX372() override;

  uint32_t IDGet() const override;
  void PowerOn() override;
  void PowerOff() override;

  // Modes, registers and the link (imx372_modes_set.cpp).
  uint32_t InitSettingsSet(unsigned int mode) override;
  uint32_t FullLinkTraining() override;
  uint32_t ConfigSet(unsigned long mode) override;
  void ConfigUpdate(unsigned long mode) override;
  const sCImageSensorConfig* ConfigGet(unsigned long mode) const override;
  uint32_t MipiFreqConfigSet(unsigned long value) override;
  uint32_t MipiFreqGet(unsigned long index) override;
  uint64_t LpdpFreqGet(unsigned long index) override;
  uint32_t PixFreqGet(unsigned long index) override;
  uint32_t FrameRateSet(unsigned short rate) override;
  uint32_t FineIntegrationGet(unsigned int mode) const override;
  uint32_t coarseIntLinesMinGet(unsigned int mode) const override;
  void ReadOutSizeSet(bool partial, unsigned short x0, unsigned short x1, unsigned short start,
                      unsigned short end, bool exact) override;
  uint32_t SensorHsOutputLevelSet(unsigned short mV) override;
  const sCImageSensorConfig* ConfigTable(unsigned long pixelIndex) const override;
  const imx343::ReadoutWindow* ReadoutWindowTable() const override;
  size_t ModeCount() const override { return imx372::kModes; }

  // Module data, defects and queries (imx372_module.cpp).
  uint32_t ModuleInfoGet() override;
  float SensorTemperatureReadGet() override;
  uint32_t InfoGet(sCImageSensorInfo* info) const override;
  void StaticDefectTableGet(unsigned int mode, sCImageSensorStaticDefecTableInfo* info,
                            unsigned int* count, sCIspStaticDPCData* data) const override;
  void PerModuleLSCInfoGet(unsigned char* columns, unsigned char* rows,
                           unsigned short* size) override;
  void PerModuleLSCGet(unsigned char* valid, unsigned char* table, float* x, float* y) override;
  uint32_t BlackLevelClampEnable(bool on) override;
  uint32_t IsPhotoConfiguration(unsigned int mode) const override;
  void BinningModeSupportGet(unsigned int mode, unsigned int* out) override;
  void ThumbnailSet(unsigned long hDiv, unsigned long vDiv) override;
  void ThumbnailGet(unsigned int mode, unsigned int* hDiv, unsigned int* vDiv, unsigned long* width,
                    unsigned long* height) override;
  uint32_t FocusPixelMaxCountGet(bool binned) const override;
  void PDAFInfoGet(unsigned int mode, PDAF::Sensor* sensor) const override;
  uint32_t IsSifrOnGet(unsigned long mode) const override;
  void GetBasicModuleInfo(bool* a, bool* b, eSensorType* type, bool* c) override;
  void SensorDigitalCropGet(unsigned short* x, unsigned short* y) override;
  uint32_t FrameSizeQuery(unsigned int lines, bool up) const override;
  uint32_t OffsetForSifrRDHeightGet() const override;
  uint32_t GetMinVSizeForBracketing() override;
  uint32_t SifrReadoutOffsetQuery(unsigned int lines) override;
  float GetFixedPinHoleFocalLength(bool& valid) override;

  // The class's own operations.
  void ModuleInfoGet_New();
  void LoadDefectTable(uint16_t base, uint16_t ignored, uint16_t xOffset, uint16_t yOffset);
  void PerModulePosGet(float* x, float* y) const;
  /// The `pixel`-th position of a record of `group` with `type` at (x, y).
  static void GetDerivedDefect(unsigned int group, unsigned int pixel, uint32_t type, int x, int y,
                               int* outX, int* outY);

  uint8_t RawGenerationGet() const { return rawGeneration; }

 private:
  /// The register set that index, sub-version and project version choose, with its banner.
  struct SetChoice {
    const sSensorRegCfgSet* set;
    const char* banner;
    uint32_t version;
  };
  SetChoice ChooseSet() const;
  /// The mode's record of the table that BinningModeSupportGet reads.
  const sCImageSensorConfig* BinningRecord(unsigned int mode) const;
  void WritePlatformClocks();

  uint8_t rawGeneration = 0;
  uint16_t nvmBitOffset = 0;
  uint8_t hermitDefects[kHermitBytes] = {};
};

/// The probe of modules whose IMX372 answers the IMX356 identity: it makes a CImageSensorIMX372.
class CImageSensorIMX372X {
 public:
  static CImageSensor* IsAttached(CSMBusController* bus, const char* name, CObject* parent,
                                  const sSensorModuleDeviceData* module, unsigned char ignored,
                                  unsigned long position);
  static CImageSensor* IsAttached(CSMBusController* bus, const char* name, CObject* parent,
                                  const sSensorModuleDeviceData* module, unsigned char ignored);
};
