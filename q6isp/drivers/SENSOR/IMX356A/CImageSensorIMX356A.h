// The IMX356 module that board Z7v carries as its tele camera: the IMX356 driver whose probe
// powers the module with its own rail order, running from a 24 MHz clock, with one register
// family a fab variant (VUN, VUY, VUD), the block layout alone, companion and hermit defects, a
// 17 x 13 shading grid from LSC revision 2 and a link training that waits for two status bytes
// and can swap the lane polarity.
#pragma once

#include <cstdint>

#include "q6isp/drivers/SENSOR/IMX356/CImageSensorIMX356.h"
#include "q6isp/drivers/SENSOR/IMX356A/imx356a_tables.h"

class CImageSensorIMX356A : public CImageSensorIMX356 {
 public:
  enum FabId : uint8_t { kFabN = 0, kFabD = 2, kFabY = 3 };
  static constexpr size_t kHermitBytes = 25;

  static CImageSensor* IsAttached(CSMBusController* bus, const char* name, CObject* parent,
                                  const sSensorModuleDeviceData* module, unsigned char position,
                                  unsigned long powerDeviceId);
  static void PowerOnSequence(const sPowerRailInfo* info);
  static void PowerOffSequence(const sPowerRailInfo* info);

  /// Exactly the IMX356's construction.
  CImageSensorIMX356A(const char* name, CObject* parent, CSMBusController* bus,
                      const sSensorModuleDeviceData* module);
  ~CImageSensorIMX356A() override;

  void PowerOn() override;
  void PowerOff() override;
  uint32_t InitSettingsSet(unsigned int mode) override;
  uint32_t FullLinkTraining() override;
  uint32_t ModuleInfoGet() override;
  uint32_t ConfigSet(unsigned long mode) override;
  void PerModuleLSCInfoGet(unsigned char* columns, unsigned char* rows,
                           unsigned short* size) override;
  void PerModuleLSCGet(unsigned char* valid, unsigned char* table, float* x, float* y) override;
  uint32_t BlackLevelClampEnable(bool on) override;
  uint32_t ExtBaseCalDataSet(q6isp::sExtBaseCalData* in) override;
  void InputClockFreqSet() override;

  /// The static defect list from the NVM block at `a` and the parser's hermit lists.
  void LoadDefectTable(uint16_t a, uint16_t ignored, uint16_t columnMargin, uint16_t rowMargin);
  /// Pixel `j` of a defect entry of `group` with `flags` at (column, row).
  static void GetDerivedDefect(unsigned int group, unsigned int j, uint32_t flags, int column,
                               int row, int* derivedColumn, int* derivedRow);
  void GetRegisterValues(uint16_t* out);

  int8_t LscRevisionGet() const { return lscRevision; }

 protected:
  const uint16_t* LinkWords() const override;

 private:
  /// Reads one group of `count` entries of `bits` bits and adds their pixels.
  void AddGroup(unsigned int group, uint32_t count, unsigned int bits, uint32_t flagMask,
                unsigned int pixels, uint16_t columnMargin, uint16_t rowMargin);
  /// Reads a hermit list's entries from the hermit buffer.
  void AddHermits(unsigned int group, uint32_t count, uint16_t columnMargin, uint16_t rowMargin);

  int8_t lscRevision = 0;
  uint8_t hermitDefects[kHermitBytes] = {};
};
