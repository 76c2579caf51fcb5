// The image-processing tuning that depends on the sensor. The engines and filters of a channel ask
// its tuning object through the virtual getters below, in this slot order, which is the contract;
// the base answers with defaults for a sensor that has no tuning class of its own, and one class
// a sensor chip overrides what differs (sensor_tuning_classes.h). Tables are constant data but
// the focus-statistics record, whose luma coefficients the host may change for every channel
// that shares it. The black-level curve that the host writes through the properties replaces the
// built-in one only once it is switched on after being written.
#pragma once

#include <cstddef>
#include <cstdint>

#include "q6isp/bases/sensor_tuning_records.h"
#include "vrn/core/CObject.h"

class CImageSensor;
struct MasterSlaveAFEstimatorConfigParams;
namespace q6isp {
struct sMetaData;
}

/// The black-level offset curve that the host writes point by point: gain, offset, gain...
class BlackLevelCurve {
 public:
  BlackLevelCurve() = default;
  ~BlackLevelCurve();
  BlackLevelCurve(const BlackLevelCurve&) = delete;
  BlackLevelCurve& operator=(const BlackLevelCurve&) = delete;

  void OverrideSet(uint32_t value);
  void Resize(uint32_t points);
  void Write(uint32_t value);
  uint32_t OverrideGet() const { return override_; }
  /// Also rewinds reading.
  uint32_t CountGet();
  bool ReadPending() const { return readCursor_ < 2u * count_; }
  uint32_t Read();

  /// Whether the written curve replaces the built-in one.
  bool InUse() const { return override_ != 0 && count_ != 0; }
  uint16_t Count() const { return count_; }
  uint16_t Gain(size_t i) const { return gains_[i]; }
  int16_t Offset(size_t i) const { return offsets_[i]; }

 private:
  void Free();

  uint16_t count_ = 0;
  uint16_t writeCursor_ = 0;
  uint16_t readCursor_ = 0;
  uint16_t* gains_ = nullptr;
  int16_t* offsets_ = nullptr;
  uint8_t override_ = 0;
};

class CSensorTuningParam : public CObject {
 public:
  /// The black-level curve's properties.
  static constexpr uint32_t kPropertyCurveOverride = 0xC00;
  static constexpr uint32_t kPropertyCurveCount = 0xC01;
  static constexpr uint32_t kPropertyCurveData = 0xC02;

  /// A plain tuning object, chip id 0, for a sensor without a tuning class.
  static CSensorTuningParam* Create(const char* name, CObject* parent);
  CSensorTuningParam(const char* name, CObject* parent, uint32_t chipId = 0);
  ~CSensorTuningParam() override;  // 1-2

  void SetImageSensorHandle(CImageSensor* sensor) { imageSensor = sensor; }

  // 3 DbgLevelSet, 5 Info: CObject's.
  uint64_t SpecialFn(uint64_t, uint64_t, uint64_t, uint64_t) override { return 0; }  // 4
  /// 8.8.
  virtual int MaxDG(int configuration, unsigned int* gain);                      // 6
  virtual int MaxGainCap(int configuration, unsigned int* gain);                 // 7
  virtual const sLuxCalcParams* LuxCalcParams();                                 // 8
  virtual const sFlickerParameters* FlickerParameters();                         // 9
  virtual const sLSCModulationTable* LSCModulationTable();                       // 10
  virtual const sLSCLuxModulationTable* LSCLuxModulationTable();                 // 11
  virtual const sToneCurveLuxAdaptationTable* ToneCurveLuxAdapationTable();      // 12
  virtual const sToneCurveLuxAdaptationBias* ToneCurveLuxAdaptationTableBias();  // 13
  virtual const sAWBParameters* AWBParameters();                                 // 14
  virtual int ExposureLimit(int* minimum, int* maximum);                         // 15
  virtual const sSNFSettings* SNFSettings();                                     // 16
  virtual const sRNFSettings* RNFSettings();                                     // 17
  virtual const sSNFRadialGains* SNFRadialGains();                               // 18
  virtual int BLCOffsetAdjustmentGet(const q6isp::sMetaData* metadata);          // 19
  virtual const sDPCQ3Settings* DPCQ3Settings();                                 // 20
  virtual const sDPCQ9Settings* DPCQ9Settings();                                 // 21
  /// Gains 8.8, lux, integration time in µs.
  virtual void DPCSettings(unsigned short analogGain, unsigned short digitalGain,
                           unsigned short ispGain, unsigned short lux, unsigned int integrationUs,
                           unsigned char* mode);                                 // 22
  virtual const sDPCKnobTable* DPCLux2KnobTable(bool second);                    // 23
  virtual const sDPCKnobTable* DPCKnob2SettingsTable(bool second);               // 24
  virtual const sDemosaicParam* DemosaicParam();                                 // 25
  virtual const sYSharpeningParam* YSharpeningParam();                           // 26
  virtual const sCSParam* CSParam();                                             // 27
  virtual const sCNRParam* CNRParam();                                           // 28
  virtual const sLuxAdaptationTable* LuxAdaptationTable(eLuxScale scale);        // 29
  virtual void ZeroBiasGet(unsigned short* bias, unsigned int* range);           // 30
  virtual const sTNRCoreParam* TNRCoreParam(unsigned int setting, bool second);  // 31
  virtual const sHRDSetting* HRDSetting(bool first);                             // 32
  virtual const sRVFSetting* RVFSetting();                                       // 33
  virtual void NFSetting(unsigned int, unsigned short, bool enable, bool, bool fixedMode,
                         unsigned short level, sCLRProcNFConfig* record, unsigned char* unused,
                         unsigned short* curve);                                       // 34
  virtual void NFSettingQ6(bool variant, sCLRProcNFConfigQ6* record);                  // 35
  virtual const sFSCLSetting* FSCLSetting(unsigned int setting, unsigned short zoom);  // 36
  virtual void PropertyWrite(unsigned int property, unsigned int value);               // 37
  virtual void PropertyRead(unsigned int property, unsigned int* value);               // 38
  virtual uint32_t IDGet();                                                            // 39
  virtual unsigned int SNFDefaultKnobGet();                                            // 40
  virtual void SNFKnobAdjust(const q6isp::sMetaData* metadata, bool flag,
                             unsigned char& knob);  // 41
  virtual void CTFScaleFactorGet(bool, unsigned short level, unsigned char* first,
                                 unsigned char* second, unsigned char* third,
                                 unsigned char* fourth);                              // 42
  virtual unsigned int NoiseModelScaleFactorGet(bool reduced, bool, unsigned short);  // 43
  virtual void DynamicBLCSettingGet(unsigned short configuration, bool* dynamic);     // 44
  virtual int IsStaticDPCRequireForGeneralProcessing(unsigned short configuration);   // 45
  virtual int NoiseModelNonMonotonicGet();                                            // 46
  virtual void CCMLuxClipAdjust(unsigned short* clip);                                // 47
  virtual int UseSecondaryStatAF(unsigned short configuration);                       // 48
  virtual void StatDecimationGet(unsigned short configuration, unsigned short mode,
                                 unsigned char* horizontal, unsigned char* vertical,
                                 bool flag);            // 49
  virtual int EnableSBS(unsigned short configuration);  // 50
  virtual int EnableFHS(unsigned short configuration);  // 51
  virtual const sCTFTuningParam* CTFTuningParamGet();   // 52
  /// 8.8.
  virtual unsigned int EVMinusGet(eImageFlowConnectionType type);  // 53
  virtual void CropOptionGet(unsigned short configuration, bool* first, bool* second,
                             unsigned short* a, unsigned short* b, unsigned short* c,
                             unsigned short* d);                                            // 54
  virtual const sSIFBinningConfig* IspConfigurationParamGet(unsigned short configuration);  // 55
  virtual const sLSCPolynomialCoeff* LSCPolynomialCoeffGet(unsigned short configuration);   // 56
  /// Zoom in 1/1024.
  virtual void SensorCropLimitGet(unsigned short configuration, unsigned short width,
                                  unsigned short height, unsigned short zoom, unsigned short* x,
                                  unsigned short* y);  // 57
  virtual void FusionPaddingRequirementGet(unsigned short configuration, unsigned short width,
                                           unsigned short height, unsigned short zoom,
                                           unsigned short* x, unsigned short* y);  // 58
  virtual void SensorCropUseCaseGet(bool* used);                                   // 59
  virtual int AFFrameSkippingOverrideSupported(unsigned short configuration);      // 60
  virtual int UseAlgoCtrlDecimation(unsigned short configuration);                 // 61
  virtual int EnableStaticCLUT();                                                  // 62
  virtual const sBCFPurpleFringeCoeff* BCFPurpleFringeCoeffGet();                  // 63
  virtual const sPeakTrackingSpeedTable* PeakTrackingSpeedTable();                 // 64
  virtual sAfStatsConfig* GetAfStatsConfig();                                      // 65
  virtual void SetAfStatsConfigBayer2YCoeff(short* r, short* g, short* b);         // 66
  virtual int MSEstimatorDefaultSlopeGet(float* slope);                            // 67
  virtual int MSEstimatorDefaultOffsetGet(float* offset);                          // 68
  virtual int MSEstimatorConfigGet(MasterSlaveAFEstimatorConfigParams* config);    // 69
  virtual void IspNrSharpeningGet(sIspNrSharpeningTuning* record, bool flag1, bool flag2,
                                  unsigned int value1, unsigned int value2, float f);  // 70
  virtual int IsSlowSyncEnabled(const q6isp::sMetaData* metadata);                     // 71
  /// The tuning record of a configuration; the base has one record, flow type 0, for all.
  virtual const sSensorConfigRecord* ConfigRecordGet(unsigned short configuration);  // 72

  /// The interpolation over `builtIn`, or over the host's curve when that is in use.
  int BLCOffsetAdjustmentGet(const q6isp::sMetaData* metadata, const sBLCOffsetCurve& builtIn);

 protected:
  BlackLevelCurve blcCurve;
  sSIFBinningConfig sifBinning{0, 0, 1};
  uint32_t chipId;
  CImageSensor* imageSensor = nullptr;
};
// Curve (count, two cursors, two arrays, override), SIF binning, chip id, sensor.
static_assert(sizeof(BlackLevelCurve) == 32);
static_assert(sizeof(CSensorTuningParam) == sizeof(CObject) + 32 + 12 + 4 + 8);
