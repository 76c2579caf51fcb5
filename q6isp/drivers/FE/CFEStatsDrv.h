// The base of a front-end statistics pipe's driver: the whole operation set of the pipe, in the
// order that callers rely on (the virtual slots are the contract), and the accessors of the pipe's
// sub-block drivers. A generation's driver fills every pure slot. The class-wide resume hook
// reprograms the defaults of every pipe after a power loss; the base clears it and the
// generation's driver sets it.
#pragma once

#include <cstdint>

#include "q6isp/bases/CDeviceDriver.h"
#include "q6isp/drivers/FE/FE_3A_Stats_Q8.h"
#include "q6isp/drivers/FE/fe_stats_types.h"
#include "q6isp/wire/geometry.h"

// Declarations are enough because this header only passes pointers to these types. Code that calls
// through a returned driver has to include that driver's own header.
class CDMADrv;
class CGOCDrv;
class CLSCDrv;
class CPDPDrv;
struct sCIspMetaDataShared;

// An interface in two kinds of slot. A pure slot must be overridden before a generation's class
// can be created; a slot with an empty body is optional, and calling it on a driver that does not
// override it silently does nothing. Virtual slots follow declaration order, so inserting,
// removing or moving an operation shifts the ones after it for all code built against this header.
class CFEStatsDrv : public CDeviceDriver {
 public:
  using sBTRect = q6isp::wire::sBTRect;
  using _FE_3A_Stats_Q8 = q6isp::_FE_3A_Stats_Q8;
  using _AEAWB_Stat_Elem = q6isp::_AEAWB_Stat_Elem;
  using _AF_Stat_Elem_Q8 = q6isp::_AF_Stat_Elem_Q8;
  using _AF_Stat_Elem_8Bit_Q8 = q6isp::_AF_Stat_Elem_8Bit_Q8;
  using sFEStatCSCConfig = q6isp::sFEStatCSCConfig;
  using sFEStatCSC2Config = q6isp::sFEStatCSC2Config;
  using sFEStatColorHistConfig = q6isp::sFEStatColorHistConfig;
  using ResumeHook = void (*)();
  /// Reprograms every pipe's defaults; null until a generation's driver exists.
  static inline ResumeHook resumeFunc = nullptr;

  /// `configBlock`: the configuration block's bus address, the driver's identity.
  CFEStatsDrv(const char* name, CObject* parent, unsigned long configBlock)
      : CDeviceDriver(name, parent, configBlock) {
    // Runs before the derived constructor's body, so a generation's driver has to set the hook
    // there, after this base is built. The hook is static: constructing a further pipe clears it
    // for the existing pipes too, until that pipe's own constructor sets it again. Code that calls
    // the hook has to allow for null.
    resumeFunc = nullptr;
  }

  // 14 Reset, 15 Standby, 18 RegisterBankSelect: CDeviceDriver's slots.
  virtual int DMAInfo() = 0;
  // Takes the same channel and metadata pair as CDMADrv::DMAConfigInfoGet; the structure is
  // incomplete here, so this header can only pass the pointer along.
  virtual void HostMetaDataDMAConfigInfoSet(uint32_t channel, sCIspMetaDataShared* metadata) = 0;
  virtual CDMADrv* RawDMADrvGet() = 0;
  // This getter and the next two return the same type, so the compiler cannot tell when one
  // block's driver is used in place of another's. The same holds for the raw and output DMA
  // getters.
  virtual CGOCDrv* BLCDrvGet() = 0;
  virtual CGOCDrv* IBLCDrvGet() = 0;
  virtual CGOCDrv* AFIBLCDrvGet() = 0;
  virtual CLSCDrv* LSCDrvGet() = 0;
  virtual CDMADrv* OutDMADrvGet() = 0;
  // The argument has no default, so callers pass a value even though the parameter is named as
  // unused; dropping it would change the slot's signature and detach existing overrides.
  virtual void ProcBlockReset(uint32_t unused) = 0;

  // Frame and results.
  virtual void Config(uint32_t width, uint32_t height, eFEFirstPixelType firstPixel) = 0;
  virtual void StatBESrcFrameSizeSet(uint32_t width, uint32_t height) = 0;
  /// Buffers are device addresses; sizes in bytes.
  virtual void StatsDMATransfer(uint64_t bufferA, uint64_t bufferB, uint32_t sizeA, uint32_t sizeB,
                                uint32_t a, uint32_t b) = 0;
  // The caller supplies the header's storage. There is no return value, so a failure cannot be
  // reported through this call.
  virtual void StatsHdrGet(_FE_3A_Stats_Q8* header) = 0;
  virtual void StatsAFHdrUpdate(_FE_3A_Stats_Q8* header) = 0;
  // The output comes first and the window second, the reverse of AWBAEWindowGet.
  virtual void AWBAEStatsGet(_AEAWB_Stat_Elem* out, uint32_t window) = 0;

  // AWB/AE windows.
  virtual void AWBAECongfig(uint32_t window, bool enable) = 0;
  // Takes two corners, while AWBAEWindowGet reports x, y, width and height. A rectangle that was
  // read back must be converted first: x 100 and width 50 passed as x0 and x1 would put the end
  // before the start.
  virtual void AWBAEWindowCongfig(uint32_t window, uint32_t x0, uint32_t y0, uint32_t x1,
                                  uint32_t y1) = 0;
  virtual void AWBAEPixelFilterSel(uint32_t window, uint8_t a, uint8_t b, uint8_t c, uint8_t d) = 0;

  // AF windows.
  virtual void AFStatsGet_8Bit(_AF_Stat_Elem_8Bit_Q8* out, uint32_t window) = 0;
  virtual void AFStatsGet(_AF_Stat_Elem_Q8* out, uint32_t window) = 0;
  virtual void AFCongfig(uint32_t window, bool enable) = 0;
  virtual void AFWindowCongfig(uint32_t window, uint32_t x0, uint32_t y0, uint32_t x1,
                               uint32_t y1) = 0;
  virtual void AFInSelSet(uint32_t selection) = 0;

  // Histograms.
  virtual void HistogramEnable(bool enable) = 0;
  virtual void HistogramConfig(eFEStatsColor color) = 0;
  virtual void HistogramConfigGet(eFEStatsColor* color) = 0;
  virtual void HistogramScaleOffsetSet(uint32_t index, uint32_t scale, uint32_t offset) = 0;
  virtual void HistogramScaleOffsetGet(uint32_t index, uint32_t* scale, uint32_t* offset) = 0;
  virtual void HistogramRegionSet(uint32_t x0, uint32_t y0, uint32_t x1, uint32_t y1) = 0;
  // The 0B operations repeat the six above with the same signatures but in slots of their own. The
  // method called picks the histogram; the index of the scale and offset calls does not.
  virtual void Histogram0BEnable(bool enable) = 0;
  virtual void Histogram0BConfig(eFEStatsColor color) = 0;
  virtual void Histogram0BConfigGet(eFEStatsColor* color) = 0;
  virtual void Histogram0BScaleOffsetSet(uint32_t index, uint32_t scale, uint32_t offset) = 0;
  virtual void Histogram0BScaleOffsetGet(uint32_t index, uint32_t* scale, uint32_t* offset) = 0;
  virtual void Histogram0BRegionSet(uint32_t x0, uint32_t y0, uint32_t x1, uint32_t y1) = 0;
  virtual void Histogram1Enable(bool) {}
  virtual void Histogram1ScaleOffsetSet(uint32_t, uint32_t, uint32_t) {}
  // The empty body leaves both outputs untouched, so a caller that may meet a driver without this
  // histogram has to initialise them before the call.
  virtual void Histogram1ScaleOffsetGet(uint32_t, uint32_t*, uint32_t*) {}
  virtual void Histogram1RegionSet(uint32_t, uint32_t, uint32_t, uint32_t) {}

  // Colour histogram.
  virtual void ColorHistogramEnable(bool enable) = 0;
  virtual void ColorHistogramConfig(eFEStatsColor color) = 0;
  // An array parameter is really a pointer: the 3 is a promise by the caller that the compiler
  // does not check. This holds for each one-dimensional array in this interface.
  virtual void ColorHistogramDBOffsetSet(const int offsets[3]) = 0;
  virtual void ColorHistogramDBGainSet(const int gains[3]) = 0;
  virtual void ColorHistogramRegionSet(uint32_t x0, uint32_t y0, uint32_t x1, uint32_t y1) = 0;
  // The threshold is 16 bits wide, and a larger value is cut without an error: 70000 would arrive
  // as 70000 - 65536 = 4464.
  virtual void ColorHistograLumaThresholdSet(int index, uint16_t threshold) = 0;
  // The widths alternate between 16 and 32 bits, so exchanging neighbouring arguments still
  // compiles but can drop the upper half of a value.
  virtual void ColorHistograZoomPanControl(uint16_t a, uint32_t b, uint16_t c, uint32_t d) = 0;

  // Luma sums and tiles.
  virtual void LumaRowSumEnable(bool enable) = 0;
  virtual void LumaColSumEnable(bool enable) = 0;
  virtual void LumaRowSumRegionSet(uint32_t x0, uint32_t y0, uint32_t x1, uint32_t y1) = 0;
  virtual void TileRegisonSet(uint32_t x0, uint32_t y0, uint32_t x1, uint32_t y1) = 0;
  // Vertical comes first here and in AFTileIntervalSet, but horizontal comes first in
  // DecimationConfig and DecimationGet. Both arguments have one type, so a swap goes unnoticed.
  virtual void TileIntervalSet(uint16_t vertical, uint16_t horizontal) = 0;
  virtual void TilePixelFilterSel(uint8_t a, uint8_t b, uint8_t c, uint8_t d) = 0;

  // Defective pixels.
  virtual void DPREnable(bool enable) = 0;
  // Optional, unlike the enable and the getter around it: on a driver that does not override it
  // the thresholds are dropped without notice.
  virtual void DPRThresholdSet(eFEStatsChannel, uint32_t, uint32_t) {}
  virtual uint32_t DefectivePixelsGet(eFEStatsChannel channel) = 0;

  // Pixel filters, entries 0-7.
  virtual void PixelFilterConfig(uint32_t index, eFEStatsColor color, eFEStatsPFCondSel condition,
                                 bool flag) = 0;
  // The first four values are unsigned and the last four signed, so only e to h can carry a
  // negative number.
  virtual void PixelFilterWinConfig(uint32_t index, uint32_t a, uint32_t b, uint32_t c, uint32_t d,
                                    int e, int f, int g, int h) = 0;
  virtual void PixelFilterLumaMinMaxConfig(uint32_t index, uint16_t minimum, uint16_t maximum) = 0;

  // Region getters: x, y, width and height from the programmed corners.
  virtual void RegionGet(eCFEStatComponent component, sBTRect* rect) = 0;
  // The AWB/AE and AF windows have getters of their own because they need a window number, which
  // RegionGet's component argument does not carry.
  virtual void AWBAEWindowGet(uint32_t window, sBTRect* rect) = 0;
  virtual void AFWindowGet(uint32_t window, sBTRect* rect) = 0;

  // Tables: the start index, then `count` entries through the data port.
  virtual void ColorHistMemAccess(uint32_t* data, uint32_t start, uint32_t count, bool write) = 0;
  // The flag picks the direction: with write set the entries go from `data` to the table,
  // otherwise from the table to `data`. The buffer must hold `count` words either way; start 16
  // and count 4 cover entries 16-19. As one pointer serves both directions it is not const, so a
  // constant table cannot be passed directly.
  virtual void ComponentHistMemAccess(uint32_t* data, uint32_t start, uint32_t count,
                                      bool write) = 0;
  // On a driver that keeps this empty body a read leaves the buffer as it was, so old contents
  // could be taken for histogram data unless the caller clears it first.
  virtual void ComponentHist1MemAccess(uint32_t*, uint32_t, uint32_t, bool) {}
  virtual void SLinMemAccess(eFEStatsChannel channel, uint32_t* data, uint32_t start,
                             uint32_t count, bool write) = 0;

  // Colour matrices.
  virtual void CCMCoefficientsSet(const short coefficients[9]) = 0;
  virtual void CCMCoefficientsGet(short coefficients[9]) = 0;
  // Offsets are int while the matrix coefficients are short, so arrays of the two cannot be
  // exchanged. The two triples do share a type, and only their order tells them apart.
  virtual void CCMOffsetSet(const int first[3], const int second[3]) = 0;
  virtual void CCMOffsetGet(int first[3], int second[3]) = 0;
  // Six rows of three, 18 values in all. The compiler checks the row length of 3 but not the
  // number of rows: an int[5][3] is accepted, although its sixth row does not exist.
  virtual void AWBAEStatsDBOffsetSet(const int offsets[6][3]) = 0;
  virtual void AWBAEStatsDBOffsetGet(int offsets[6][3]) = 0;
  virtual void AWBAEStatsDBGainSet(const int gains[6][3]) = 0;
  virtual void AWBAEStatsDBGainGet(int gains[6][3]) = 0;
  virtual void CSCSet(const sFEStatCSCConfig* config) = 0;
  virtual void CSCGet(sFEStatCSCConfig* config) = 0;
  // An override must repeat the name, including its case, and the parameter types exactly. A near
  // miss declares a new slot and leaves this one pure, so the derived class stays abstract.
  virtual void csc2CoefficientsSet(const short coefficients[9]) = 0;
  virtual void csc2CoefficientsGet(short coefficients[9]) = 0;
  virtual void CSC2OffsetSet(const int first[3], const int second[3]) = 0;
  virtual void CSC2OffsetGet(int first[3], int second[3]) = 0;
  virtual void CSC2Set(const sFEStatCSC2Config* config) = 0;
  virtual void CSC2Get(sFEStatCSC2Config* config) = 0;
  // The length travels separately from the table, so `count` must not exceed the entries the table
  // really has; its type limits it to 65535.
  virtual void SetCSCGamma(const uint16_t* table, uint16_t count) = 0;
  virtual void BLCClipMaxSet(uint16_t c0, uint16_t c1, uint16_t c2, uint16_t c3) = 0;

  // Colour-histogram set-up.
  virtual void SetColorHistConfig(const sFEStatColorHistConfig* config) = 0;
  virtual void GetColorHistConfig(sFEStatColorHistConfig* config) = 0;

  // AF filters.
  virtual void AFThdModeSet(uint8_t a, uint8_t b, uint8_t c, uint8_t d, uint8_t e, uint8_t f) = 0;
  // These switches are told apart by position only, and a bool accepts any integer, with each
  // non-zero value becoming true. A bit mask passed as the first argument would therefore compile
  // with its individual bits lost.
  virtual void AFHorzFiltEnableSet(bool a, bool b, bool c, bool d) = 0;
  virtual void AFBayerYBPFiltEnableSet(bool a, bool b) = 0;
  virtual void AFBayerYFiltEnableSet(bool a, bool b) = 0;
  virtual void AFCamYFiltEnableSet(bool a, bool b) = 0;
  virtual void AFBayerYHIIRFiltEnableSet(bool enable) = 0;
  virtual void AFBayerYVIIRFiltEnableSet(bool enable) = 0;
  virtual void AFFiltIIRBoundarySet(uint8_t value) = 0;
  virtual void AFHorzFiltCoefSet(const short coefficients[16]) = 0;
  virtual void AFHorzFiltCoefGet(short coefficients[16]) = 0;
  virtual void AFbayerYCSCCoeffSet(const short coefficients[3]) = 0;
  virtual void AFbayerYCSCCoeffGet(short coefficients[3]) = 0;
  virtual void AFVNFConfigSet(bool first, bool second) = 0;
  virtual void AFYBPConfigSet(uint8_t a, uint8_t b, uint8_t c, uint8_t d) = 0;
  virtual void AFYBPConfigSet2(uint8_t a, uint8_t b, uint8_t c, uint8_t d) = 0;
  virtual void AFCamYBPConfigSet(uint8_t a, uint8_t b, uint8_t c, uint8_t d) = 0;
  virtual void AFHorzFiltThdSet(uint16_t t0, uint16_t t1, uint16_t t2, uint16_t t3) = 0;
  virtual void AFHorzClipThresSet(uint16_t a, uint16_t b, uint16_t c) = 0;
  virtual void AFCamYFiltClipThresSet(uint16_t value) = 0;
  virtual void AFBayerYFiltClipThresSet(uint16_t value) = 0;

  // Thumbnails, entries 0-5.
  virtual void ThumbnailRegionSet(uint32_t x0, uint32_t y0, uint32_t x1, uint32_t y1) = 0;
  virtual void ThumbnailEnable(uint16_t index, bool enable) = 0;
  virtual void ThumbnailConfig(uint16_t index, eFEStatsThumbnailGenSel generator,
                               eFEStatsThumbnailInputSel input) = 0;
  virtual void ThumbnailDownsampleFactorSet(uint16_t fx, uint16_t fy) = 0;
  // The address is 64 bits wide and the size 32. Exchanging them can compile and cut the address:
  // 0x100002000 would become 0x2000.
  virtual void ThumbnailDMATransfer(uint64_t address, uint32_t bytes) = 0;

  // Local histograms.
  virtual void LocalHistRegionSet(uint32_t x0, uint32_t y0, uint32_t x1, uint32_t y1) = 0;
  virtual void LocalHistogramEnable(bool enable) = 0;
  virtual void LocalHistogramConfig(eFEStatsLocalHistInputSel input) = 0;
  virtual void LocalHistogramBlockSizeSet(uint16_t width, uint16_t height) = 0;
  virtual void LocalHistogramDMATransfer(uint64_t address, uint32_t bytes) = 0;

  // Fixed-pattern noise statistics: this generation has none.
  virtual void FPNSRegionSet(uint32_t, uint32_t, uint32_t, uint32_t) {}
  virtual void FPNSEnable(bool) {}
  virtual void FPNSConfigSet(const sCFEStatFPNSConfig*) {}
  virtual void FPNSSizeSet(const sCFEStatFPNSSize*) {}
  // The only DMA transfer here that returns a value, and it takes no byte count. The default
  // ignores the address, starts nothing and returns 0.
  virtual uint32_t FPNSDMATransfer(uint64_t) { return 0; }

  // Local statistics.
  virtual void LocalStatCCMSet(const int coefficients[9]) = 0;
  // Six values in one flat array, unlike CCMOffsetSet, which takes two separate triples.
  virtual void LocalStatOffsetSet(const int offsets[6]) = 0;
  virtual void LTMCoeffAvgYSet(short a, short b, short c) = 0;
  virtual void SlinEnable(bool enable) = 0;

  // Decimation.
  virtual void DecimationConfig(uint8_t horizontal, uint8_t vertical) = 0;
  virtual void DecimationGet(uint8_t* horizontal, uint8_t* vertical) = 0;
  virtual void SDECRegionSet(uint32_t x0, uint32_t y0, uint32_t x1, uint32_t y1) = 0;
  virtual void DecimationClipPreserveSet(bool preserve) = 0;

  // AF sum and output functions.
  virtual void AFHorzFiltSumModeSet(uint16_t windowMask, bool a, bool b, bool c, bool d) = 0;
  // This takes a window, whereas AFHorzFiltSumModeSet above takes a window mask. Both are
  // uint16_t, so the compiler accepts one for the other, and a value such as 4 does not mean the
  // same in the two calls.
  virtual void AFBayerYSumModeSet(uint16_t window, uint8_t a, uint8_t b) = 0;
  virtual void AFBayerY_FIRBP_HIIR_VIIR_SumModeSet(uint16_t window, uint8_t a, uint8_t b, uint8_t c,
                                                   uint8_t d) = 0;
  virtual void AFCamYSumModeSet(uint16_t window, uint8_t a, uint8_t b) = 0;
  virtual void AFSumEnableSet(bool enable) = 0;
  virtual void AFSum2EnableSet(bool enable) = 0;
  virtual void AFCountValidPixEnableSet(bool enable) = 0;
  virtual void AFCountCamYValidPixEnableSet(bool enable) = 0;
  virtual void AFCamYOutputFunctionSet(uint8_t a, uint8_t b, uint8_t c, uint8_t d) = 0;
  virtual void AFBayerYOutputFunctionSet(uint8_t a, uint8_t b, uint8_t c, uint8_t d, uint8_t e,
                                         uint8_t f) = 0;
  virtual void AFBayerY_FIRBP_VIIR_OutputFunctionSet(uint8_t a, uint8_t b, uint8_t c, uint8_t d,
                                                     uint8_t e, uint8_t f) = 0;

  // AF tiles and the DMA outputs of statistics DMA block B.
  virtual void AFTileRegisonSet(uint32_t x0, uint32_t y0, uint32_t x1, uint32_t y1) = 0;
  virtual void AFTileIntervalSet(uint16_t vertical, uint16_t horizontal) = 0;
  virtual void AFTileOutSelectSet(eAFTileOutSelMode mode) = 0;
  // The mode is an argument of its own here, so the flag is given for a named mode rather than for
  // whichever one AFTileOutSelectSet chose last.
  virtual void AFTileIntegralModeSet(eAFTileOutSelMode mode, bool on) = 0;
  virtual void AFTileConfigHorizSumModeSet(bool a, bool b, bool c, bool d) = 0;
  virtual void AFTileConfigBayerYSumModeSet(bool a, bool b, bool c, bool d, bool e, bool f) = 0;
  virtual void AFTileConfigCamYSumModeSet(bool a, bool b) = 0;
  virtual void AFTileCountValidPixEnableSet(bool enable) = 0;
  virtual void AFTileCountCamYValidPixEnableSet(bool enable) = 0;
  virtual void AFTileDMATransfer(uint64_t address, uint32_t bytes) = 0;
  virtual void AFTileDMAOutputEnable(bool enable) = 0;
  virtual void TileMiscStatDMAOutputEnable(bool enable) = 0;

  // Window queries.
  virtual bool IsAWBAEWindowEnable(uint32_t window) = 0;
  // Like the getters, the queries are not const, so they cannot be called through a pointer to a
  // const driver.
  virtual bool IsAFWindowEnable(uint32_t window) = 0;

  // AF look-up table.
  virtual void AFLutEnable(bool enable) = 0;
  virtual void AFLutMemAccess(uint32_t* data, uint32_t start, uint32_t count, bool write) = 0;

  // AF 2-D filters and thresholds.
  virtual void SetAF2DFilterCoef(eFEAF2DFitlerColorSpace, uint16_t, const short*) {}
  // The default writes no coefficients, so the caller's array keeps what it held before.
  virtual void GetAF2DFilterCoef(eFEAF2DFitlerColorSpace, uint16_t, short*) {}
  virtual void SetAFYBPHorizCoeff(eFEAF2DFitlerColorSpace space, uint16_t index,
                                  const short coefficients[8]) = 0;
  virtual void GetAFYBPHorizCoeff(eFEAF2DFitlerColorSpace space, uint16_t index,
                                  short coefficients[8]) = 0;
  // Three coefficients here, against eight for the horizontal filter and six for the IIR ones.
  // Handing this array to the horizontal setter would compile, yet leave it five values short.
  virtual void SetAFYBPVertCoeff(eFEAF2DFitlerColorSpace space, uint16_t index,
                                 const short coefficients[3]) = 0;
  virtual void GetAFYBPVertCoeff(eFEAF2DFitlerColorSpace space, uint16_t index,
                                 short coefficients[3]) = 0;
  virtual void AFHIIRCoeffSet(eFEAF2DFitlerColorSpace space, uint16_t index,
                              const short coefficients[6]) = 0;
  virtual void AFHIIRCoeffGet(eFEAF2DFitlerColorSpace space, uint16_t index,
                              short coefficients[6]) = 0;
  virtual void AFVIIRCoeffSet(eFEAF2DFitlerColorSpace space, uint16_t index,
                              const short coefficients[6]) = 0;
  virtual void AFVIIRCoeffGet(eFEAF2DFitlerColorSpace space, uint16_t index,
                              short coefficients[6]) = 0;
  // The two bayer-Y F0 and F1 thresholds are optional, while their cam-Y counterparts below are
  // pure. A misspelt override of an optional slot compiles and leaves the empty body in place;
  // marking it `override` turns that into an error.
  virtual void AFbayerYThdF0Set(uint32_t) {}
  virtual void AFbayerYThdF1Set(uint32_t) {}
  virtual void AFbayerYBPThdSet(uint16_t index, uint32_t threshold) = 0;
  virtual void AFhiirBayerYThdSet(uint32_t threshold) = 0;
  virtual void AFviirBayerYThdSet(uint32_t threshold) = 0;
  virtual void AFcamYThdF0Set(uint32_t threshold) = 0;
  virtual void AFcamYThdF1Set(uint32_t threshold) = 0;

  virtual void RegDump() = 0;
  // Declared last, apart from the other sub-block getters; moving it up beside them would shift
  // the slots in between.
  virtual CPDPDrv* PDPDrvGet() = 0;
};
