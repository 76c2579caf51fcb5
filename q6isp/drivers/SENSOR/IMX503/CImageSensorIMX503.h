// The IMX503 image sensor, the IMX403's successor in the same position (LPDP, 0x10, a 4224-column
// array with phase-detection pixels). Its own: 21 modes, the split phase-detection readout that
// sends a luminance image of the left and right focus pixels beside the raw image
// (IMX503SplitPD.cpp), quiet times written as bursts whenever the read-out window changes, an
// 8,192-byte NVM parsed by the dual-camera parser alone, defects decoded from a bit-packed block at
// 0x14C0 and the parser's hermit lists, more test patterns, and a debug list of register writes
// appended to every initialisation.
//
// Files: probe, construction, modes and registers (imx503_device.cpp), module data and defects
// (imx503_module.cpp), split phase detection (IMX503SplitPD.cpp). The quiet-time pending flag of
// the IMX403 is never set here: the inherited UpdateQuietTime finds nothing to write.
#pragma once

#include <cstddef>
#include <cstdint>

#include "q6isp/drivers/SENSOR/IMX403/CImageSensorIMX403.h"
#include "q6isp/drivers/SENSOR/IMX503/imx503_tables.h"

class CImageSensorIMX503 : public CImageSensorIMX403 {
 public:
  using CImageSensorIMX403::StreamingStart;

  static constexpr uint32_t kMaxCoarseLines = 0xFFFFE;
  static constexpr uint32_t kAlignmentMask = 0xFFFFC;
  static constexpr size_t kRegisterValues = 210;
  static constexpr size_t kMaxDefects = 600;
  static constexpr size_t kHermitBytes = 25;
  /// The split phase-detection command buffer, in (register, value) pairs.
  static constexpr size_t kSplitPDPairs = 128;
  /// `SpecialFn` codes: the override list, and the split-PD size report.
  static constexpr uint64_t kOverrideCode = 0x20181101;
  static constexpr uint64_t kSplitPDReportCode = 2;

  static CImageSensor* IsAttached(CSMBusController* bus, const char* name, CObject* parent,
                                  const sSensorModuleDeviceData* module, unsigned char ignored,
                                  unsigned long position);
  static void PowerOnSequence(const sPowerRailInfo* info);
  static void PowerOffSequence(const sPowerRailInfo* info);

  CImageSensorIMX503(const char* name, CObject* parent, CSMBusController* bus,
                     const sSensorModuleDeviceData* module);
  ~CImageSensorIMX503() override;

  uint64_t SpecialFn(uint64_t code, uint64_t a, uint64_t b, uint64_t c) override;
  uint32_t IDGet() const override;
  void PowerOn() override;
  void PowerOff() override;

  // Modes and registers (imx503_device.cpp).
  uint32_t InitSettingsSet(unsigned int mode) override;
  uint32_t ConfigSet(unsigned long mode) override;
  void ConfigUpdate(unsigned long mode) override;
  const sCImageSensorConfig* ConfigGet(unsigned long mode) const override;
  uint32_t CurrAgileFreqArraySet(unsigned long array, unsigned int* list,
                                 unsigned int count) override;
  uint32_t FineIntegrationGet(unsigned int mode) const override;
  uint32_t coarseIntLinesMinGet(unsigned int mode) const override;
  uint32_t StreamingStart(unsigned int exposure, unsigned int totalV, unsigned int gain) override;
  uint32_t StreamingStop() override;
  void ReadOutSizeSet(bool partial, unsigned short x0, unsigned short x1, unsigned short start,
                      unsigned short end, bool exact) override;
  uint32_t ComputeQuietTime(unsigned int lines, bool exact) override;
  void UpdateSifrQuietTime() override;
  void FlashOutPulseConfig(float delay, float width) override;
  void FlashOutRequest(bool on) override;
  void TestPatternSet(unsigned int pattern, bool on) override;
  const sCImageSensorConfig* ConfigTable(unsigned long pixelIndex) const override;
  const imx343::ReadoutWindow* ReadoutWindowTable() const override;
  size_t ModeCount() const override { return imx503::kModes; }

  // Module data, defects and queries (imx503_module.cpp).
  uint32_t ModuleInfoGet() override;
  float SensorTemperatureReadGet() override;
  void PerModuleLSCInfoGet(unsigned char* columns, unsigned char* rows,
                           unsigned short* size) override;
  void PerModuleLSCGet(unsigned char* valid, unsigned char* table, float* x, float* y) override;
  void PDAFInfoGet(unsigned int mode, PDAF::Sensor* sensor) const override;
  uint32_t OffsetForSifrRDHeightGet() const override;
  void UpdateHdrWB(unsigned short r, unsigned short b) override;
  uint32_t IsPhotoConfiguration(unsigned int mode) const override;
  uint32_t IsSifrOnGet(unsigned long mode) const override;
  void ThumbnailSet(unsigned long hDiv, unsigned long vDiv) override;
  void ThumbnailEnable(eImageSensorDataType kind, bool on) override;

  // Split phase detection (IMX503SplitPD.cpp).
  uint32_t TotalHSizeSPDGet() const override;
  uint32_t SplitPDOnGet() override;
  void StreamInfoSet(unsigned int mode) override;
  uint32_t GetCITLossForSPD(unsigned int mode) const override;
  const sSensorSplitPDConfig* GetSplitPDConfig() override;
  uint32_t SplitPDCropSet(unsigned short x, unsigned short y, unsigned short width,
                          unsigned short height) override;
  int SplitPDEnable(bool on) override;
  int SplitPDLumiOutEnable(bool on) override;
  void SplitPDLineTimeUpdate(bool on) override;
  uint32_t ConfigSplitPDSupported(unsigned int mode) override;

  // The class's own operations.
  void MultiDeviceSyncConfig();
  void LoadDefectTable(uint16_t base, uint16_t ignored, uint16_t xOffset, uint16_t yOffset);
  uint32_t GetNBitsFromNVM(unsigned int bits, bool first, uint32_t offset, unsigned int bitPosition,
                           uint32_t base);
  void SetHSOutputReg(uint16_t mV);
  void SplitPDLineLenSet(unsigned int mode);
  uint32_t GetSplitPDSize(unsigned int mode, bool report);
  uint32_t SplitPDCfgUpdate(unsigned int mode, uint32_t x, uint32_t y, uint32_t width,
                            uint32_t height);

  // Read-only views for tests.
  uint32_t OverrideCountGet() const { return overrideCount; }
  uint16_t SplitPDLineLengthGet() const { return splitPDLineLength; }
  uint32_t SplitPDDataSizeGet() const { return splitPDDataSize; }

 private:
  /// Modes 7, 11 and 19 have no split phase detection.
  static bool NoSplitPD(unsigned int mode);
  /// The split-PD configuration of a mode change (ConfigUpdate, StreamInfoSet).
  void SplitPDModeUpdate(unsigned int mode);
  /// Builds the enable or disable list in the command buffer; its pair count.
  size_t BuildSplitPDList(bool on);
  void PatchSplitPDList(size_t pairs);
  void CheckSplitPDRegion() const;
  /// The quiet-time bursts for `lines` in the current mode.
  void SendQuietTimes(uint32_t lines);
  /// One 7-byte burst of (24-bit, byte 0, 24-bit) at `reg`, logged as its two values.
  void QuietBurst(uint16_t reg, uint32_t first, uint32_t second);
  /// Adds the pixels of one defect record of a category kind.
  void AddRecordPixels(unsigned int kind, uint32_t type, int x, int y);

  // Split phase detection.
  uint8_t splitPDEnabled = 0;
  uint8_t splitPDLumaOut = 0;
  uint16_t splitPDLineLength = 6656;  ///< Half pixel clocks, as 0x015A-0x015B.
  sSensorSplitPDConfig splitPDConfig{};
  uint16_t splitPDCommands[2 * kSplitPDPairs] = {};

  // The debug override list: (register, value) pairs, sent last in every initialisation.
  uint16_t* overrideList = nullptr;
  uint32_t overrideCount = 0;

  // Defect decoding.
  uint16_t nvmBitOffset = 0;
  uint8_t hermitDefects[kHermitBytes] = {};
};
