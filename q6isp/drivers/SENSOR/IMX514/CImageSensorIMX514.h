// The IMX514: the IMX414's sibling (4032 × 3024, same link, defect list and secure boot). It
// follows the IMX414 operation by operation with its own constants and parts where noted: the
// mode table is parsed at construction from the per-mode lists, frame-timed writes are also
// logged as events, black-level reads drop implausible averages, a readout window crops the
// array vertically, the NVM layout comes from a header, and an unprovisioned sensor still boots
// from built-in sections.
//
// One class over several files: probe, construction and power (imx514_probe.cpp), modes,
// initialisation and readout window (imx514_modes.cpp), exposure (imx514_exposure.cpp), module
// memory and black levels (imx514_nvm.cpp), test patterns and debug (imx514_debug.cpp).
//
// Units: exposures in pixel clocks, frame lengths in lines, gains 8.8.
#pragma once

#include <cstdint>
#include <span>

#include "q6isp/drivers/SENSOR/IMX414/CImageSensorIMX414.h"
#include "q6isp/drivers/SENSOR/IMX514/imx514_mode_table.h"
#include "q6isp/drivers/SENSOR/IMX514/imx514_nvm_map.h"
#include "q6isp/drivers/SENSOR/IMX514/wire/imx514.h"

class CImageSensorIMX514 final : public CImageSensorIMX414 {
 public:
  enum class Variant : uint8_t { kYB, kUW };

  static constexpr uint16_t kMargin = 32;
  static constexpr uint32_t kLineMask = 0x3FFFE;  ///< Even line counts, at most 262,142.
  static constexpr uint32_t kReadoutClock = 255'000'000;
  static constexpr uint32_t kFineShort = 3052;  ///< Modes 0-2 and 4-6.
  static constexpr uint32_t kFineLong = 3176;   ///< Modes 3 and 7.
  static constexpr int kBlackLimit = 64;        ///< An average beyond ±64 is implausible.

  static CImageSensor* IsAttached(CSMBusController* bus, const char* name, CObject* parent,
                                  const sSensorModuleDeviceData* module, unsigned char position,
                                  unsigned long powerDevice);
  static void PowerOnSequence(const sPowerRailInfo* rails);
  static void PowerOffSequence(const sPowerRailInfo* rails);

  CImageSensorIMX514(const char* name, CObject* parent, CSMBusController* bus,
                     const sSensorModuleDeviceData* module, unsigned char position);

  using CImageSensor::ExposureWithTotalVUpdate;

  uint32_t IDGet() const override { return imx514::kChipNumber; }
  void PowerOn() override;
  void PowerOff() override;
  uint32_t Reset() override;
  uint32_t InitSettingsSet(unsigned int settings) override;
  uint32_t ConfigSet(unsigned long config) override;
  uint32_t ChargePumpFreqConfigSet(unsigned long index) override;
  uint32_t IsSifrOnGet(unsigned long config) const override { return modes.Sifr(config) ? 1 : 0; }
  uint32_t PixFreqGet(unsigned long) override { return kReadoutClock; }
  /// Boots from the upload, or from the built-in sections on an unprovisioned sensor.
  uint32_t BootSequence(uint32_t flags) override;
  uint32_t IsBootRequired() override { return boot.Provisioned() ? 1 : 0; }
  /// The window is the mode's own or a vertical crop (`ReadOutSizeSet`), not the host's.
  uint32_t IsReadOutWindowSupported() override { return 0; }
  uint32_t FineIntegrationGet(unsigned int config) const override;
  /// µs at the longest frame: line length × 262,142,000,000 / pixel clock.
  uint32_t MaxIntegrationTimeGet(unsigned int config) override;
  uint32_t FrameSizeQuery(unsigned int lines, bool up) const override;
  uint32_t InfoGet(sCImageSensorInfo* info) const override;

  uint32_t ExposureUpdate(unsigned int exposure) override;
  uint32_t ExposureWithTotalVUpdate(unsigned int totalV, unsigned int exposure) override;
  uint32_t ExposureWithTotalVUpdate(unsigned int totalV, unsigned int start, unsigned int exposure,
                                    unsigned int second) override;
  uint32_t AnalogGainUpdate(uBTColorEntry16 gain) override;
  uint32_t DigitalGainUpdate(uBTColorEntry16 gain) override;
  uint32_t OutputSizeSet(unsigned short width, unsigned short height) override;
  uint32_t StartPositionSet(unsigned short x, unsigned short y) override;
  /// The vertical readout window: the mode's own, or a crop from `start` to `end`.
  void ReadOutSizeSet(bool crop, unsigned short a, unsigned short b, unsigned short start,
                      unsigned short end, bool exact) override;

  void NVMDataLoadFromSensor(unsigned int offset, unsigned int length) override;
  uint32_t ModuleInfoGet() override;
  void PerModuleLSCGet(unsigned char* valid, unsigned char* grid, float* x, float* y) override;
  uint32_t getSensorSerialNumString() override;
  uint32_t FullLinkTraining() override;
  void StaticDefectTableGet(unsigned int config, sCImageSensorStaticDefecTableInfo* info,
                            unsigned int* count, sCIspStaticDPCData* data) const override;
  /// Places the module fields from the NVM header (revision 0 only).
  void NVMSetMap();

  void ReadBlackLevel(int* a, int* b, bool total, bool channels, bool fine) override;
  void ReadEVMBlackLevel(int* values, bool total, bool channels) override;
  void TestPatternSet(unsigned int pattern, bool enable) override;
  uint64_t SpecialFn(uint64_t function, uint64_t a, uint64_t b, uint64_t c) override;

  Variant ModuleVariant() const { return variant; }
  uint8_t FuseType() const { return fuseType; }
  const imx514::ModeTable& Modes() const { return modes; }

 private:
  void IdentityRead();
  void UniqueIdRead();
  void LinkParametersChoose();
  void LoadPatchPointers();
  void SecureLinkTablesSet514();
  /// Sends the boot sections and, on a provisioned sensor, waits for completion and reads keys.
  uint32_t BootSectionsSend(uint32_t flags);
  /// Drops an average outside ±64, with the warning that names the read.
  void DropImplausible(int* value, int index, const char* what) const;
  void LogFrameWrite(uint16_t address, uint32_t value) override;
  /// The window of modes 0-7 in this chip's array; none of them crops digitally.
  const ReadoutWindow& ReadoutWindowOf(unsigned long config) const override;
  void PrintModeTable() const;
  void AfterMasterSync() override;

  imx514::ModeTable modes;
  imx514::NvmMap map;
  unsigned char position;
  Variant variant = Variant::kUW;
  uint8_t fuseType = 0;
  uint8_t frev0 = 0;
  uint8_t frev1 = 0;
  std::span<const unsigned short> linkParameters;  ///< Register pairs the link starts from.
  bool fullTraining = false;
  bool masterSyncFlag = false;    ///< From the NVM: 0x0658 = 2 in master sync and after training.
  uint16_t windowStart = 0xFFFF;  ///< Last readout window kept (y start, y end).
  uint16_t windowEnd = 0xFFFF;
};
