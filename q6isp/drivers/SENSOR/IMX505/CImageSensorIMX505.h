// The IMX505: the IMX405's successor on the same link and register map, at its own address, with
// eight modes centred in the 4224 x 3176 array, and a module memory in the block-directory format
// that the calibration parser reads for it. Every operation not declared here is the IMX405's
// with the IMX505's row of constants.
#pragma once

#include <cstdint>

#include "q6isp/drivers/SENSOR/IMX405/CImageSensorIMX405.h"

class CNVMParserDualCamera;

/// Link-rate codes in 200 kHz units: the IMX405's five.
extern const uint16_t _IMX505_ALPDP_Freq[5];

class CImageSensorIMX505 : public CImageSensorIMX405 {
 public:
  static constexpr uint32_t kHermitBytes = 25;

  static CImageSensor* IsAttached(CSMBusController* bus, const char* name, CObject* parent,
                                  const sSensorModuleDeviceData* module, unsigned char position,
                                  unsigned long powerDeviceId);

  CImageSensorIMX505(const char* name, CObject* parent, CSMBusController* controller,
                     const sSensorModuleDeviceData* module);
  ~CImageSensorIMX505() override;

  using CImageSensorIMX405::StreamingStart;

  int DbgLevelSet(int level) override;
  void PowerOn() override;
  void PowerOff() override;
  uint32_t InitSettingsSet(unsigned int settings) override;
  void NVMDataLoadFromSensor(unsigned int offset, unsigned int length) override;
  uint32_t ModuleInfoGet() override;
  uint32_t StreamingStart() override;
  uint32_t StreamingStop() override;
  uint32_t StreamingStart(unsigned int frameLength, unsigned int exposure,
                          unsigned int gain) override;
  uint32_t StreamingStart(unsigned int frameLength, unsigned int exposure, unsigned int gain,
                          unsigned int second) override;
  void PerModuleLSCInfoGet(unsigned char* width, unsigned char* height,
                           unsigned short* size) override;
  void PerModuleLSCGet(unsigned char* valid, unsigned char* grid, float* x, float* y) override;
  void UpdateHdrWB(unsigned short first, unsigned short second) override;
  uint32_t getSensorSerialNumString() override;
  uint32_t ApsCalDataGet(q6isp::sApsCalData* record) override;
  uint32_t DistCalDataGet(q6isp::sDistortionCalData* record) override;
  uint32_t ExtBaseCalDataGet(q6isp::sExtBaseCalData* record) override;
  uint32_t ExtBaseCalDataSet(q6isp::sExtBaseCalData* record) override;
  void GetBasicModuleInfo(bool* a, bool* b, eSensorType* type, bool* d) override;
  void ReadOutOffsetGet(unsigned short* x, unsigned short* y, unsigned long mode) override;
  uint32_t GetProjectID() override;
  uint32_t GetProjectVer() override;
  float GetFixedPinHoleFocalLength(bool& valid) override;
  uint32_t LoadDefectTable() override;

  void PowerOnSequence(const sPowerRailInfo* rails);
  void PowerOffSequence(const sPowerRailInfo* rails);
  void ModuleInfoGet_New();

  CNVMParserDualCamera* Parser() const { return parser; }
  static const Chip kIMX505;
  static inline CImageSensorIMX505* instance = nullptr;

 private:
  void ReadHermitCategory(unsigned category, uint32_t count, bool d50);
  void RebuildCorners(uint8_t* grid) const;

  CNVMParserDualCamera* parser = nullptr;
  uint8_t hermit[kHermitBytes] = {};
};
