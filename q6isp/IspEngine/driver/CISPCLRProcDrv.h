// The colour-processing block's interface: local tone mapping, the gain-offset-clip, colour
// matrix, 3-D look-up and gamma stages, the histograms and thumbnails, colour conversion, local
// contrast, and the back half (SBM, HPP, luma sharpening, CPP, back-end histogram, HDEC, CSC1,
// tiles). Other subsystems hold this type and call it by slot: the order below is the contract.
#pragma once

#include <cstdint>

#include "q6isp/IspEngine/driver/CISPDriver.h"
#include "q6isp/IspEngine/driver/block_driver_types.h"

class CISPCLRProcDrv : public CISPDriver {
 public:
  using CISPDriver::CISPDriver;

  // 1-5: CObject's; 6 Reset: CISPDriver's.
  virtual void DMAInfo() const {}                                                    // 7
  virtual void HostMetaDataDMAConfigInfoSet(unsigned long, sCIspMetaDataShared*) {}  // 8
  virtual int Standby(bool on) = 0;                                                  // 9
  virtual void Reserved10() = 0;                                                     // 10
  virtual void SBMwMixCSCOffsetSet(const int pre[3], const int post[3]) = 0;         // 11
  virtual void SBMwMixCSCCoefficientsSet(const short c[9]) = 0;                      // 12
  virtual void SBMWMixMemAccess(uint16_t* data, uint16_t first, uint16_t count,
                                bool write) = 0;                                           // 13
  virtual void IOConfigSBM(uint16_t inW, uint16_t inH, uint16_t outW, uint16_t outH) = 0;  // 14
  virtual void BEConfig(bool a, bool b) = 0;                                               // 15
  virtual void BEHDRConfig(uint32_t a, bool b) = 0;                                        // 16
  virtual void LTCEnable(bool on) = 0;                                                     // 17
  virtual void LTMGTCEnable(bool on) = 0;                                                  // 18
  virtual void LTMGlobalCCMEnable(bool on) = 0;                                            // 19
  virtual void LTMCCMEnable(bool on) = 0;                                                  // 20
  virtual void LTMCCMMidLuminance(uint16_t m) = 0;                                         // 21
  virtual void LTMHorzFiltEnable(bool on) = 0;                                             // 22
  virtual void LTMLinFiltCoeffSet(const short c[3]) = 0;                                   // 23
  virtual void LTMBypass(bool bypass) = 0;                                                 // 24
  virtual bool IsLTMBypass() = 0;                                                          // 25
  virtual bool IsLTCEnable() = 0;                                                          // 26
  virtual void GOC1Bypass(bool bypass) = 0;                                                // 27
  virtual void GOC1GainsSet(const uint32_t g[3]) = 0;                                      // 28
  virtual void GOC1GainsGet(uint16_t g[3]) = 0;                                            // 29
  virtual void GOC1OffsetSet(const int pre[3], const int post[3]) = 0;                     // 30
  virtual void GOC1OffsetGet(int pre[3], int post[3]) = 0;                                 // 31
  virtual void GOC1ClipSet(const int min[3], const uint32_t max[3]) = 0;                   // 32
  virtual void GOC1ClipGet(int min[3], uint32_t max[3]) = 0;                               // 33
  virtual void GOC1ClipCountGet(uint32_t low[3], uint32_t high[3]) = 0;                    // 34
  virtual void CCMBypass(bool bypass) = 0;                                                 // 35
  virtual void CCMCoefficientsSet(const short c[9]) = 0;                                   // 36
  virtual void CCMCoefficientsGet(short c[9]) = 0;                                         // 37
  virtual void CCMOffsetSet(const int pre[3], const int post[3]) = 0;                      // 38
  virtual void CCMOffsetGet(int pre[3], int post[3]) = 0;                                  // 39
  virtual void CCMClipSet(const int min[3], const uint32_t max[3]) = 0;                    // 40
  virtual void CCMClipGet(int min[3], uint32_t max[3]) = 0;                                // 41
  virtual void CCMClipCountGet(uint32_t low[3], uint32_t high[3]) = 0;                     // 42
  virtual void CSCBypass(bool bypass) = 0;                                                 // 43
  virtual void CSCCoefficientsSet(const short c[9]) = 0;                                   // 44
  virtual void CSCCoefficientsGet(short c[9]) = 0;                                         // 45
  virtual void CSCOffsetSet(const int pre[3], const int post[3]) = 0;                      // 46
  virtual void CSCOffsetGet(int pre[3], int post[3]) = 0;                                  // 47
  virtual void CSCClipSet(const int min[3], const uint32_t max[3]) = 0;                    // 48
  virtual void CSCClipGet(int min[3], uint32_t max[3]) = 0;                                // 49
  virtual void CSCClipCountGet(uint32_t low[3], uint32_t high[3]) = 0;                     // 50
  virtual void GammaBypass(bool bypass) = 0;                                               // 51
  virtual bool IsGammaBypass() = 0;                                                        // 52
  virtual void GammaMemAccess(uint16_t* data, uint16_t first, uint16_t component, uint16_t count,
                              bool write) = 0;                                         // 53
  virtual void GOC2Bypass(bool bypass) = 0;                                            // 54
  virtual void GOC2GainsSet(const uint32_t g[3]) = 0;                                  // 55
  virtual void GOC2GainsGet(uint16_t g[3]) = 0;                                        // 56
  virtual void GOC2OffsetSet(const int pre[3], const int post[3]) = 0;                 // 57
  virtual void GOC2OffsetGet(int pre[3], int post[3]) = 0;                             // 58
  virtual void GOC2ClipSet(const int min[3], const uint32_t max[3]) = 0;               // 59
  virtual void GOC2ClipGet(int min[3], uint32_t max[3]) = 0;                           // 60
  virtual void GOC2ClipCountGet(uint32_t low[3], uint32_t high[3]) = 0;                // 61
  virtual void CLUTBypass(bool bypass) = 0;                                            // 62
  virtual bool IsCLUTBypass() = 0;                                                     // 63
  virtual void HistBypass(bool bypass) = 0;                                            // 64
  virtual bool IsHistBypass() = 0;                                                     // 65
  virtual void Reserved66() = 0;                                                       // 66
  virtual void HistConfig(uint32_t a, uint32_t b) = 0;                                 // 67
  virtual void HistRegionSet(uint16_t x0, uint16_t y0, uint16_t x1, uint16_t y1) = 0;  // 68
  virtual void HistRegionGet(sBTRect* r) = 0;                                          // 69
  virtual void HistScaleOffsetSet(const uint32_t scale[3], const int offset[3]) = 0;   // 70
  virtual void HistScaleOffsetGet(uint32_t scale[3], int offset[3]) = 0;               // 71
  virtual void HistMemAccess(uint32_t* data, uint16_t first, uint16_t count) = 0;      // 72
  virtual void LTMRegionSet(uint16_t x0, uint16_t y0, uint16_t x1, uint16_t y1) = 0;   // 73
  virtual void LTMRegionGet(sBTRect* r) = 0;                                           // 74
  virtual void LTMGridConfig(int ox, int oy, uint16_t sx, uint16_t sy) = 0;            // 75
  virtual void LTMGridSizeSet(uint16_t nx, uint16_t ny) = 0;                           // 76
  virtual void LTMBorderReplicationEnable(bool on) = 0;                                // 77
  virtual void LTMCompGainConfig(uint16_t a, uint16_t b) = 0;                          // 78
  virtual void LTMCoeffAvgYSet(const short c[3]) = 0;                                  // 79
  virtual void LTMCoeffAvgYGet(short c[3]) = 0;                                        // 80
  virtual void LTMCoeffMaxYSet(const uint16_t c[3]) = 0;                               // 81
  virtual void LTMCoeffMaxYGet(uint16_t c[3]) = 0;                                     // 82
  virtual void LTMPinWhiteEnable(bool on) = 0;                                         // 83
  virtual void LTMwMixLUTEnable(bool on) = 0;                                          // 84
  virtual void LTMSelMixSet(eCLRProcLTMConfigSelMix mix) = 0;                          // 85
  virtual void LTMLumaShiftSet(uint8_t shift) = 0;                                     // 86
  virtual void BlendWeightWhiteLUTSet() = 0;                                           // 87
  virtual void CompGainMemAccess(uint16_t* data, uint16_t first, uint16_t count,
                                 bool write) = 0;                                              // 88
  virtual void WMixMemAccess(uint16_t* data, uint16_t first, uint16_t count, bool write) = 0;  // 89
  virtual void CLutBypass(bool bypass) = 0;                                                    // 90
  virtual void CLutConfig(bool a, bool b) = 0;                                                 // 91
  virtual void CLutOffsetSet(const int pre[3], const int post[3]) = 0;                         // 92
  virtual void CLutMemAccess(uint16_t* data, uint16_t first, uint16_t count,
                             eClrProcCLUT_CLUTMemConfig_Component c, bool write) = 0;  // 93
  virtual void CLutPreGammaAccess(uint16_t* data, uint16_t first, uint16_t count,
                                  eClrProcCLUT_PreGammaMemConfig_Component c,
                                  bool write) = 0;  // 94
  virtual void YSHBypass(bool bypass) = 0;          // 95
  virtual void YSHProcess(q6isp::sMetaData* meta, uint8_t strength, uint32_t gainWord, uint32_t,
                          uint16_t, uint32_t, uint32_t, bool, bool, uint16_t spreadWord, bool,
                          float n, float, bool nScaling, bool, bool tableA) = 0;  // 96
  virtual void LCEProcess(uint8_t strength, uint16_t a, uint16_t b, uint16_t c, float, float, bool,
                          bool mode, bool gainFields) = 0;                                   // 97
  virtual void CPPBypass(bool bypass) = 0;                                                   // 98
  virtual void BHistBypass(bool bypass) = 0;                                                 // 99
  virtual void HDECBypass(bool bypass) = 0;                                                  // 100
  virtual void HPPBypass(bool bypass) = 0;                                                   // 101
  virtual void HPPConfig(uint8_t nx, uint8_t ny, sBTRegion* r, bool e) = 0;                  // 102
  virtual void SBMBypass(bool bypass) = 0;                                                   // 103
  virtual void SBMConfig(uint16_t, uint16_t, uint32_t, uint32_t, bool, bool) = 0;            // 104
  virtual void LocalHistogramEnable(bool on) = 0;                                            // 105
  virtual void GlobalHistogramEnable(bool on) = 0;                                           // 106
  virtual void GlobalHistogramOffsetScaleSet(const uint16_t a[4], const uint16_t b[4]) = 0;  // 107
  virtual void BHistRegionSet(uint16_t x0, uint16_t y0, uint16_t x1, uint16_t y1) = 0;       // 108
  virtual void BHistRegionGet(sBTRect* r) = 0;                                               // 109
  virtual void BHistMemAccess(uint32_t* data, uint16_t first, uint16_t count) = 0;           // 110
  virtual void ThumbnailRegionSet(uint16_t x0, uint16_t y0, uint16_t x1, uint16_t y1) = 0;   // 111
  virtual void ThumbnailRegionGet(sBTRect* r) = 0;                                           // 112
  virtual void LocalHistRegionSet(uint16_t x0, uint16_t y0, uint16_t x1, uint16_t y1) = 0;   // 113
  virtual void LocalHistRegionGet(sBTRect* r) = 0;                                           // 114
  virtual void GlobalHistRegionSet(uint16_t x0, uint16_t y0, uint16_t x1, uint16_t y1) = 0;  // 115
  virtual void GlobalHistRegionGet(sBTRect* r) = 0;                                          // 116
  virtual void ThumbnailEnable(uint16_t n, bool on) = 0;                                     // 117
  virtual void ThumbnailConfig(uint16_t n, eCLRProcHITHThumbnailGenSel gen,
                               eCLRProcHITHThumbnailInputSel in) = 0;        // 118
  virtual void ThumbnailDownsampleFactorSet(uint16_t fx, uint16_t fy) = 0;   // 119
  virtual void LocalHistogramConfig(eCLRProcHITHLocalHistInputSel sel) = 0;  // 120
  virtual void LocalHistogramBlockSizeSet(uint16_t w, uint16_t h) = 0;       // 121
  virtual void LocalHistogramBlockSizeSet(uint16_t a, uint16_t b, uint16_t c,
                                          uint16_t d) = 0;                           // 122
  virtual void LocalHistogramOffsetScaleSet(uint16_t offset, uint16_t scale) = 0;    // 123
  virtual void LocalHistogramOffsetScaleGet(uint16_t* offset, uint16_t* scale) = 0;  // 124
  virtual void LocalHistogramShiftSet(uint8_t shift) = 0;                            // 125
  virtual void CPPHueSatLutEnable(bool on) = 0;                                      // 126
  virtual void TileBypass(bool bypass) = 0;                                          // 127
  virtual void TileConfig(uint32_t a, bool b) = 0;                                   // 128
  virtual void LCEBypass(bool bypass) = 0;                                           // 129
  virtual void BECSC1Bypass(bool bypass) = 0;                                        // 130
};
