// The IMX403 image sensor of a rear camera module, on the ISP's I2C master at 0x10 with an LPDP
// link, and the base of the IMX503. It keeps the IMX343's register helpers, exposure and gains,
// NVM paging, calibration getters, test patterns, black level and serial number, and replaces what
// is the chip's own: one table of nine modes, two arrays of agile link frequencies switchable
// while streaming, register sets by sensor generation and chip sub-version, mode changes as queued
// writes, eight quiet-time registers, SIFR and 2 × 2 binned modes, its NVM parsers, its
// phase-detection descriptor and per-module lens-shading grids.
//
// One class over several files, one a concern: probe and construction (imx403_device.cpp), mode
// and register programming with read-out window and quiet time (imx403_modes_set.cpp), the link
// and streaming (imx403_link.cpp), module data, defects and the remaining queries
// (imx403_module.cpp). The IMX503 reads the chip tables through the accessors and the table
// fields below, so its tables apply in every shared algorithm.
//
// Units: line length in pixel clocks, frame length in lines, rates 8.8 frames a second, times in
// µs. Everything runs on the owning capture filter's task.
#pragma once

#include <cstddef>
#include <cstdint>

#include "q6isp/drivers/SENSOR/IMX343/CImageSensorIMX343.h"
#include "q6isp/drivers/SENSOR/IMX403/imx403_tables.h"

class CImageSensorIMX403 : public CImageSensorIMX343 {
 public:
  using CImageSensorIMX343::StreamingStart;

  static constexpr uint32_t kMaxCoarseLines = 0x7FFFE;
  static constexpr uint32_t kMaskUnbinned = 0x7FFFE;
  static constexpr uint32_t kMaskBinned = 0x7FFFC;
  static constexpr uint16_t kMargin = 64;
  static constexpr uint8_t kTransmitterUnset = 0xFF;
  static constexpr size_t kRegisterValues = 90;
  /// The eight quiet-time values in register order: start1, end1, start2, end2, start3, end3,
  /// start4, end4.
  static constexpr size_t kQuietTimes = 8;

  /// Probes the IMX403 at 0x10: a new driver, or null (the rails off again only after a failed
  /// identity read).
  static CImageSensor* IsAttached(CSMBusController* bus, const char* name, CObject* parent,
                                  const sSensorModuleDeviceData* module, unsigned char ignored,
                                  unsigned long position);
  static void PowerOnSequence(const sPowerRailInfo* info);
  static void PowerOffSequence(const sPowerRailInfo* info);

  CImageSensorIMX403(const char* name, CObject* parent, CSMBusController* bus,
                     const sSensorModuleDeviceData* module);
  ~CImageSensorIMX403() override;

  // Device (imx403_device.cpp).
  uint32_t IDGet() const override;
  void PowerOn() override;
  void PowerOff() override;

  // Modes, registers, read-out window and quiet time (imx403_modes_set.cpp).
  uint32_t InitSettingsSet(unsigned int mode) override;
  uint32_t ConfigSet(unsigned long mode) override;
  void ConfigUpdate(unsigned long mode) override;
  const sCImageSensorConfig* ConfigGet(unsigned long mode) const override;
  uint32_t FineIntegrationGet(unsigned int mode) const override;
  uint32_t coarseIntLinesMinGet(unsigned int mode) const override;
  void ReadOutSizeSet(bool partial, unsigned short x0, unsigned short x1, unsigned short start,
                      unsigned short end, bool exact) override;
  void UpdateQuietTime() override;
  uint32_t ComputeQuietTime(unsigned int lines, bool flag) override;
  const sCImageSensorConfig* ConfigTable(unsigned long pixelIndex) const override;
  const imx343::ReadoutWindow* ReadoutWindowTable() const override;
  size_t ModeCount() const override { return imx403::kModes; }

  // The link, streaming and the flash output (imx403_link.cpp).
  uint32_t FullLinkTraining() override;
  uint32_t MipiFreqConfigSet(unsigned long index) override;
  uint32_t MipiFreqGet(unsigned long index) override;
  uint64_t LpdpFreqGet(unsigned long index) override;
  uint32_t PixFreqGet(unsigned long index) override;
  uint32_t CurrAgileFreqArraySet(unsigned long array, unsigned int* list,
                                 unsigned int count) override;
  uint32_t StreamingStart() override;
  uint32_t StreamingStart(unsigned int exposure, unsigned int totalV, unsigned int gain) override;
  uint32_t StreamingStop() override;
  void FlashOutPulseConfig(float delay, float width) override;
  uint32_t SensorHsOutputLevelSet(unsigned short mV) override;

  // Module data, defects, temperature, thumbnails and queries (imx403_module.cpp).
  uint32_t ModuleInfoGet() override;
  void PerModuleLSCInfoGet(unsigned char* columns, unsigned char* rows,
                           unsigned short* size) override;
  void PerModuleLSCGet(unsigned char* valid, unsigned char* table, float* x, float* y) override;
  void PDAFInfoGet(unsigned int mode, PDAF::Sensor* sensor) const override;
  float SensorTemperatureReadGet() override;
  uint32_t InfoGet(sCImageSensorInfo* info) const override;
  uint32_t FPDCGet(sCIspCmdChSensorFPDCGet* out) override;
  uint32_t BlackLevelClampEnable(bool on) override;
  uint32_t ExtBaseCalDataSet(q6isp::sExtBaseCalData* in) override;
  void ThumbnailSet(unsigned long hDiv, unsigned long vDiv) override;
  void ThumbnailGet(unsigned int mode, unsigned int* hDiv, unsigned int* vDiv, unsigned long* width,
                    unsigned long* height) override;
  uint32_t IsPhotoConfiguration(unsigned int mode) const override;
  uint32_t IsSifrOnGet(unsigned long mode) const override;
  uint32_t SifrBinningFactorGet(unsigned long mode) override;
  uint32_t OffsetForSifrRDHeightGet() const override;
  uint32_t GetMinVSizeForBracketing() override;
  uint32_t FrameSizeQuery(unsigned int lines, bool up) const override;

  // The class's own operations.
  void MultiDeviceSyncConfig();
  void ModuleInfoGet_Old();
  void SetHSOutputReg(uint16_t mV);

  // Read-only views for the family and its tests.
  uint8_t ChipSubVersionGet() const { return chipSubVersion; }
  int16_t LinkIndexGet() const { return linkIndex; }
  uint8_t AgileArrayLengthGet() const { return arrayLength; }
  uint8_t LscVersionGet() const { return lscVersion; }
  const uint32_t* QuietTimesGet() const { return quietTimes; }
  uint32_t SecondWindowHeightGet() const { return secondWindowHeight; }
  uint32_t ReadoutHeightGet() const { return readoutHeight; }

 protected:
  /// The two agile arrays of link-rate codes: the IMX503 gives its own.
  struct AgileArrays {
    const uint16_t* codes[imx403::kArrays];
    uint8_t lengths[imx403::kArrays];
  };

  /// The link-rate code at `index` of the current array, or 0 outside it.
  uint16_t AgileCode(long index) const;
  /// Strobe clock of a mode's clock word: 1,056 or 1,600 MHz by its source byte, divided by its
  /// two dividers (0 for a zero divider).
  static uint32_t StrobeClockOf(uint32_t word);
  /// Queues the link's transmitter bytes (and the rate code when one applies) and sends them.
  uint32_t QueueLinkUpdate();
  /// Writes the transmitter bytes and the link-rate code after a register list: the override, or
  /// without one the code at the current index of `array0`, or of the current array when null.
  void WriteLinkSettings(const uint16_t* array0);
  /// Register reads after the lists: SIFR frame length and the read-out height.
  void ReadBackGeometry(bool withHeight);
  /// The full-readout window of the current mode, queued (IMX503: as one burst).
  struct Window {
    uint32_t start, end, outputHeight;
  };
  Window FullWindow(const sCImageSensorConfig& mode, uint32_t alignedEnd) const;
  /// Sends a quiet-time list of (register, 24-bit value) pairs and logs it.
  void QueueQuietTimes();
  /// The PDAF description of a mode's window (its height not yet halved).
  void PdafInfoOf(unsigned int mode, PDAF::Sensor* sensor) const;
  /// The temperature reading; while streaming through the bus's flagged read when `flagged`.
  float ReadTemperature(bool flagged);
  /// Lens-shading grid: the large one when `large`.
  static void LscGrid(bool large, float* x, float* y);
  /// The IMX403 prints its clock line on every mode update and its polarity-swap line; the
  /// IMX503 prints neither (it logs the second).
  bool logClockLine = true;

  uint8_t chipSubVersion = 0;
  int16_t linkIndex = 0;  ///< −1: link-rate updates disabled.
  uint8_t arrayLength = imx403::kArray0Codes;
  uint8_t lscVersion = 0;
  uint8_t colorFilterType = 0;
  uint8_t process = 0;
  uint8_t thumbnailEnabled[4] = {};
  uint32_t quietTimes[kQuietTimes] = {};
  /// The configuration count that InfoGet reports (the IMX503 reports fewer than it has).
  uint32_t infoConfigWord = imx403::kModes;
  uint16_t syncFrameModeRegister;
  uint16_t syncTriggerRegister;
  AgileArrays agileArrays;
};
