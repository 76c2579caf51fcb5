// The raw-domain back end of one channel: the two raw-scale paths (defect and phase-detect pixel
// correction, linearisation, black level), white-balance gain and lens shading, the raw noise
// filter, highlight recovery, purple-fringe correction, demosaic, colour conversion, gamma, the
// full-size scaler, the multi-band noise reduction and the SBS unit. Operations change only the
// shadow and the stored noise-filter and scaler state; the engine uploads the shadow with the
// frame's job. One class over several files: life cycle and forwarding (CISPRawProcDrvQ8.cpp),
// highlight recovery, purple fringe and RVF (raw_proc_highlight.cpp), the raw noise filter, MBNR
// and SBS (raw_proc_noise.cpp), demosaic, colour and scaler (raw_proc_scaler.cpp). The order of
// the virtual operations is the contract.
#pragma once

#include <array>
#include <cstdint>

#include "q6isp/IspEngine/driver/CISPRawProcDrv.h"
#include "q6isp/IspEngine/driver/Q8/CISPRawScaleDrvQ8.h"
#include "q6isp/IspEngine/driver/Q8/ShadowRegisters.h"
#include "q6isp/IspEngine/driver/raw_proc_records.h"

namespace q6isp {
struct sMetaData;
}
struct sHRMetaData;

class CISPRawProcDrvQ8 : public CISPRawProcDrv {
 public:
  static constexpr unsigned kRadialGains = 257;

  CISPRawProcDrvQ8(const char* name, CObject* parent, CIspHWRegConfigQ8* shadow);
  ~CISPRawProcDrvQ8() override;

  int Reset() override;                                                                        // 6
  void DMAInfo() const override {}                                                             // 7
  void HostMetaDataDMAConfigInfoSet(unsigned long, sCIspMetaDataShared*) override {}           // 8
  virtual CISPGOCDrvQ8* WBGDrvGet() { return wbg_; }                                           // 9
  virtual CISPLSCDrvQ8* LSCDrvGet() { return lsc_; }                                           // 10
  virtual CISPGOCDrvQ8* BLCGet(uint32_t inst);                                                 // 11
  virtual CISPRawScaleDrvQ8* RawScaleGet(uint32_t inst);                                       // 12
  virtual void BlockInit();                                                                    // 13
  virtual int Standby(bool) { return 0; }                                                      // 14
  virtual void SetFirstPixel(eFEFirstPixelType first);                                         // 15
  virtual void IOConfig(const sRawProcIOConfig* in, const sRawProcIOConfig* out);              // 16
  virtual void PDCBypass(bool bypass, uint32_t inst);                                          // 17
  virtual bool IsPDCBypass();                                                                  // 18
  virtual void DPCDisable();                                                                   // 19
  virtual void DPCRegionSet(uint16_t, uint16_t, uint16_t, uint16_t) {}                         // 20
  virtual void DPCRegionGet(q6isp::wire::sBTRect*) {}                                          // 21
  virtual void DPCInputStaticTableConfig(uint32_t address);                                    // 22
  virtual void DPCOutputConfig(uint32_t address);                                              // 23
  virtual void DynamicDPCOutputConfig(bool enable, uint32_t address);                          // 24
  virtual void DPCDefectivePixelCountGet(uint32_t* a, uint32_t* b, uint32_t* c, uint32_t* d);  // 25
  virtual void DPCConfigSettings(const sRawProcDPCQ4Settings* settings);                       // 26
  virtual void DPCConfig(const sRawProcDPCQ4Config* config);                                   // 27
  virtual void HRBypass(bool bypass);                                                          // 28
  virtual bool IsHRBypass();                                                                   // 29
  virtual void HRLutAccess(uint16_t*, bool) {}                                                 // 30
  virtual void HRConfigSet(const sHRMetaData* unused);                                         // 31
  virtual void SLINBypass(bool bypass);                                                        // 32
  virtual void FPNRBypass(bool bypass);                                                        // 33
  virtual void SlinEnable(bool enable);                                                        // 34
  virtual void SLinMemAccess(eColorChannel channel, uint32_t* data, uint32_t offset, uint32_t count,
                             bool write);                                                  // 35
  virtual void SLinOffsetInSet(eColorChannel channel, int32_t value);                      // 36
  virtual void ZeroBiasSet(uint16_t bias);                                                 // 37
  virtual void CheckProcessingStart() {}                                                   // 38
  virtual void RNFBypass(bool bypass);                                                     // 39
  virtual bool IsRNFBypass();                                                              // 40
  virtual void RNFConfig(bool a, bool b, bool c, bool d);                                  // 41
  virtual void RNFBypassThresholdSet(uint16_t t1, uint16_t t2, uint16_t t3, uint16_t t4);  // 42
  virtual void RNFBinningModeSet(uint8_t h, uint8_t v);                                    // 43
  virtual void MBNRBinningModeSet(uint8_t h, uint8_t v);                                   // 44
  virtual void RNFRegionSet(uint16_t, uint16_t, uint16_t, uint16_t) {}                     // 45
  virtual void RNFRegionGet(q6isp::wire::sBTRect*) {}                                      // 46
  virtual void RNFOptCenterSet(uint16_t x, uint16_t y);                                    // 47
  virtual void MBNROptCenterSet(uint16_t x, uint16_t y);                                   // 48
  virtual void RNFRadiusScaleSet(uint16_t scale);                                          // 49
  virtual void RNFRadialGainsSet(const uint16_t* gains);                                   // 50
  virtual void RNFRadialGainsInit(const uint16_t* gains);                                  // 51
  virtual void RNFRadialGainsGet(uint16_t* gains);                                         // 52
  virtual void RNFCoefficientsGet(uint32_t, int32_t*) {}                                   // 53
  virtual void RNFCoefficientsSet(uint32_t, const int32_t*) {}                             // 54
  virtual void Reserved54() {}                                                             // 55
  virtual void Reserved55() {}                                                             // 56
  virtual void RNFProcess(uint32_t sensorId, bool noiseFlag, uint8_t strength, uint16_t,
                          uint16_t gain1, uint16_t gain2, uint32_t gain3, uint16_t exposureWord,
                          uint32_t, const uint16_t* colourGains, uint32_t, uint32_t noiseWord5,
                          bool modeFlag, bool processingFlag, uint16_t noiseWord1, bool, bool,
                          uint32_t, bool, bool fixedScale);                       // 57
  virtual void RNFApply(bool boost, uint8_t strength);                            // 58
  virtual void GetSTSParam(sRNFSTSParam* out);                                    // 59
  virtual void RVFBypass(bool bypass);                                            // 60
  virtual void HRDBypass(bool bypass);                                            // 61
  virtual void HRDProcess(const q6isp::sMetaData* md, uint8_t strength);          // 62
  virtual void DemosaicBypass(bool bypass);                                       // 63
  virtual void DemosaicSetInputSel(uint32_t) {}                                   // 64
  virtual void DemosaicGNUMode2Config(const sRGBProcGNUMode2Settings* settings);  // 65
  virtual void DemosaicGetSettings(sRGBProcDemosaicRegSettings* settings);        // 66
  virtual void DemosaicInit();                                                    // 67
  virtual void DemosaicRadialGainsSet(const uint16_t* gains);                     // 68
  virtual void DemosaicOptCenterSet(uint16_t x, uint16_t y);                      // 69
  virtual void DemosaicRadiusScaleSet(uint16_t scale);                            // 70
  virtual void DemosaicGainAdaptiveSet(uint32_t, uint32_t, uint32_t, uint32_t, uint32_t, uint32_t,
                                       uint32_t, uint32_t, uint32_t, uint32_t, uint32_t, uint32_t,
                                       uint32_t, uint32_t);                          // 71
  virtual void DemosaicNoiseStdGet(uint32_t* std, uint16_t* level, uint8_t* count);  // 72
  virtual void CSCBypass(bool bypass);                                               // 73
  virtual void GammaBypass(bool bypass);                                             // 74
  virtual void CSC2Bypass(bool bypass);                                              // 75
  virtual void FSCLBypass(bool bypass);                                              // 76
  virtual void FSCLModeSet(eFSCLMode mode);                                          // 77
  virtual void FSCLDotFixEnable(bool enable);                                        // 78
  virtual void FSCLChromaSuppressEnable(bool enable);                                // 79
  virtual void ScalerCoeffYHorzAccess(int16_t* coefficients, bool write);            // 80
  virtual void ScalerCoeffCHHorzAccess(int16_t* coefficients, bool write);           // 81
  virtual void ScalerCoeffYVertAccess(int16_t* coefficients, bool write);            // 82
  virtual void ScalerCoeffCHVertAccess(int16_t* coefficients, bool write);           // 83
  virtual void SetFsclHDecCoeff(const int16_t* coefficients);                        // 84
  virtual void FsclDotDetectLUTAccess(uint16_t* thresholds, bool write);             // 85
  virtual void FsclCSCoeffAccess(uint8_t (*coefficients)[4], bool write);            // 86
  virtual void SetFsclCCGray(uint16_t a, uint16_t b);                                // 87
  virtual void FsclHFCoeffAccess(int8_t (*coefficients)[3], bool write);             // 88
  virtual void FsclTargetMixMemAccess(uint8_t* table, uint16_t select, bool write);  // 89
  virtual void FsclHFMemAccess(uint16_t* table, uint16_t select, bool write);        // 90
  virtual void FsclLumMemAccess(uint16_t* table, uint16_t select, bool write);       // 91
  virtual void FsclOriMemAccess(uint16_t* table, bool write);                        // 92
  virtual void SetPictureSize(uint32_t offX, uint32_t offY, uint16_t inW, uint16_t inH,
                              uint16_t outW, uint16_t outH, uint16_t, bool forceScale);  // 93
  virtual void SrcFrameSizeSet(uint16_t srcW, uint16_t srcH, uint16_t w, uint16_t h,
                               uint32_t inst);  // 94
  virtual void FsclBlockInit();                 // 95
  virtual void FsclProcess(uint32_t sensorId, uint32_t setting, uint16_t, uint16_t, uint32_t,
                           uint16_t zoomIndex, uint32_t gain);  // 96
  virtual void FsclApply(bool natural);                         // 97
  virtual void RVFConfig(const sRVFConfig* config);             // 98
  virtual void HRDConfig(const sHRDConfig* config, const sBCFPurpleFringeCoeff* fringe,
                         eFEFirstPixelType first, bool fixedKernels, bool, bool);  // 99
  virtual void PDCSetFP(const PDAF::ISP::PDC& record);                             // 100
  virtual void PDCSetConfigFP(const PDAF::ISP::PDC& record);                       // 101
  virtual bool IsFPCEnabled(uint32_t inst);                                        // 102
  virtual bool IsDPCEnabled();                                                     // 103
  virtual void CSCCoefficientsSet(const int16_t* coefficients);                    // 104
  virtual void RsmProcCSC2Get(int16_t* coefficients);                              // 105
  virtual void HFFBypass(bool) {}                                                  // 106
  virtual void HFFConfig(const void*) {}                                           // 107
  virtual void MBNRBypass(bool bypass);                                            // 108
  virtual void MBNRSetup(uint16_t mode, bool, bool);                               // 109
  virtual void MBNRConfig(const q6isp::sMetaData* md, uint8_t mbnrMode, uint8_t keepGate,
                          uint16_t* table1, int16_t* table2, float noiseScale, float gainDivisor,
                          uint16_t paramLo, uint16_t paramHi,
                          bool strongGate);                                             // 110
  virtual void Reserved110() {}                                                         // 111
  virtual void MBNRCSC1CoeffSet(const int16_t*) {}                                      // 112
  virtual void MBNRCSC2CoeffSet(const int16_t*) {}                                      // 113
  virtual void MBNRNFCoeffSet(const int8_t* a, const int8_t* b);                        // 114
  virtual void SBSBypass(bool bypass);                                                  // 115
  virtual void SBSSetup(bool, bool, bool sbsMode);                                      // 116
  virtual void SBSConfig(const void*) {}                                                // 117
  virtual void LTMCompCoeffAvgYSet(const void*) {}                                      // 118
  virtual void LTMCompCoeffMaxYSet(const void*) {}                                      // 119
  virtual void PostLTMLutMemAccess(uint16_t*, bool) {}                                  // 120
  virtual void LTMCompWMixLutMemAccess(uint16_t*, bool) {}                              // 121
  virtual void PostLTMCSC1CoefficientsSet(const int16_t*) {}                            // 122
  virtual void PDPBypass(bool bypass, uint32_t inst);                                   // 123
  virtual bool IsPDPBypass(uint32_t inst);                                              // 124
  virtual void PDPSet(const PDAF::Sensor& sensor, const PDAF::ISP::PDP::Input& input);  // 125
  virtual void PDPSetParams(const PDAF::ISP::PDP& record, int dx, int dy);              // 126
  virtual void PDPSetBlackLevel(int16_t level);                                         // 127
  virtual void CCFBypass(bool) {}                                                       // 128
  virtual void CCFBlockInit() {}                                                        // 129
  virtual void CCFProcess() {}                                                          // 130
  virtual void CCFCoeffGet(void*) {}                                                    // 131
  virtual void CCFInvStdMemAccess(uint32_t*, bool) {}                                   // 132
  virtual void CCFOptCenterSet(uint16_t, uint16_t) {}                                   // 133
  virtual void CCFRadiusScaleSet(uint16_t) {}                                           // 134
  virtual void CCFRadialGainsSet(const uint16_t*) {}                                    // 135
  virtual void CCFBinningModeSet(uint8_t, uint8_t) {}                                   // 136
  virtual void FHSBypass(bool bypass, uint32_t inst);                                   // 137
  virtual void FHSConfig(uint16_t a, uint16_t b, uint32_t inst);                        // 138
  virtual void DualRsclCropConfig(uint8_t mask, const sDualRsclCropConfigInfo* info);   // 139
  virtual void DualRsclMergeConfig(bool enable, const sDualRsclMergeConfigInfo* info);  // 140
  virtual void RsmProcLPoutSelect(uint32_t select);                                     // 141
  virtual void HRParamSet(sHRout* out, float gainA, const float* wbGains, float gainB,
                          uint16_t maxLevel, float ratio, uint32_t binX, uint32_t binY);  // 142
  virtual void HRrcvLUTSet(const uint16_t* lut);                                          // 143
  virtual void HRInBlendLUTSet(const uint16_t* lut);                                      // 144
  virtual void HRSoftClipLUTSet(const uint16_t* lut);                                     // 145
  virtual void HRBlockInit();                                                             // 146

 private:
  CISPRawScaleDrvQ8* Path(uint32_t inst) { return inst != 0 ? rscl1_ : rscl0_; }
  uint32_t* Block(uint32_t offset);
  void LoadDefaults();
  // Raw noise filter steps (raw_proc_noise.cpp).
  void StoreKernels(float weight);
  void StoreNoiseTables(const uint32_t* std, uint32_t scale, const uint32_t* planeScales);
  void StoreSTSDefaults(uint32_t totalGain);
  void WriteRNFKernelRegisters();
  void WriteRadialCurves(uint8_t strength);
  void WriteSTSParam(bool boost);
  // Purple fringe (raw_proc_highlight.cpp).
  void WriteFringeKernels(const sHRDConfig& config, const sBCFPurpleFringeCoeff& fringe,
                          eFEFirstPixelType first, bool defaultKernels);

  ShadowRegisters regs_;
  [[maybe_unused]] uint32_t section_;
  CISPRawScaleDrvQ8* rscl0_ = nullptr;
  CISPRawScaleDrvQ8* rscl1_ = nullptr;
  CISPGOCDrvQ8* wbg_ = nullptr;
  CISPLSCDrvQ8* lsc_ = nullptr;
  uint32_t clearedWord_ = 0;
  // Raw noise filter state.
  std::array<uint16_t, kRadialGains> radialGains_{};
  std::array<std::array<int32_t, 9>, 4> kernels_{};
  std::array<std::array<uint32_t, 33>, 4> noiseTables_{};
  sRNFSTSParam sts_{};
  // Full-size scaler state.
  std::array<uint16_t, 33> dotDetect_{};
  std::array<uint8_t, 16> chromaSuppress_{};
  std::array<uint16_t, 129> highFrequency_{};
};
