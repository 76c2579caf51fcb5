// The driver of one of the Q8 front end's two statistics pipes: every operation writes or reads
// a few fields of the pipe's register block in the selected bank, of its two statistics DMA blocks,
// or of the sub-block drivers it owns (the raw input and output DMA channels, three black-level
// stages, the lens-shading stage and the phase-detection stage). It keeps no shadow and does no
// scheduling: the statistics filter decides what to program and when.
//
// Values wider than their field are cut to it; window and entry indices are the caller's to keep
// in range (0-7 AE/AWB windows and pixel filters, 0-15 AF windows, 0-5 thumbnails).
#pragma once

#include <cstdint>

#include "hal/registers.h"
#include "q6isp/drivers/FE/CFEStatsDrv.h"
#include "q6isp/drivers/FE/Q8/CDMADrvQ8.h"
#include "q6isp/drivers/FE/Q8/CGOCDrvQ8.h"
#include "q6isp/drivers/FE/Q8/CLSCDrvQ8.h"
#include "q6isp/drivers/FE/Q8/CPDPDrvQ8.h"

class CFEStatsDrvQ8 final : public CFEStatsDrv {
 public:
  /// Pipe 0 or 1; `bankSwap` 0 makes bank 0 the primary bank, any other value bank 1. Creates the
  /// sub-drivers and brings both banks to their defaults.
  CFEStatsDrvQ8(const char* name, CObject* parent, uint32_t pipe, uint32_t bankSwap);
  ~CFEStatsDrvQ8() override;

  /// Writes the defaults into both banks of both pipes (after a power loss).
  static void Resume();

  /// Both banks to their defaults; the bank that was selected stays selected.
  uint32_t Reset() override;
  uint32_t Standby(bool) override { return 0; }
  /// 0 the primary bank, 1 the other; the sub-drivers follow.
  void RegisterBankSelect(eRegisterBankSelection bank) override;

  uint32_t PipeGet() const { return pipe; }

  int DMAInfo() override;
  void HostMetaDataDMAConfigInfoSet(uint32_t channel, sCIspMetaDataShared* metadata) override;
  CDMADrvQ8Src* RawDMADrvGet() override { return rawDma; }
  CGOCDrvQ8* BLCDrvGet() override { return blc; }
  CGOCDrvQ8* IBLCDrvGet() override { return iblc; }
  CGOCDrvQ8* AFIBLCDrvGet() override { return afiblc; }
  CLSCDrvQ8* LSCDrvGet() override { return lsc; }
  CDMADrvQ8Dst* OutDMADrvGet() override { return outDma; }
  void ProcBlockReset(uint32_t unused) override;

  // Frame and results.
  void Config(uint32_t width, uint32_t height, eFEFirstPixelType firstPixel) override;
  void StatBESrcFrameSizeSet(uint32_t width, uint32_t height) override;
  void StatsDMATransfer(uint64_t bufferA, uint64_t bufferB, uint32_t sizeA, uint32_t sizeB,
                        uint32_t a, uint32_t b) override;
  void StatsHdrGet(_FE_3A_Stats_Q8* header) override;
  void StatsAFHdrUpdate(_FE_3A_Stats_Q8* header) override;
  void AWBAEStatsGet(_AEAWB_Stat_Elem* out, uint32_t window) override;

  // AWB/AE windows.
  void AWBAECongfig(uint32_t window, bool enable) override;
  void AWBAEWindowCongfig(uint32_t window, uint32_t x0, uint32_t y0, uint32_t x1,
                          uint32_t y1) override;
  void AWBAEPixelFilterSel(uint32_t window, uint8_t a, uint8_t b, uint8_t c, uint8_t d) override;

  // AF windows.
  void AFStatsGet_8Bit(_AF_Stat_Elem_8Bit_Q8* out, uint32_t window) override;
  void AFStatsGet(_AF_Stat_Elem_Q8* out, uint32_t window) override;
  void AFCongfig(uint32_t window, bool enable) override;
  void AFWindowCongfig(uint32_t window, uint32_t x0, uint32_t y0, uint32_t x1,
                       uint32_t y1) override;
  void AFInSelSet(uint32_t selection) override;

  // Histograms.
  void HistogramEnable(bool enable) override;
  void HistogramConfig(eFEStatsColor color) override;
  void HistogramConfigGet(eFEStatsColor* color) override;
  void HistogramScaleOffsetSet(uint32_t index, uint32_t scale, uint32_t offset) override;
  void HistogramScaleOffsetGet(uint32_t index, uint32_t* scale, uint32_t* offset) override;
  void HistogramRegionSet(uint32_t x0, uint32_t y0, uint32_t x1, uint32_t y1) override;
  void Histogram0BEnable(bool enable) override;
  void Histogram0BConfig(eFEStatsColor color) override;
  void Histogram0BConfigGet(eFEStatsColor* color) override;
  void Histogram0BScaleOffsetSet(uint32_t index, uint32_t scale, uint32_t offset) override;
  void Histogram0BScaleOffsetGet(uint32_t index, uint32_t* scale, uint32_t* offset) override;
  void Histogram0BRegionSet(uint32_t x0, uint32_t y0, uint32_t x1, uint32_t y1) override;

  // Colour histogram.
  void ColorHistogramEnable(bool enable) override;
  void ColorHistogramConfig(eFEStatsColor color) override;
  void ColorHistogramDBOffsetSet(const int offsets[3]) override;
  void ColorHistogramDBGainSet(const int gains[3]) override;
  void ColorHistogramRegionSet(uint32_t x0, uint32_t y0, uint32_t x1, uint32_t y1) override;
  void ColorHistograLumaThresholdSet(int index, uint16_t threshold) override;
  void ColorHistograZoomPanControl(uint16_t a, uint32_t b, uint16_t c, uint32_t d) override;

  // Luma sums and tiles.
  void LumaRowSumEnable(bool enable) override;
  void LumaColSumEnable(bool enable) override;
  void LumaRowSumRegionSet(uint32_t x0, uint32_t y0, uint32_t x1, uint32_t y1) override;
  void TileRegisonSet(uint32_t x0, uint32_t y0, uint32_t x1, uint32_t y1) override;
  void TileIntervalSet(uint16_t vertical, uint16_t horizontal) override;
  void TilePixelFilterSel(uint8_t a, uint8_t b, uint8_t c, uint8_t d) override;

  // Defective pixels.
  void DPREnable(bool enable) override;
  uint32_t DefectivePixelsGet(eFEStatsChannel channel) override;

  // Pixel filters, entries 0-7.
  void PixelFilterConfig(uint32_t index, eFEStatsColor color, eFEStatsPFCondSel condition,
                         bool flag) override;
  void PixelFilterWinConfig(uint32_t index, uint32_t a, uint32_t b, uint32_t c, uint32_t d, int e,
                            int f, int g, int h) override;
  void PixelFilterLumaMinMaxConfig(uint32_t index, uint16_t minimum, uint16_t maximum) override;

  // Region getters: x, y, width and height from the programmed corners.
  void RegionGet(eCFEStatComponent component, sBTRect* rect) override;
  void AWBAEWindowGet(uint32_t window, sBTRect* rect) override;
  void AFWindowGet(uint32_t window, sBTRect* rect) override;

  // Tables: the start index, then `count` entries through the data port.
  void ColorHistMemAccess(uint32_t* data, uint32_t start, uint32_t count, bool write) override;
  void ComponentHistMemAccess(uint32_t* data, uint32_t start, uint32_t count, bool write) override;
  void SLinMemAccess(eFEStatsChannel channel, uint32_t* data, uint32_t start, uint32_t count,
                     bool write) override;

  // Colour matrices.
  void CCMCoefficientsSet(const short coefficients[9]) override;
  void CCMCoefficientsGet(short coefficients[9]) override;
  void CCMOffsetSet(const int first[3], const int second[3]) override;
  void CCMOffsetGet(int first[3], int second[3]) override;
  void AWBAEStatsDBOffsetSet(const int offsets[6][3]) override;
  void AWBAEStatsDBOffsetGet(int offsets[6][3]) override;
  void AWBAEStatsDBGainSet(const int gains[6][3]) override;
  void AWBAEStatsDBGainGet(int gains[6][3]) override;
  void CSCSet(const sFEStatCSCConfig* config) override;
  void CSCGet(sFEStatCSCConfig* config) override;
  void csc2CoefficientsSet(const short coefficients[9]) override;
  void csc2CoefficientsGet(short coefficients[9]) override;
  void CSC2OffsetSet(const int first[3], const int second[3]) override;
  void CSC2OffsetGet(int first[3], int second[3]) override;
  void CSC2Set(const sFEStatCSC2Config* config) override;
  void CSC2Get(sFEStatCSC2Config* config) override;
  void SetCSCGamma(const uint16_t* table, uint16_t count) override;
  void BLCClipMaxSet(uint16_t c0, uint16_t c1, uint16_t c2, uint16_t c3) override;

  // Colour-histogram set-up.
  void SetColorHistConfig(const sFEStatColorHistConfig* config) override;
  void GetColorHistConfig(sFEStatColorHistConfig* config) override;

  // AF filters.
  void AFThdModeSet(uint8_t a, uint8_t b, uint8_t c, uint8_t d, uint8_t e, uint8_t f) override;
  void AFHorzFiltEnableSet(bool a, bool b, bool c, bool d) override;
  void AFBayerYBPFiltEnableSet(bool a, bool b) override;
  void AFBayerYFiltEnableSet(bool a, bool b) override;
  void AFCamYFiltEnableSet(bool a, bool b) override;
  void AFBayerYHIIRFiltEnableSet(bool enable) override;
  void AFBayerYVIIRFiltEnableSet(bool enable) override;
  void AFFiltIIRBoundarySet(uint8_t value) override;
  void AFHorzFiltCoefSet(const short coefficients[16]) override;
  void AFHorzFiltCoefGet(short coefficients[16]) override;
  void AFbayerYCSCCoeffSet(const short coefficients[3]) override;
  void AFbayerYCSCCoeffGet(short coefficients[3]) override;
  void AFVNFConfigSet(bool first, bool second) override;
  void AFYBPConfigSet(uint8_t a, uint8_t b, uint8_t c, uint8_t d) override;
  void AFYBPConfigSet2(uint8_t a, uint8_t b, uint8_t c, uint8_t d) override;
  void AFCamYBPConfigSet(uint8_t a, uint8_t b, uint8_t c, uint8_t d) override;
  void AFHorzFiltThdSet(uint16_t t0, uint16_t t1, uint16_t t2, uint16_t t3) override;
  void AFHorzClipThresSet(uint16_t a, uint16_t b, uint16_t c) override;
  void AFCamYFiltClipThresSet(uint16_t value) override;
  void AFBayerYFiltClipThresSet(uint16_t value) override;

  // Thumbnails, entries 0-5.
  void ThumbnailRegionSet(uint32_t x0, uint32_t y0, uint32_t x1, uint32_t y1) override;
  void ThumbnailEnable(uint16_t index, bool enable) override;
  void ThumbnailConfig(uint16_t index, eFEStatsThumbnailGenSel generator,
                       eFEStatsThumbnailInputSel input) override;
  void ThumbnailDownsampleFactorSet(uint16_t fx, uint16_t fy) override;
  void ThumbnailDMATransfer(uint64_t address, uint32_t bytes) override;

  // Local histograms.
  void LocalHistRegionSet(uint32_t x0, uint32_t y0, uint32_t x1, uint32_t y1) override;
  void LocalHistogramEnable(bool enable) override;
  void LocalHistogramConfig(eFEStatsLocalHistInputSel input) override;
  void LocalHistogramBlockSizeSet(uint16_t width, uint16_t height) override;
  void LocalHistogramDMATransfer(uint64_t address, uint32_t bytes) override;

  // Fixed-pattern noise statistics: this generation has none.

  // Local statistics.
  void LocalStatCCMSet(const int coefficients[9]) override;
  void LocalStatOffsetSet(const int offsets[6]) override;
  void LTMCoeffAvgYSet(short a, short b, short c) override;
  void SlinEnable(bool enable) override;

  // Decimation.
  void DecimationConfig(uint8_t horizontal, uint8_t vertical) override;
  void DecimationGet(uint8_t* horizontal, uint8_t* vertical) override;
  void SDECRegionSet(uint32_t x0, uint32_t y0, uint32_t x1, uint32_t y1) override;
  void DecimationClipPreserveSet(bool preserve) override;

  // AF sum and output functions.
  void AFHorzFiltSumModeSet(uint16_t windowMask, bool a, bool b, bool c, bool d) override;
  void AFBayerYSumModeSet(uint16_t window, uint8_t a, uint8_t b) override;
  void AFBayerY_FIRBP_HIIR_VIIR_SumModeSet(uint16_t window, uint8_t a, uint8_t b, uint8_t c,
                                           uint8_t d) override;
  void AFCamYSumModeSet(uint16_t window, uint8_t a, uint8_t b) override;
  void AFSumEnableSet(bool enable) override;
  void AFSum2EnableSet(bool enable) override;
  void AFCountValidPixEnableSet(bool enable) override;
  void AFCountCamYValidPixEnableSet(bool enable) override;
  void AFCamYOutputFunctionSet(uint8_t a, uint8_t b, uint8_t c, uint8_t d) override;
  void AFBayerYOutputFunctionSet(uint8_t a, uint8_t b, uint8_t c, uint8_t d, uint8_t e,
                                 uint8_t f) override;
  void AFBayerY_FIRBP_VIIR_OutputFunctionSet(uint8_t a, uint8_t b, uint8_t c, uint8_t d, uint8_t e,
                                             uint8_t f) override;

  // AF tiles and the DMA outputs of statistics DMA block B.
  void AFTileRegisonSet(uint32_t x0, uint32_t y0, uint32_t x1, uint32_t y1) override;
  void AFTileIntervalSet(uint16_t vertical, uint16_t horizontal) override;
  void AFTileOutSelectSet(eAFTileOutSelMode mode) override;
  void AFTileIntegralModeSet(eAFTileOutSelMode mode, bool on) override;
  void AFTileConfigHorizSumModeSet(bool a, bool b, bool c, bool d) override;
  void AFTileConfigBayerYSumModeSet(bool a, bool b, bool c, bool d, bool e, bool f) override;
  void AFTileConfigCamYSumModeSet(bool a, bool b) override;
  void AFTileCountValidPixEnableSet(bool enable) override;
  void AFTileCountCamYValidPixEnableSet(bool enable) override;
  void AFTileDMATransfer(uint64_t address, uint32_t bytes) override;
  void AFTileDMAOutputEnable(bool enable) override;
  void TileMiscStatDMAOutputEnable(bool enable) override;

  // Window queries.
  bool IsAWBAEWindowEnable(uint32_t window) override;
  bool IsAFWindowEnable(uint32_t window) override;

  // AF look-up table.
  void AFLutEnable(bool enable) override;
  void AFLutMemAccess(uint32_t* data, uint32_t start, uint32_t count, bool write) override;

  // AF 2-D filters and thresholds.
  void SetAFYBPHorizCoeff(eFEAF2DFitlerColorSpace space, uint16_t index,
                          const short coefficients[8]) override;
  void GetAFYBPHorizCoeff(eFEAF2DFitlerColorSpace space, uint16_t index,
                          short coefficients[8]) override;
  void SetAFYBPVertCoeff(eFEAF2DFitlerColorSpace space, uint16_t index,
                         const short coefficients[3]) override;
  void GetAFYBPVertCoeff(eFEAF2DFitlerColorSpace space, uint16_t index,
                         short coefficients[3]) override;
  void AFHIIRCoeffSet(eFEAF2DFitlerColorSpace space, uint16_t index,
                      const short coefficients[6]) override;
  void AFHIIRCoeffGet(eFEAF2DFitlerColorSpace space, uint16_t index,
                      short coefficients[6]) override;
  void AFVIIRCoeffSet(eFEAF2DFitlerColorSpace space, uint16_t index,
                      const short coefficients[6]) override;
  void AFVIIRCoeffGet(eFEAF2DFitlerColorSpace space, uint16_t index,
                      short coefficients[6]) override;
  void AFbayerYBPThdSet(uint16_t index, uint32_t threshold) override;
  void AFhiirBayerYThdSet(uint32_t threshold) override;
  void AFviirBayerYThdSet(uint32_t threshold) override;
  void AFcamYThdF0Set(uint32_t threshold) override;
  void AFcamYThdF1Set(uint32_t threshold) override;
  void RegDump() override;
  CPDPDrvQ8* PDPDrvGet() override { return pdp; }

 private:
  /// The tile columns and rows: the region's size over the interval, rounded up (0 for a zero
  /// interval).
  struct TileGrid {
    uint16_t columns;
    uint16_t rows;
  };
  TileGrid TileGridGet() const;
  /// The register defaults of one bank, then the statistics DMA default and the stage resets.
  void ResetBank(eRegisterBankSelection bank);
  /// One of the header's two window passes.
  void FillAEAWBHeader(_FE_3A_Stats_Q8* header);
  void FillAFHeader(_FE_3A_Stats_Q8* header);
  void FillComponentHeader(_FE_3A_Stats_Q8* header);

  uint32_t pipe;
  /// The register bank (0 or 1) that bank selection 0 stands for.
  uint32_t primary = 0;
  uint32_t width = 0;
  uint32_t height = 0;
  hal::Window blockBank[2];  ///< Primary first.
  hal::Window dmaABank[2];
  hal::Window dmaBBank[2];
  hal::Window block;
  hal::Window dmaA;
  hal::Window dmaB;
  CDMADrvQ8Src* rawDma = nullptr;
  CDMADrvQ8Dst* outDma = nullptr;
  CGOCDrvQ8* blc = nullptr;
  CGOCDrvQ8* iblc = nullptr;
  CGOCDrvQ8* afiblc = nullptr;
  CLSCDrvQ8* lsc = nullptr;
  CPDPDrvQ8* pdp = nullptr;
  /// Set by Reset: the next RegDump prints.
  bool regDumpArmed = false;
};
