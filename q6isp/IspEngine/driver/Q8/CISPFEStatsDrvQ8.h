// The front-end statistics block driver of the Q8 ISP, one per statistics pipe (block base
// 0x20000 or 0x30000). Like every block driver it writes only into its register shadow, widening
// the dirty range; results are read from the read-back configuration. Offsets in its files are
// relative to the block base: the statistics registers lie at +0x4000 to +0x66FC, a few of the
// pipe's front block at +0x0 to +0xA40. It owns the pipe's PDP, BLC, LSC, IBLC and AF-IBLC stage
// drivers.
//
// Files: CISPFEStatsDrvQ8.cpp (life, defaults, frame and block control), fe_stats_windows.cpp
// (windows, regions, enables, selections), fe_stats_matrices.cpp (colour matrices and tables),
// fe_stats_af.cpp (the focus engine), fe_stats_readback.cpp (results and the statistics header),
// fe_stats_defaults.cpp (the default register list).
#pragma once

#include <cstdint>

#include "q6isp/IspEngine/driver/CISPFEStatsDrv.h"

class CIspHWRegConfigQ8;
class StatsRegisters;

class CISPFEStatsDrvQ8 : public CISPFEStatsDrv {
 public:
  static constexpr uint32_t kPipe0Base = 0x20000, kPipe1Base = 0x30000;

  CISPFEStatsDrvQ8(const char* name, CObject* parent, CIspHWRegConfigQ8* shadow, uint32_t base);
  ~CISPFEStatsDrvQ8() override;

  int Reset() override;
  int Standby(bool on) override;
  void Config(uint16_t width, uint16_t height, eFEFirstPixelType fp, uint16_t w2,
              uint16_t h2) override;
  void StatBESrcFrameSizeSet(uint16_t w, uint16_t h) override;
  void AWBAEStatsGet(q6isp::_AEAWB_Stat_Elem* e, uint16_t i) override;
  void AFStatsGet_8Bit(q6isp::_AF_Stat_Elem_8Bit_Q8* e, uint16_t i) override;
  void AFStatsGet(q6isp::_AF_Stat_Elem_Q8* e, uint16_t i) override;
  void StatsHdrGet(q6isp::_FE_3A_Stats_Q8* h) override;
  void StatsAFHdrUpdate(q6isp::_FE_3A_Stats_Q8* h) override;
  void AWBAECongfig(uint32_t i, bool on) override;
  bool IsAWBAEWindowEnable(uint32_t i) override;
  void AWBAEWindowCongfig(uint32_t i, uint16_t x0, uint16_t y0, uint16_t x1, uint16_t y1) override;
  void AWBAEPixelFilterSel(uint32_t i, uint8_t a, uint8_t b, uint8_t c, uint8_t d) override;
  void AFCongfig(uint32_t i, bool on) override;
  bool IsAFWindowEnable(uint32_t i) override;
  void AFWindowCongfig(uint32_t i, uint16_t x0, uint16_t y0, uint16_t x1, uint16_t y1) override;
  void HistogramEnable(bool on) override;
  void HistogramConfig(eFEStatsColor c) override;
  void HistogramConfigGet(eFEStatsColor* c) override;
  void HistogramScaleOffsetSet(uint32_t i, uint32_t scale, uint16_t offset) override;
  void HistogramScaleOffsetGet(uint32_t i, uint32_t* scale, uint16_t* offset) override;
  void HistogramRegionSet(uint16_t x0, uint16_t y0, uint16_t x1, uint16_t y1) override;
  void Histogram0BEnable(bool on) override;
  void Histogram0BConfig(eFEStatsColor c) override;
  void Histogram0BConfigGet(eFEStatsColor* c) override;
  void Histogram0BScaleOffsetSet(uint32_t i, uint32_t scale, uint16_t offset) override;
  void Histogram0BScaleOffsetGet(uint32_t i, uint32_t* scale, uint16_t* offset) override;
  void Histogram0BRegionSet(uint16_t x0, uint16_t y0, uint16_t x1, uint16_t y1) override;
  void Histogram1Enable(bool on) override;
  void Histogram1ScaleOffsetSet(uint32_t i, uint32_t scale, uint16_t offset) override;
  void Histogram1ScaleOffsetGet(uint32_t i, uint32_t* scale, uint16_t* offset) override;
  void Histogram1RegionSet(uint16_t x0, uint16_t y0, uint16_t x1, uint16_t y1) override;
  void ColorHistogramEnable(bool on) override;
  void ColorHistogramConfig(eFEStatsColor c) override;
  void ColorHistogramDBOffsetSet(const int o[3]) override;
  void ColorHistogramDBGainSet(const int g[3]) override;
  void ColorHistogramRegionSet(uint16_t x0, uint16_t y0, uint16_t x1, uint16_t y1) override;
  void ColorHistograLumaThresholdSet(int i, uint16_t t) override;
  void ColorHistograZoomPanControl(uint16_t a, uint16_t b, uint16_t c, uint16_t d) override;
  void LumaRowSumEnable(bool on) override;
  void LumaColSumEnable(bool on) override;
  void LumaRowSumRegionSet(uint16_t x0, uint16_t y0, uint16_t x1, uint16_t y1) override;
  void TileRegisonSet(uint16_t x0, uint16_t y0, uint16_t x1, uint16_t y1) override;
  void TileIntervalSet(uint16_t a, uint16_t b) override;
  void TilePixelFilterSel(uint8_t a, uint8_t b, uint8_t c, uint8_t d) override;
  void DPREnable(bool on) override;
  void DPRThresholdSet(uint16_t threshold) override;
  uint32_t DefectivePixelsGet(eFEStatsChannel ch) override;
  void PixelFilterConfig(uint32_t i, eFEStatsColor c, eFEStatsPFCondSel s, bool b) override;
  void PixelFilterWinConfig(uint32_t i, uint32_t a, uint32_t b, uint32_t c, uint32_t d, int e,
                            int f, int g, int h) override;
  void PixelFilterLumaMinMaxConfig(uint32_t i, uint16_t min, uint16_t max) override;
  void RegionGet(eCFEStatComponent c, sBTRect* r) override;
  void AWBAEWindowGet(uint32_t i, sBTRect* r) override;
  void AFWindowGet(uint32_t i, sBTRect* r) override;
  void ColorHistMemAccess(uint32_t* data, uint32_t first, uint32_t count, bool write) override;
  void ComponentHistMemAccess(uint32_t* data, uint32_t first, uint32_t count, bool write) override;
  void ComponentHist1MemAccess(uint32_t* data, uint32_t first, uint32_t count, bool write) override;
  void CCMCoefficientsSet(const short c[9]) override;
  void CCMCoefficientsGet(short c[9]) override;
  void CCMOffsetSet(const int pre[3], const int post[3]) override;
  void CCMOffsetGet(int pre[3], int post[3]) override;
  void GammaOffsetSet(const int pre[3], const int post[3]) override;
  void GammaOffsetGet(int pre[3], int post[3]) override;
  void CSCOffsetSet(const int pre[3], const int post[3]) override;
  void CSCOffsetGet(int pre[3], int post[3]) override;
  void AWBAEStatsDBOffsetSet(const int o[6][3]) override;
  void AWBAEStatsDBOffsetGet(int o[6][3]) override;
  void AWBAEStatsDBGainSet(const int g[6][3]) override;
  void AWBAEStatsDBGainGet(int g[6][3]) override;
  void CSCSet(q6isp::sFEStatCSCConfig* s) override;
  void CSCGet(q6isp::sFEStatCSCConfig* s) override;
  void csc2CoefficientsSet(const short c[9]) override;
  void csc2CoefficientsGet(short c[9]) override;
  void CSC2OffsetSet(const int pre[3], const int post[3]) override;
  void CSC2OffsetGet(int pre[3], int post[3]) override;
  void CSC2Set(q6isp::sFEStatCSC2Config* s) override;
  void CSC2Get(q6isp::sFEStatCSC2Config* s) override;
  void SetColorHistConfig(q6isp::sFEStatColorHistConfig* c) override;
  void GetColorHistConfig(q6isp::sFEStatColorHistConfig* c) override;
  void SetCSCGamma(uint16_t* curve, uint16_t count) override;
  void SetAF2DFilterCoef(const short* c) override;
  void GetAF2DFilterCoef(short* c) override;
  void AFbayerYCSCCoeffSet(const short c[3]) override;
  void AFbayerYCSCCoeffGet(short c[3]) override;
  void AFHorzFiltCoefSet(const short c[4][4]) override;
  void AFHorzFiltCoefGet(short c[4][4]) override;
  void AFHorzFiltEnableSet(bool a, bool b, bool c, bool d) override;
  void AFHorzFiltSumModeSet(uint16_t mask, bool a, bool b, bool c, bool d) override;
  void AFHorzFiltThdSet(uint16_t t0, uint16_t t1, uint16_t t2, uint16_t t3) override;
  void ThumbnailRegionSet(uint16_t x0, uint16_t y0, uint16_t x1, uint16_t y1) override;
  void ThumbnailEnable(uint16_t n, bool on) override;
  void ThumbnailConfig(uint16_t n, eFEStatsThumbnailGenSel gen,
                       eFEStatsThumbnailInputSel in) override;
  void ThumbnailDownsampleFactorSet(uint16_t fx, uint16_t fy) override;
  void LocalHistRegionSet(uint16_t x0, uint16_t y0, uint16_t x1, uint16_t y1) override;
  void LocalHistogramEnable(bool on) override;
  void LocalHistogramConfig(eFEStatsLocalHistInputSel s) override;
  void LocalHistogramBlockSizeSet(uint16_t w, uint16_t h) override;
  void FPNSRegionSet(uint16_t x0, uint16_t y0, uint16_t x1, uint16_t y1) override;
  void FPNSEnable(bool on) override;
  void FPNSConfigSet(uint32_t config) override;
  void FPNSSizeSet(uint16_t w, uint16_t h) override;
  void LocalStatOffsetSet(const int pre[3], const int post[3]) override;
  void SlinEnable(bool on) override;
  void SLinMemAccess(eFEStatsChannel ch, uint32_t* data, uint32_t first, uint32_t count,
                     bool write) override;
  void LTMCoeffAvgYSet(short a, short b, short c) override;
  void DecimationConfig(uint8_t a, uint8_t b) override;
  void DecimationGet(uint8_t* a, uint8_t* b) override;
  void SDECRegionSet(uint16_t x0, uint16_t y0, uint16_t x1, uint16_t y1) override;
  void DecimationClipPreserveSet(bool on) override;
  void AFBayerYSumModeSet(uint16_t i, uint8_t a, uint8_t b) override;
  void AFBayerY_FIRBP_HIIR_VIIR_SumModeSet(uint16_t i, uint8_t a, uint8_t b, uint8_t c,
                                           uint8_t d) override;
  void AFSumEnableSet(bool on) override;
  void AFSum2EnableSet(bool on) override;
  void AFCountValidPixEnableSet(bool on) override;
  void AFCamYSumModeSet(uint16_t i, uint8_t a, uint8_t b) override;
  void AFCamYOutputFunctionSet(uint8_t a, uint8_t b, uint8_t c, uint8_t d) override;
  void AFBayerYOutputFunctionSet(uint8_t a, uint8_t b, uint8_t c, uint8_t d, uint8_t e,
                                 uint8_t f) override;
  void AFBayerY_FIRBP_VIIR_OutputFunctionSet(uint8_t a, uint8_t b, uint8_t c, uint8_t d, uint8_t e,
                                             uint8_t f) override;
  void LocalStatCCMSet(const int c[9]) override;
  void AFBayerYFiltClipThresSet(uint16_t t) override;
  void AFCamYFiltClipThresSet(uint16_t t) override;
  void AFHorzClipThresSet(uint16_t a, uint16_t b, uint16_t c) override;
  CISPGOCDrvQ8* BLCDrvGet() override;
  CISPGOCDrvQ8* IBLCDrvGet() override;
  CISPGOCDrvQ8* AFIBLCDrvGet() override;
  CISPLSCDrvQ8* LSCDrvGet() override;
  CISPPDPDrvQ8* PDPDrvGet() override;
  void AFTileRegisonSet(uint16_t x0, uint16_t y0, uint16_t x1, uint16_t y1) override;
  void AFTileIntervalSet(uint16_t a, uint16_t b) override;
  void AFTileOutSelectSet(eAFTileOutSelMode m) override;
  void AFTileIntegralModeSet(eAFTileOutSelMode m, bool on) override;
  void AFCountCamYValidPixEnableSet(bool on) override;
  void AFThdModeSet(uint8_t a, uint8_t b, uint8_t c, uint8_t d, uint8_t e, uint8_t f) override;
  void AFInSelSet(uint32_t sel) override;
  void AFLutEnable(bool on) override;
  void AFLutMemAccess(uint32_t* data, uint32_t first, uint32_t count, bool write) override;
  void AFBayerYFiltEnableSet(bool a, bool b) override;
  void AFCamYFiltEnableSet(bool a, bool b) override;
  void AFBayerYBPFiltEnableSet(bool a, bool b) override;
  void AFBayerYHIIRFiltEnableSet(bool on) override;
  void AFBayerYVIIRFiltEnableSet(bool on) override;
  void AFFiltIIRBoundarySet(uint8_t v) override;
  void AFYBPConfigSet(uint8_t a, uint8_t b, uint8_t c, uint8_t d) override;
  void AFYBPConfigSet2(uint8_t a, uint8_t b, uint8_t c, uint8_t d) override;
  void AFCamYBPConfigSet(uint8_t a, uint8_t b, uint8_t c, uint8_t d) override;
  void SetAFYBPHorizCoeff(eFEAF2DFitlerColorSpace cs, uint16_t k, const short c[8]) override;
  void GetAFYBPHorizCoeff(eFEAF2DFitlerColorSpace cs, uint16_t k, short c[8]) override;
  void SetAFYBPVertCoeff(eFEAF2DFitlerColorSpace cs, uint16_t k, const short c[3]) override;
  void GetAFYBPVertCoeff(eFEAF2DFitlerColorSpace cs, uint16_t k, short c[3]) override;
  void AFHIIRCoeffSet(eFEAF2DFitlerColorSpace cs, uint16_t k, const short c[6]) override;
  void AFHIIRCoeffGet(eFEAF2DFitlerColorSpace cs, uint16_t k, short c[6]) override;
  void AFVIIRCoeffSet(eFEAF2DFitlerColorSpace cs, uint16_t k, const short c[6]) override;
  void AFVIIRCoeffGet(eFEAF2DFitlerColorSpace cs, uint16_t k, short c[6]) override;
  void AFbayerYThdF0Set(uint32_t t) override;
  void AFbayerYThdF1Set(uint32_t t) override;
  void AFbayerYBPThdSet(uint16_t k, uint32_t t) override;
  void AFhiirBayerYThdSet(uint32_t t) override;
  void AFviirBayerYThdSet(uint32_t t) override;
  void AFcamYThdF0Set(uint32_t t) override;
  void AFcamYThdF1Set(uint32_t t) override;
  void AFTileConfigHorizSumModeSet(bool a, bool b, bool c, bool d) override;
  void AFTileConfigBayerYSumModeSet(bool a, bool b, bool c, bool d, bool e, bool f) override;
  void AFTileConfigCamYSumModeSet(bool a, bool b) override;
  void AFTileCountValidPixEnableSet(bool on) override;
  void AFTileCountCamYValidPixEnableSet(bool on) override;

  uint32_t BlockBase() const { return base_; }
  uint16_t FrameWidth() const { return frameWidth_; }
  uint16_t FrameHeight() const { return frameHeight_; }

 private:
  /// The block's registers in the shadow, by offset from the block base.
  StatsRegisters Registers() const;
  /// A result register of the read-back configuration; 0 while none is set.
  uint32_t ResultRead(uint32_t offset) const;
  /// This pipe's table: `pipe0` for base 0x20000, 17 further for the other.
  uint32_t TableOf(uint32_t pipe0) const;
  /// Reads `count` entries from entry 0 of a table of the read-back configuration, or writes them
  /// into the shadow's.
  void ResultTableAccess(uint32_t table, uint32_t* data, uint32_t first, uint32_t count,
                         bool write);
  void CoefficientsSet(uint32_t first, const short* c, unsigned count);
  void CoefficientsGet(uint32_t first, short* c, unsigned count) const;
  /// Whole words holding the low 16 bits of each value; read back zero-extended.
  void HalfWordsSet(uint32_t first, const int* values, unsigned count);
  void HalfWordsGet(uint32_t first, int* values, unsigned count) const;
  void AFWindowBitSet(unsigned bit, bool on);
  /// The AE/AWB windows' part of the header; true when one of them is present.
  bool FillAEHeader(q6isp::_FE_3A_Stats_Q8* h) const;
  void FillAFHeader(q6isp::_FE_3A_Stats_Q8* h) const;
  void FillBlockHeader(q6isp::_FE_3A_Stats_Q8* h) const;
  bool AFPresent() const;

  CIspHWRegConfigQ8* shadow_;
  /// The section of the block base; kept, not read back.
  uint32_t sectionId_;
  uint32_t base_;
  CISPPDPDrvQ8* pdp_ = nullptr;
  CISPGOCDrvQ8* blc_ = nullptr;
  CISPLSCDrvQ8* lsc_ = nullptr;
  CISPGOCDrvQ8* iblc_ = nullptr;
  CISPGOCDrvQ8* afiblc_ = nullptr;
  uint16_t frameWidth_ = 0;
  uint16_t frameHeight_ = 0;
};
