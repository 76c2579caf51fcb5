// The statistics pipe's driver and its sibling stages, as the statistics filter calls them. The
// driver is the front end's; until its own declaration is in the tree, the operations that the
// filter calls are declared here, by slot, with the driver's names.
#pragma once

#include <cstdint>

#include "q6isp/drivers/FE/Q8/CDMADrvQ8.h"
#include "q6isp/drivers/FE/Q8/CGOCDrvQ8.h"
#include "q6isp/drivers/FE/Q8/CLSCDrvQ8.h"
#include "q6isp/filters/FESTAT/fe_stat_records.h"

class CPDPDrvQ8;

#if __has_include("q6isp/drivers/FE/Q8/CFEStatsDrvQ8.h")
#include "q6isp/drivers/FE/Q8/CFEStatsDrvQ8.h"
#else
class CFEStatsDrvQ8 {
 public:
  virtual ~CFEStatsDrvQ8() = default;
  virtual void RegisterBankSelect(eRegisterBankSelection bank) = 0;
  virtual int DMAInfo() = 0;
  virtual void HostMetaDataDMAConfigInfoSet(uint32_t channel, sCIspMetaDataShared* metadata) = 0;
  virtual CDMADrvQ8Src* RawDMADrvGet() = 0;
  virtual CGOCDrvQ8* BLCDrvGet() = 0;
  virtual CGOCDrvQ8* IBLCDrvGet() = 0;
  virtual CGOCDrvQ8* AFIBLCDrvGet() = 0;
  virtual CLSCDrvQ8* LSCDrvGet() = 0;
  virtual CDMADrvQ8Dst* OutDMADrvGet() = 0;
  virtual void ProcBlockReset(uint32_t channel) = 0;
  virtual void Config(uint32_t width, uint32_t height, uint32_t firstPixel) = 0;
  virtual void StatBESrcFrameSizeSet(uint32_t width, uint32_t height) = 0;
  virtual void StatsDMATransfer(uint64_t bufferA, uint64_t bufferB, uint32_t sizeA, uint32_t sizeB,
                                uint32_t a, uint32_t b) = 0;
  virtual void StatsHdrGet(q6isp::_FE_3A_Stats_Q8* header) = 0;
  virtual void StatsAFHdrUpdate(q6isp::_FE_3A_Stats_Q8* header) = 0;
  virtual void AWBAEStatsGet(q6isp::_AEAWB_Stat_Elem* out, uint32_t window) = 0;
  virtual void AWBAECongfig(uint32_t window, bool enable) = 0;
  virtual void AWBAEWindowCongfig(uint32_t window, uint32_t x0, uint32_t y0, uint32_t x1,
                                  uint32_t y1) = 0;
  virtual void AWBAEWindowGet(uint32_t window, sBTRect* rect) = 0;
  virtual bool IsAWBAEWindowEnable(uint32_t window) = 0;
  virtual void AFStatsGet(q6isp::_AF_Stat_Elem_Q8* out, uint32_t window) = 0;
  virtual void AFCongfig(uint32_t window, bool enable) = 0;
  virtual void AFWindowCongfig(uint32_t window, uint32_t x0, uint32_t y0, uint32_t x1,
                               uint32_t y1) = 0;
  virtual void AFWindowGet(uint32_t window, sBTRect* rect) = 0;
  virtual bool IsAFWindowEnable(uint32_t window) = 0;
  virtual void AFBayerYSumModeSet(uint32_t window, uint32_t a, uint32_t b) = 0;
  virtual void AFCamYSumModeSet(uint32_t window, uint32_t a, uint32_t b) = 0;
  virtual void DPREnable(bool enable) = 0;
  virtual void DPRThresholdSet(uint32_t channel, uint32_t value8, uint32_t value16) = 0;
  virtual void ColorHistogramEnable(bool enable) = 0;
  virtual void ColorHistogramRegionSet(uint32_t x0, uint32_t y0, uint32_t x1, uint32_t y1) = 0;
  virtual void LumaRowSumEnable(bool enable) = 0;
  virtual void LumaColSumEnable(bool enable) = 0;
  virtual void LumaRowSumRegionSet(uint32_t x0, uint32_t y0, uint32_t x1, uint32_t y1) = 0;
  virtual void HistogramEnable(bool enable) = 0;
  virtual void HistogramRegionSet(uint32_t x0, uint32_t y0, uint32_t x1, uint32_t y1) = 0;
  virtual void HistogramScaleOffsetSet(uint32_t index, uint32_t scale, uint32_t offset) = 0;
  virtual void HistogramScaleOffsetGet(uint32_t index, uint32_t* scale, uint16_t* offset) = 0;
  virtual void HistogramConfig(uint32_t color) = 0;
  virtual uint32_t HistogramConfigGet() = 0;
  virtual void Histogram1Enable(bool enable) = 0;
  virtual void Histogram1RegionSet(uint32_t x0, uint32_t y0, uint32_t x1, uint32_t y1) = 0;
  virtual void Histogram1ScaleOffsetSet(uint32_t index, uint32_t scale, uint32_t offset) = 0;
  virtual void Histogram1ScaleOffsetGet(uint32_t index, uint32_t* scale, uint16_t* offset) = 0;
  virtual void Histogram0BEnable(bool enable) = 0;
  virtual void Histogram0BRegionSet(uint32_t x0, uint32_t y0, uint32_t x1, uint32_t y1) = 0;
  virtual void TileRegisonSet(uint32_t x0, uint32_t y0, uint32_t x1, uint32_t y1) = 0;
  virtual void TileIntervalSet(uint32_t vertical, uint32_t horizontal) = 0;
  virtual void TilePixelFilterSel(uint8_t a, uint8_t b, uint8_t c, uint8_t d) = 0;
  virtual void AWBAEPixelFilterSel(uint32_t window, uint8_t a, uint8_t b, uint8_t c, uint8_t d) = 0;
  virtual void PixelFilterConfig(uint32_t index, uint32_t color, uint32_t condition,
                                 bool enable) = 0;
  virtual void PixelFilterLumaMinMaxConfig(uint32_t index, uint16_t minimum, uint16_t maximum) = 0;
  virtual void PixelFilterWinConfig(uint32_t index, uint16_t a, uint16_t b, uint16_t c, uint16_t d,
                                    int32_t e, int32_t f, int32_t g, int32_t h) = 0;
  virtual void RegionGet(uint32_t component, sBTRect* rect) = 0;
  virtual void SLinMemAccess(uint32_t channel, uint32_t* data, uint32_t index, uint32_t count,
                             bool write) = 0;
  virtual void SlinEnable(bool enable) = 0;
  virtual void CSCSet(const sFEStatCSCConfig* config) = 0;
  virtual void CSCGet(sFEStatCSCConfig* config) = 0;
  virtual void CCMCoefficientsSet(const int16_t* coefficients) = 0;
  virtual void CCMCoefficientsGet(int16_t* coefficients) = 0;
  virtual void CSC2Set(const sFEStatCSC2Config* config) = 0;
  virtual void CSC2Get(sFEStatCSC2Config* config) = 0;
  virtual void csc2CoefficientsSet(const int16_t* coefficients) = 0;
  virtual void csc2CoefficientsGet(int16_t* coefficients) = 0;
  virtual void CSC2OffsetSet(const int32_t* pre, const int32_t* post) = 0;
  virtual void SetColorHistConfig(const sFEStatColorHistConfig* config) = 0;
  virtual void GetColorHistConfig(sFEStatColorHistConfig* config) = 0;
  virtual void SetCSCGamma(const uint16_t* table, uint32_t count) = 0;
  virtual void SetAF2DFilterCoef(uint32_t space, uint32_t index, int16_t* coefficients) = 0;
  virtual void GetAF2DFilterCoef(uint32_t space, uint32_t index, int16_t* coefficients) = 0;
  virtual void AFHorzFiltCoefSet(const int16_t (*rows)[4]) = 0;
  virtual void AFHorzFiltCoefGet(int16_t (*rows)[4]) = 0;
  virtual void AFHorzFiltEnableSet(bool a, bool b, bool c, bool d) = 0;
  virtual void AFHorzFiltSumModeSet(uint16_t mask, bool a, bool b, bool c, bool d) = 0;
  virtual void AFHorzFiltThdSet(uint16_t a, uint16_t b, uint16_t c, uint16_t d) = 0;
  virtual void ThumbnailEnable(uint32_t index, bool enable) = 0;
  virtual void ThumbnailConfig(uint32_t index, uint32_t generator, uint32_t input) = 0;
  virtual void ThumbnailRegionSet(uint32_t x0, uint32_t y0, uint32_t x1, uint32_t y1) = 0;
  virtual void ThumbnailDownsampleFactorSet(uint32_t fx, uint32_t fy) = 0;
  virtual void LocalHistogramEnable(bool enable) = 0;
  virtual void LocalHistogramConfig(uint32_t input) = 0;
  virtual void LocalHistRegionSet(uint32_t x0, uint32_t y0, uint32_t x1, uint32_t y1) = 0;
  virtual void LocalHistogramBlockSizeSet(uint32_t width, uint32_t height) = 0;
  virtual void FPNSEnable(bool enable) = 0;
  virtual void FPNSRegionSet(uint32_t x0, uint32_t y0, uint32_t x1, uint32_t y1) = 0;
  virtual void FPNSConfigSet(const sCFEStatFPNSConfig* config) = 0;
  virtual void FPNSSizeSet(const sCFEStatFPNSSize* size) = 0;
  virtual void DecimationConfig(uint32_t horizontal, uint32_t vertical) = 0;
  virtual void DecimationClipPreserveSet(bool preserve) = 0;
  virtual void SDECRegionSet(uint32_t x0, uint32_t y0, uint32_t x1, uint32_t y1) = 0;
  virtual void AFSumEnableSet(bool enable) = 0;
  virtual void AFSum2EnableSet(bool enable) = 0;
  virtual void AFCountValidPixEnableSet(bool enable) = 0;
  virtual void AFCamYOutputFunctionSet(uint8_t a, uint8_t b, uint8_t c, uint8_t d) = 0;
  virtual void AFBayerYOutputFunctionSet(uint8_t a, uint8_t b, uint8_t c, uint8_t d, uint8_t e,
                                         uint8_t f) = 0;
  virtual void RegDump() = 0;
};
#endif
