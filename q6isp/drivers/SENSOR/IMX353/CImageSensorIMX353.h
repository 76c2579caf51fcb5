// The IMX353 image sensor at 0x20 and its platform-164 variant, the IMX353T: the IMX343 driver
// with ten modes (mode 9 the double-height SIFR mode), two module families (RE and YB, told apart
// by the module id) with their register lists and patches, the version-6 NVM parser, its own
// link-frequency handling and a quiet time chosen by mode. The IMX356 and IMX372 derive from it.
//
// One class over several files, one a concern: probe, construction and module data
// (imx353_device.cpp), register set-up and the link (imx353_registers.cpp), geometry, quiet time
// and the table-driven queries (imx353_geometry.cpp); the IMX353T in imx353t.cpp.
#pragma once

#include <cstddef>
#include <cstdint>

#include "q6isp/drivers/SENSOR/IMX343/CImageSensorIMX343.h"
#include "q6isp/drivers/SENSOR/IMX353/imx353_tables.h"

class CImageSensorIMX353 : public CImageSensorIMX343 {
 public:
  static constexpr uint8_t kAddress = 0x20;
  static constexpr size_t kSnapshotWords = imx353::kModes * imx353::kSnapshotValues;
  static constexpr uint8_t kLpdpUnset = 0xFF;       ///< 0x0525 and 0x0550 settings not set yet.
  static constexpr uint16_t kLowPowerOff = 0xFFFF;  ///< Link-frequency index: ALPM off.

  /// The family's probe (bus, name, parent, module data, position byte, power-device id).
  static CImageSensor* IsAttached(CSMBusController* bus, const char* name, CObject* parent,
                                  const sSensorModuleDeviceData* module, unsigned char position,
                                  unsigned long powerDeviceId);
  /// The five-argument form the six-argument one forwards to.
  static CImageSensor* IsAttached(CSMBusController* bus, const char* name, CObject* parent,
                                  const sSensorModuleDeviceData* module, unsigned char position);

  CImageSensorIMX353(const char* name, CObject* parent, CSMBusController* bus,
                     const sSensorModuleDeviceData* module);
  ~CImageSensorIMX353() override;

  uint32_t IDGet() const override;
  uint32_t InitSettingsSet(unsigned int mode) override;
  uint32_t ModuleInfoGet() override;
  uint32_t ConfigSet(unsigned long mode) override;
  void ConfigUpdate(unsigned long mode) override;
  const sCImageSensorConfig* ConfigGet(unsigned long mode) const override;
  uint32_t MipiFreqConfigSet(unsigned long value) override;
  uint32_t MipiFreqGet(unsigned long index) override;
  uint64_t LpdpFreqGet(unsigned long index) override;
  uint32_t InfoGet(sCImageSensorInfo* info) const override;
  void StaticDefectTableGet(unsigned int mode, sCImageSensorStaticDefecTableInfo* info,
                            unsigned int* count, sCIspStaticDPCData* data) const override;
  uint32_t NonImageDataMaxSizeGet(unsigned int mode) const override;
  void ThumbnailGet(unsigned int mode, unsigned int* hDiv, unsigned int* vDiv, unsigned long* width,
                    unsigned long* height) override;
  uint32_t ExtBaseCalDataSet(q6isp::sExtBaseCalData* in) override;
  void PDAFInfoGet(unsigned int mode, PDAF::Sensor* sensor) const override;
  uint32_t SensorHsOutputLevelSet(unsigned short mV) override;
  uint32_t IsSifrOnGet(unsigned long mode) const override;
  void SensorDigitalCropGet(unsigned short* x, unsigned short* y) override;
  void UpdateQuietTime() override;
  uint32_t ComputeQuietTime(unsigned int lines, bool flag) override;
  void UpdateSifrQuietTime() override;
  const sCImageSensorConfig* ConfigTable(unsigned long pixelIndex) const override;
  const imx343::ReadoutWindow* ReadoutWindowTable() const override;
  size_t ModeCount() const override { return imx353::kModes; }

  /// The ten words a mode of the register snapshot, from the family's lists.
  void GetRegisterValues(uint16_t* out);
  /// The base's old-layout reader with the IMX353's focus words and module code.
  void ModuleInfoGet_Old();

  uint8_t SubVersionGet() const { return subVersion; }
  uint16_t FirstReadoutLineGet() const { return firstReadoutLine; }
  /// Q0-Q3 as last computed (0x0369, 0x036D, 0x0371, 0x0375).
  const uint32_t* QuietTimesGet() const { return quietTimes; }
  uint16_t LinkFrequencyIndexGet() const { return mipi.selected; }
  uint32_t LinkFrequencyOverrideGet() const { return linkFrequencyOverride; }

 protected:
  /// The module family and register lists that the NVM, generation, sub-version and
  /// pixel-frequency index choose.
  struct ListChoice {
    const sSensorRegCfgSet* set;
    size_t entries;  ///< The common list is the last.
    const sSensorRegCfgSet* patch;
    uint32_t version;
    const char* format;
  };
  bool IsYbFamily() const;
  ListChoice ChooseLists(bool forSetUp) const;
  /// Sends entry `mode` of `choice`; a mode past the set sends nothing and says so.
  void SendModeList(const ListChoice& choice, unsigned int mode);
  /// InitSettingsSet's steps from the LPDP settings to the log line (steps 4 and 6-12).
  void SetUpLinkAndReadBack(unsigned int mode, const ListChoice& choice);
  /// The link-frequency word table of the class.
  virtual const uint16_t* LinkWords() const;
  /// The 0x0528 word for the current index: the override, else the table word.
  uint16_t LinkWord() const;
  /// MipiFreqConfigSet's body: a raw word is taken above 4096, read signed or unsigned.
  uint32_t LinkFrequencySet(unsigned long value, bool unsignedRaw);
  /// The table word at `index` or the override, × `unitHz`.
  uint64_t LinkFrequencyOf(unsigned long index, uint32_t unitHz, const char* caller,
                           bool unsignedIndex) const;
  /// ComputeQuietTime's SIFR row for Q2 and Q3 when SIFR runs, else 4 and 4.
  void SifrQuietTimes(uint32_t d);
  /// The defect window of `mode` from the record ConfigGet gives.
  sensor_kit::DefectWindow DefectWindowFor(unsigned int mode) const;

  uint8_t subVersion = 0;         ///< Bits 7-6 of 0x0002: 3 the Y lists, else N.
  uint16_t firstReadoutLine = 0;  ///< 0x0160 after the lists.
  uint32_t quietTimes[4] = {};
  uint32_t quietLines = 0;  ///< d of the last quiet-time computation: the read-out lines - 1.
};

/// The IMX353 on platform 164: one slow mode table, no NVM check at probe, three more registers
/// a mode.
class CImageSensorIMX353T : public CImageSensorIMX353 {
 public:
  static constexpr uint32_t kPlatform = 164;

  static CImageSensor* IsAttached(CSMBusController* bus, const char* name, CObject* parent,
                                  const sSensorModuleDeviceData* module, unsigned char position,
                                  unsigned long powerDeviceId);

  CImageSensorIMX353T(const char* name, CObject* parent, CSMBusController* bus,
                      const sSensorModuleDeviceData* module);
  ~CImageSensorIMX353T() override;

  uint32_t IDGet() const override;
  uint32_t InitSettingsSet(unsigned int mode) override;
  uint32_t ConfigSet(unsigned long mode) override;
  void ConfigUpdate(unsigned long mode) override;
  const sCImageSensorConfig* ConfigGet(unsigned long mode) const override;
  uint32_t InfoGet(sCImageSensorInfo* info) const override;
  const sCImageSensorConfig* ConfigTable(unsigned long pixelIndex) const override;
  size_t ModeCount() const override { return imx353::kModes353T; }
};
