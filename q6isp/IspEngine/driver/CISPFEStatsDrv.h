// The front-end statistics block's interface: the AE/AWB and AF windows and filters, the
// histograms, row and column sums, tiles, thumbnails, local histograms, pixel filters, the
// statistics colour matrices, decimation, the SLin table, the stage drivers of the pipe, and the
// read-back of results. Other subsystems hold this type and call it by slot: the order below is
// the contract.
#pragma once

#include <cstdint>

#include "q6isp/IspEngine/driver/CISPDriver.h"
#include "q6isp/IspEngine/driver/block_driver_types.h"

class CIspHWRegConfig;
class CISPGOCDrvQ8;
class CISPLSCDrvQ8;
class CISPPDPDrvQ8;

namespace q6isp {
struct _AEAWB_Stat_Elem;
struct _AF_Stat_Elem_Q8;
struct _AF_Stat_Elem_8Bit_Q8;
struct _FE_3A_Stats_Q8;
struct sFEStatCSCConfig;
struct sFEStatCSC2Config;
struct sFEStatColorHistConfig;
}  // namespace q6isp

class CISPFEStatsDrv : public CISPDriver {
 public:
  using CISPDriver::CISPDriver;

  // 1-5: CObject's; 6 Reset: CISPDriver's.
  /// The configuration that the statistics results are read back from.
  virtual void SetReadRegConfig(CIspHWRegConfig* config) { pReadRegConfig = config; }  // 7
  virtual void DMAInfo() const {}                                                      // 8
  virtual void HostMetaDataDMAConfigInfoSet(unsigned long, sCIspMetaDataShared*) {}    // 9
  virtual void RegisterBankSelect(uint32_t) {}                                         // 10
  virtual int Standby(bool on) = 0;                                                    // 11
  virtual void Config(uint16_t width, uint16_t height, eFEFirstPixelType fp, uint16_t w2,
                      uint16_t h2) = 0;                                           // 12
  virtual void StatBESrcFrameSizeSet(uint16_t w, uint16_t h) = 0;                 // 13
  virtual void AWBAEStatsGet(q6isp::_AEAWB_Stat_Elem* e, uint16_t i) = 0;         // 14
  virtual void AFStatsGet_8Bit(q6isp::_AF_Stat_Elem_8Bit_Q8* e, uint16_t i) = 0;  // 15
  virtual void AFStatsGet(q6isp::_AF_Stat_Elem_Q8* e, uint16_t i) = 0;            // 16
  virtual void StatsHdrGet(q6isp::_FE_3A_Stats_Q8* h) = 0;                        // 17
  virtual void StatsAFHdrUpdate(q6isp::_FE_3A_Stats_Q8* h) = 0;                   // 18
  virtual void AWBAECongfig(uint32_t i, bool on) = 0;                             // 19
  virtual bool IsAWBAEWindowEnable(uint32_t i) = 0;                               // 20
  virtual void AWBAEWindowCongfig(uint32_t i, uint16_t x0, uint16_t y0, uint16_t x1,
                                  uint16_t y1) = 0;  // 21
  virtual void AWBAEPixelFilterSel(uint32_t i, uint8_t a, uint8_t b, uint8_t c,
                                   uint8_t d) = 0;  // 22
  virtual void AFCongfig(uint32_t i, bool on) = 0;  // 23
  virtual bool IsAFWindowEnable(uint32_t i) = 0;    // 24
  virtual void AFWindowCongfig(uint32_t i, uint16_t x0, uint16_t y0, uint16_t x1,
                               uint16_t y1) = 0;                                              // 25
  virtual void HistogramEnable(bool on) = 0;                                                  // 26
  virtual void HistogramConfig(eFEStatsColor c) = 0;                                          // 27
  virtual void HistogramConfigGet(eFEStatsColor* c) = 0;                                      // 28
  virtual void HistogramScaleOffsetSet(uint32_t i, uint32_t scale, uint16_t offset) = 0;      // 29
  virtual void HistogramScaleOffsetGet(uint32_t i, uint32_t* scale, uint16_t* offset) = 0;    // 30
  virtual void HistogramRegionSet(uint16_t x0, uint16_t y0, uint16_t x1, uint16_t y1) = 0;    // 31
  virtual void Histogram0BEnable(bool on) = 0;                                                // 32
  virtual void Histogram0BConfig(eFEStatsColor c) = 0;                                        // 33
  virtual void Histogram0BConfigGet(eFEStatsColor* c) = 0;                                    // 34
  virtual void Histogram0BScaleOffsetSet(uint32_t i, uint32_t scale, uint16_t offset) = 0;    // 35
  virtual void Histogram0BScaleOffsetGet(uint32_t i, uint32_t* scale, uint16_t* offset) = 0;  // 36
  virtual void Histogram0BRegionSet(uint16_t x0, uint16_t y0, uint16_t x1, uint16_t y1) = 0;  // 37
  virtual void Histogram1Enable(bool on) = 0;                                                 // 38
  virtual void Histogram1ScaleOffsetSet(uint32_t i, uint32_t scale, uint16_t offset) = 0;     // 39
  virtual void Histogram1ScaleOffsetGet(uint32_t i, uint32_t* scale, uint16_t* offset) = 0;   // 40
  virtual void Histogram1RegionSet(uint16_t x0, uint16_t y0, uint16_t x1, uint16_t y1) = 0;   // 41
  virtual void ColorHistogramEnable(bool on) = 0;                                             // 42
  virtual void ColorHistogramConfig(eFEStatsColor c) = 0;                                     // 43
  virtual void ColorHistogramDBOffsetSet(const int o[3]) = 0;                                 // 44
  virtual void ColorHistogramDBGainSet(const int g[3]) = 0;                                   // 45
  virtual void ColorHistogramRegionSet(uint16_t x0, uint16_t y0, uint16_t x1,
                                       uint16_t y1) = 0;              // 46
  virtual void ColorHistograLumaThresholdSet(int i, uint16_t t) = 0;  // 47
  virtual void ColorHistograZoomPanControl(uint16_t a, uint16_t b, uint16_t c,
                                           uint16_t d) = 0;                                  // 48
  virtual void LumaRowSumEnable(bool on) = 0;                                                // 49
  virtual void LumaColSumEnable(bool on) = 0;                                                // 50
  virtual void LumaRowSumRegionSet(uint16_t x0, uint16_t y0, uint16_t x1, uint16_t y1) = 0;  // 51
  virtual void TileRegisonSet(uint16_t x0, uint16_t y0, uint16_t x1, uint16_t y1) = 0;       // 52
  virtual void TileIntervalSet(uint16_t a, uint16_t b) = 0;                                  // 53
  virtual void TilePixelFilterSel(uint8_t a, uint8_t b, uint8_t c, uint8_t d) = 0;           // 54
  virtual void DPREnable(bool on) = 0;                                                       // 55
  virtual void DPRThresholdSet(uint16_t threshold) = 0;                                      // 56
  virtual uint32_t DefectivePixelsGet(eFEStatsChannel ch) = 0;                               // 57
  virtual void PixelFilterConfig(uint32_t i, eFEStatsColor c, eFEStatsPFCondSel s,
                                 bool b) = 0;  // 58
  virtual void PixelFilterWinConfig(uint32_t i, uint32_t a, uint32_t b, uint32_t c, uint32_t d,
                                    int e, int f, int g, int h) = 0;                     // 59
  virtual void PixelFilterLumaMinMaxConfig(uint32_t i, uint16_t min, uint16_t max) = 0;  // 60
  virtual void RegionGet(eCFEStatComponent c, sBTRect* r) = 0;                           // 61
  virtual void AWBAEWindowGet(uint32_t i, sBTRect* r) = 0;                               // 62
  virtual void AFWindowGet(uint32_t i, sBTRect* r) = 0;                                  // 63
  virtual void ColorHistMemAccess(uint32_t* data, uint32_t first, uint32_t count,
                                  bool write) = 0;  // 64
  virtual void ComponentHistMemAccess(uint32_t* data, uint32_t first, uint32_t count,
                                      bool write) = 0;  // 65
  virtual void ComponentHist1MemAccess(uint32_t* data, uint32_t first, uint32_t count,
                                       bool write) = 0;                                     // 66
  virtual void CCMCoefficientsSet(const short c[9]) = 0;                                    // 67
  virtual void CCMCoefficientsGet(short c[9]) = 0;                                          // 68
  virtual void CCMOffsetSet(const int pre[3], const int post[3]) = 0;                       // 69
  virtual void CCMOffsetGet(int pre[3], int post[3]) = 0;                                   // 70
  virtual void GammaOffsetSet(const int pre[3], const int post[3]) = 0;                     // 71
  virtual void GammaOffsetGet(int pre[3], int post[3]) = 0;                                 // 72
  virtual void CSCOffsetSet(const int pre[3], const int post[3]) = 0;                       // 73
  virtual void CSCOffsetGet(int pre[3], int post[3]) = 0;                                   // 74
  virtual void AWBAEStatsDBOffsetSet(const int o[6][3]) = 0;                                // 75
  virtual void AWBAEStatsDBOffsetGet(int o[6][3]) = 0;                                      // 76
  virtual void AWBAEStatsDBGainSet(const int g[6][3]) = 0;                                  // 77
  virtual void AWBAEStatsDBGainGet(int g[6][3]) = 0;                                        // 78
  virtual void CSCSet(q6isp::sFEStatCSCConfig* s) = 0;                                      // 79
  virtual void CSCGet(q6isp::sFEStatCSCConfig* s) = 0;                                      // 80
  virtual void csc2CoefficientsSet(const short c[9]) = 0;                                   // 81
  virtual void csc2CoefficientsGet(short c[9]) = 0;                                         // 82
  virtual void CSC2OffsetSet(const int pre[3], const int post[3]) = 0;                      // 83
  virtual void CSC2OffsetGet(int pre[3], int post[3]) = 0;                                  // 84
  virtual void CSC2Set(q6isp::sFEStatCSC2Config* s) = 0;                                    // 85
  virtual void CSC2Get(q6isp::sFEStatCSC2Config* s) = 0;                                    // 86
  virtual void SetColorHistConfig(q6isp::sFEStatColorHistConfig* c) = 0;                    // 87
  virtual void GetColorHistConfig(q6isp::sFEStatColorHistConfig* c) = 0;                    // 88
  virtual void SetCSCGamma(uint16_t* curve, uint16_t count) = 0;                            // 89
  virtual void SetAF2DFilterCoef(const short* c) = 0;                                       // 90
  virtual void GetAF2DFilterCoef(short* c) = 0;                                             // 91
  virtual void AFbayerYCSCCoeffSet(const short c[3]) = 0;                                   // 92
  virtual void AFbayerYCSCCoeffGet(short c[3]) = 0;                                         // 93
  virtual void AFHorzFiltCoefSet(const short c[4][4]) = 0;                                  // 94
  virtual void AFHorzFiltCoefGet(short c[4][4]) = 0;                                        // 95
  virtual void AFHorzFiltEnableSet(bool a, bool b, bool c, bool d) = 0;                     // 96
  virtual void AFHorzFiltSumModeSet(uint16_t mask, bool a, bool b, bool c, bool d) = 0;     // 97
  virtual void AFHorzFiltThdSet(uint16_t t0, uint16_t t1, uint16_t t2, uint16_t t3) = 0;    // 98
  virtual void ThumbnailRegionSet(uint16_t x0, uint16_t y0, uint16_t x1, uint16_t y1) = 0;  // 99
  virtual void ThumbnailEnable(uint16_t n, bool on) = 0;                                    // 100
  virtual void ThumbnailConfig(uint16_t n, eFEStatsThumbnailGenSel gen,
                               eFEStatsThumbnailInputSel in) = 0;                           // 101
  virtual void ThumbnailDownsampleFactorSet(uint16_t fx, uint16_t fy) = 0;                  // 102
  virtual void LocalHistRegionSet(uint16_t x0, uint16_t y0, uint16_t x1, uint16_t y1) = 0;  // 103
  virtual void LocalHistogramEnable(bool on) = 0;                                           // 104
  virtual void LocalHistogramConfig(eFEStatsLocalHistInputSel s) = 0;                       // 105
  virtual void LocalHistogramBlockSizeSet(uint16_t w, uint16_t h) = 0;                      // 106
  virtual void FPNSRegionSet(uint16_t x0, uint16_t y0, uint16_t x1, uint16_t y1) = 0;       // 107
  virtual void FPNSEnable(bool on) = 0;                                                     // 108
  virtual void FPNSConfigSet(uint32_t config) = 0;                                          // 109
  virtual void FPNSSizeSet(uint16_t w, uint16_t h) = 0;                                     // 110
  virtual void LocalStatOffsetSet(const int pre[3], const int post[3]) = 0;                 // 111
  virtual void SlinEnable(bool on) = 0;                                                     // 112
  virtual void SLinMemAccess(eFEStatsChannel ch, uint32_t* data, uint32_t first, uint32_t count,
                             bool write) = 0;                                          // 113
  virtual void LTMCoeffAvgYSet(short a, short b, short c) = 0;                         // 114
  virtual void DecimationConfig(uint8_t a, uint8_t b) = 0;                             // 115
  virtual void DecimationGet(uint8_t* a, uint8_t* b) = 0;                              // 116
  virtual void SDECRegionSet(uint16_t x0, uint16_t y0, uint16_t x1, uint16_t y1) = 0;  // 117
  virtual void DecimationClipPreserveSet(bool on) = 0;                                 // 118
  virtual void AFBayerYSumModeSet(uint16_t i, uint8_t a, uint8_t b) = 0;               // 119
  virtual void AFBayerY_FIRBP_HIIR_VIIR_SumModeSet(uint16_t i, uint8_t a, uint8_t b, uint8_t c,
                                                   uint8_t d) = 0;                       // 120
  virtual void AFSumEnableSet(bool on) = 0;                                              // 121
  virtual void AFSum2EnableSet(bool on) = 0;                                             // 122
  virtual void AFCountValidPixEnableSet(bool on) = 0;                                    // 123
  virtual void AFCamYSumModeSet(uint16_t i, uint8_t a, uint8_t b) = 0;                   // 124
  virtual void AFCamYOutputFunctionSet(uint8_t a, uint8_t b, uint8_t c, uint8_t d) = 0;  // 125
  virtual void AFBayerYOutputFunctionSet(uint8_t a, uint8_t b, uint8_t c, uint8_t d, uint8_t e,
                                         uint8_t f) = 0;  // 126
  virtual void AFBayerY_FIRBP_VIIR_OutputFunctionSet(uint8_t a, uint8_t b, uint8_t c, uint8_t d,
                                                     uint8_t e, uint8_t f) = 0;           // 127
  virtual void LocalStatCCMSet(const int c[9]) = 0;                                       // 128
  virtual void AFBayerYFiltClipThresSet(uint16_t t) = 0;                                  // 129
  virtual void AFCamYFiltClipThresSet(uint16_t t) = 0;                                    // 130
  virtual void AFHorzClipThresSet(uint16_t a, uint16_t b, uint16_t c) = 0;                // 131
  virtual CISPGOCDrvQ8* BLCDrvGet() = 0;                                                  // 132
  virtual CISPGOCDrvQ8* IBLCDrvGet() = 0;                                                 // 133
  virtual CISPGOCDrvQ8* AFIBLCDrvGet() = 0;                                               // 134
  virtual CISPLSCDrvQ8* LSCDrvGet() = 0;                                                  // 135
  virtual CISPPDPDrvQ8* PDPDrvGet() = 0;                                                  // 136
  virtual void AFTileRegisonSet(uint16_t x0, uint16_t y0, uint16_t x1, uint16_t y1) = 0;  // 137
  virtual void AFTileIntervalSet(uint16_t a, uint16_t b) = 0;                             // 138
  virtual void AFTileOutSelectSet(eAFTileOutSelMode m) = 0;                               // 139
  virtual void AFTileIntegralModeSet(eAFTileOutSelMode m, bool on) = 0;                   // 140
  virtual void AFCountCamYValidPixEnableSet(bool on) = 0;                                 // 141
  virtual void AFThdModeSet(uint8_t a, uint8_t b, uint8_t c, uint8_t d, uint8_t e,
                            uint8_t f) = 0;   // 142
  virtual void AFInSelSet(uint32_t sel) = 0;  // 143
  virtual void AFLutEnable(bool on) = 0;      // 144
  virtual void AFLutMemAccess(uint32_t* data, uint32_t first, uint32_t count,
                              bool write) = 0;                                     // 145
  virtual void AFBayerYFiltEnableSet(bool a, bool b) = 0;                          // 146
  virtual void AFCamYFiltEnableSet(bool a, bool b) = 0;                            // 147
  virtual void AFBayerYBPFiltEnableSet(bool a, bool b) = 0;                        // 148
  virtual void AFBayerYHIIRFiltEnableSet(bool on) = 0;                             // 149
  virtual void AFBayerYVIIRFiltEnableSet(bool on) = 0;                             // 150
  virtual void AFFiltIIRBoundarySet(uint8_t v) = 0;                                // 151
  virtual void AFYBPConfigSet(uint8_t a, uint8_t b, uint8_t c, uint8_t d) = 0;     // 152
  virtual void AFYBPConfigSet2(uint8_t a, uint8_t b, uint8_t c, uint8_t d) = 0;    // 153
  virtual void AFCamYBPConfigSet(uint8_t a, uint8_t b, uint8_t c, uint8_t d) = 0;  // 154
  virtual void SetAFYBPHorizCoeff(eFEAF2DFitlerColorSpace cs, uint16_t k,
                                  const short c[8]) = 0;                                    // 155
  virtual void GetAFYBPHorizCoeff(eFEAF2DFitlerColorSpace cs, uint16_t k, short c[8]) = 0;  // 156
  virtual void SetAFYBPVertCoeff(eFEAF2DFitlerColorSpace cs, uint16_t k,
                                 const short c[3]) = 0;                                       // 157
  virtual void GetAFYBPVertCoeff(eFEAF2DFitlerColorSpace cs, uint16_t k, short c[3]) = 0;     // 158
  virtual void AFHIIRCoeffSet(eFEAF2DFitlerColorSpace cs, uint16_t k, const short c[6]) = 0;  // 159
  virtual void AFHIIRCoeffGet(eFEAF2DFitlerColorSpace cs, uint16_t k, short c[6]) = 0;        // 160
  virtual void AFVIIRCoeffSet(eFEAF2DFitlerColorSpace cs, uint16_t k, const short c[6]) = 0;  // 161
  virtual void AFVIIRCoeffGet(eFEAF2DFitlerColorSpace cs, uint16_t k, short c[6]) = 0;        // 162
  virtual void AFbayerYThdF0Set(uint32_t t) = 0;                                              // 163
  virtual void AFbayerYThdF1Set(uint32_t t) = 0;                                              // 164
  virtual void AFbayerYBPThdSet(uint16_t k, uint32_t t) = 0;                                  // 165
  virtual void AFhiirBayerYThdSet(uint32_t t) = 0;                                            // 166
  virtual void AFviirBayerYThdSet(uint32_t t) = 0;                                            // 167
  virtual void AFcamYThdF0Set(uint32_t t) = 0;                                                // 168
  virtual void AFcamYThdF1Set(uint32_t t) = 0;                                                // 169
  virtual void AFTileConfigHorizSumModeSet(bool a, bool b, bool c, bool d) = 0;               // 170
  virtual void AFTileConfigBayerYSumModeSet(bool a, bool b, bool c, bool d, bool e,
                                            bool f) = 0;        // 171
  virtual void AFTileConfigCamYSumModeSet(bool a, bool b) = 0;  // 172
  virtual void AFTileCountValidPixEnableSet(bool on) = 0;       // 173
  virtual void AFTileCountCamYValidPixEnableSet(bool on) = 0;   // 174

 protected:
  /// Null until set.
  CIspHWRegConfig* pReadRegConfig = nullptr;
};
