// The colour-processing block driver of the Q8 ISP. It writes nothing to hardware: every operation
// reads and writes words of one register shadow, whose dirty range grows to take each written word
// in, and the look-up tables go through the shadow's table access. The block lies in sections 0x22
// (0x68000-0x685E8) and 0x23 (0x6C000-0x6C41C). Setters cut values to their fields and check
// nothing else; a reciprocal of zero is 0.
//
// Files: CISPCLRProcDrvQ8.cpp (life, defaults, enables), clr_proc_stages.cpp (matrix, offset and
// clip stages), clr_proc_ltm.cpp (tone mapping, sizes, HPP), clr_proc_hith.cpp (histograms,
// thumbnails, tables), clr_proc_ysh_lce.cpp (the computed steps), clr_proc_defaults.cpp (the
// default register list).
#pragma once

#include <array>
#include <cstdint>

#include "q6isp/IspEngine/driver/CISPCLRProcDrv.h"

class CIspHWRegConfigQ8;
class CISPGOCDrvQ8;
class ShadowRegisters;

class CISPCLRProcDrvQ8 : public CISPCLRProcDrv {
 public:
  static constexpr unsigned kBlendWeightEntries = 129;

  CISPCLRProcDrvQ8(const char* name, CObject* parent, CIspHWRegConfigQ8* shadow);
  ~CISPCLRProcDrvQ8() override;

  int Reset() override;
  int Standby(bool on) override;
  void Reserved10() override;
  void SBMwMixCSCOffsetSet(const int pre[3], const int post[3]) override;
  void SBMwMixCSCCoefficientsSet(const short c[9]) override;
  void SBMWMixMemAccess(uint16_t* data, uint16_t first, uint16_t count, bool write) override;
  void IOConfigSBM(uint16_t inW, uint16_t inH, uint16_t outW, uint16_t outH) override;
  void BEConfig(bool a, bool b) override;
  void BEHDRConfig(uint32_t a, bool b) override;
  void LTCEnable(bool on) override;
  void LTMGTCEnable(bool on) override;
  void LTMGlobalCCMEnable(bool on) override;
  void LTMCCMEnable(bool on) override;
  void LTMCCMMidLuminance(uint16_t m) override;
  void LTMHorzFiltEnable(bool on) override;
  void LTMLinFiltCoeffSet(const short c[3]) override;
  void LTMBypass(bool bypass) override;
  bool IsLTMBypass() override;
  bool IsLTCEnable() override;
  void GOC1Bypass(bool bypass) override;
  void GOC1GainsSet(const uint32_t g[3]) override;
  void GOC1GainsGet(uint16_t g[3]) override;
  void GOC1OffsetSet(const int pre[3], const int post[3]) override;
  void GOC1OffsetGet(int pre[3], int post[3]) override;
  void GOC1ClipSet(const int min[3], const uint32_t max[3]) override;
  void GOC1ClipGet(int min[3], uint32_t max[3]) override;
  void GOC1ClipCountGet(uint32_t low[3], uint32_t high[3]) override;
  void CCMBypass(bool bypass) override;
  void CCMCoefficientsSet(const short c[9]) override;
  void CCMCoefficientsGet(short c[9]) override;
  void CCMOffsetSet(const int pre[3], const int post[3]) override;
  void CCMOffsetGet(int pre[3], int post[3]) override;
  void CCMClipSet(const int min[3], const uint32_t max[3]) override;
  void CCMClipGet(int min[3], uint32_t max[3]) override;
  void CCMClipCountGet(uint32_t low[3], uint32_t high[3]) override;
  void CSCBypass(bool bypass) override;
  void CSCCoefficientsSet(const short c[9]) override;
  void CSCCoefficientsGet(short c[9]) override;
  void CSCOffsetSet(const int pre[3], const int post[3]) override;
  void CSCOffsetGet(int pre[3], int post[3]) override;
  void CSCClipSet(const int min[3], const uint32_t max[3]) override;
  void CSCClipGet(int min[3], uint32_t max[3]) override;
  void CSCClipCountGet(uint32_t low[3], uint32_t high[3]) override;
  void GammaBypass(bool bypass) override;
  bool IsGammaBypass() override;
  void GammaMemAccess(uint16_t* data, uint16_t first, uint16_t component, uint16_t count,
                      bool write) override;
  void GOC2Bypass(bool bypass) override;
  void GOC2GainsSet(const uint32_t g[3]) override;
  void GOC2GainsGet(uint16_t g[3]) override;
  void GOC2OffsetSet(const int pre[3], const int post[3]) override;
  void GOC2OffsetGet(int pre[3], int post[3]) override;
  void GOC2ClipSet(const int min[3], const uint32_t max[3]) override;
  void GOC2ClipGet(int min[3], uint32_t max[3]) override;
  void GOC2ClipCountGet(uint32_t low[3], uint32_t high[3]) override;
  void CLUTBypass(bool bypass) override;
  bool IsCLUTBypass() override;
  void HistBypass(bool bypass) override;
  bool IsHistBypass() override;
  void Reserved66() override;
  void HistConfig(uint32_t a, uint32_t b) override;
  void HistRegionSet(uint16_t x0, uint16_t y0, uint16_t x1, uint16_t y1) override;
  void HistRegionGet(sBTRect* r) override;
  void HistScaleOffsetSet(const uint32_t scale[3], const int offset[3]) override;
  void HistScaleOffsetGet(uint32_t scale[3], int offset[3]) override;
  void HistMemAccess(uint32_t* data, uint16_t first, uint16_t count) override;
  void LTMRegionSet(uint16_t x0, uint16_t y0, uint16_t x1, uint16_t y1) override;
  void LTMRegionGet(sBTRect* r) override;
  void LTMGridConfig(int ox, int oy, uint16_t sx, uint16_t sy) override;
  void LTMGridSizeSet(uint16_t nx, uint16_t ny) override;
  void LTMBorderReplicationEnable(bool on) override;
  void LTMCompGainConfig(uint16_t a, uint16_t b) override;
  void LTMCoeffAvgYSet(const short c[3]) override;
  void LTMCoeffAvgYGet(short c[3]) override;
  void LTMCoeffMaxYSet(const uint16_t c[3]) override;
  void LTMCoeffMaxYGet(uint16_t c[3]) override;
  void LTMPinWhiteEnable(bool on) override;
  void LTMwMixLUTEnable(bool on) override;
  void LTMSelMixSet(eCLRProcLTMConfigSelMix mix) override;
  void LTMLumaShiftSet(uint8_t shift) override;
  void BlendWeightWhiteLUTSet() override;
  void CompGainMemAccess(uint16_t* data, uint16_t first, uint16_t count, bool write) override;
  void WMixMemAccess(uint16_t* data, uint16_t first, uint16_t count, bool write) override;
  void CLutBypass(bool bypass) override;
  void CLutConfig(bool a, bool b) override;
  void CLutOffsetSet(const int pre[3], const int post[3]) override;
  void CLutMemAccess(uint16_t* data, uint16_t first, uint16_t count,
                     eClrProcCLUT_CLUTMemConfig_Component c, bool write) override;
  void CLutPreGammaAccess(uint16_t* data, uint16_t first, uint16_t count,
                          eClrProcCLUT_PreGammaMemConfig_Component c, bool write) override;
  void YSHBypass(bool bypass) override;
  void YSHProcess(q6isp::sMetaData* meta, uint8_t strength, uint32_t gainWord, uint32_t, uint16_t,
                  uint32_t, uint32_t, bool, bool, uint16_t spreadWord, bool, float n, float,
                  bool nScaling, bool, bool tableA) override;
  void LCEProcess(uint8_t strength, uint16_t a, uint16_t b, uint16_t c, float, float, bool,
                  bool mode, bool gainFields) override;
  void CPPBypass(bool bypass) override;
  void BHistBypass(bool bypass) override;
  void HDECBypass(bool bypass) override;
  void HPPBypass(bool bypass) override;
  void HPPConfig(uint8_t nx, uint8_t ny, sBTRegion* r, bool e) override;
  void SBMBypass(bool bypass) override;
  void SBMConfig(uint16_t, uint16_t, uint32_t, uint32_t, bool, bool) override;
  void LocalHistogramEnable(bool on) override;
  void GlobalHistogramEnable(bool on) override;
  void GlobalHistogramOffsetScaleSet(const uint16_t a[4], const uint16_t b[4]) override;
  void BHistRegionSet(uint16_t x0, uint16_t y0, uint16_t x1, uint16_t y1) override;
  void BHistRegionGet(sBTRect* r) override;
  void BHistMemAccess(uint32_t* data, uint16_t first, uint16_t count) override;
  void ThumbnailRegionSet(uint16_t x0, uint16_t y0, uint16_t x1, uint16_t y1) override;
  void ThumbnailRegionGet(sBTRect* r) override;
  void LocalHistRegionSet(uint16_t x0, uint16_t y0, uint16_t x1, uint16_t y1) override;
  void LocalHistRegionGet(sBTRect* r) override;
  void GlobalHistRegionSet(uint16_t x0, uint16_t y0, uint16_t x1, uint16_t y1) override;
  void GlobalHistRegionGet(sBTRect* r) override;
  void ThumbnailEnable(uint16_t n, bool on) override;
  void ThumbnailConfig(uint16_t n, eCLRProcHITHThumbnailGenSel gen,
                       eCLRProcHITHThumbnailInputSel in) override;
  void ThumbnailDownsampleFactorSet(uint16_t fx, uint16_t fy) override;
  void LocalHistogramConfig(eCLRProcHITHLocalHistInputSel sel) override;
  void LocalHistogramBlockSizeSet(uint16_t w, uint16_t h) override;
  void LocalHistogramBlockSizeSet(uint16_t a, uint16_t b, uint16_t c, uint16_t d) override;
  void LocalHistogramOffsetScaleSet(uint16_t offset, uint16_t scale) override;
  void LocalHistogramOffsetScaleGet(uint16_t* offset, uint16_t* scale) override;
  void LocalHistogramShiftSet(uint8_t shift) override;
  void CPPHueSatLutEnable(bool on) override;
  void TileBypass(bool bypass) override;
  void TileConfig(uint32_t a, bool b) override;
  void LCEBypass(bool bypass) override;
  void BECSC1Bypass(bool bypass) override;

  /// The luma sharpening defaults, loaded by every Reset.
  void YSHInit();
  const std::array<int32_t, kBlendWeightEntries>& BlendWeightWhite() const {
    return blendWeightWhite_;
  }
  CISPGOCDrvQ8* GOC1() const { return goc1_; }
  CISPGOCDrvQ8* GOC2() const { return goc2_; }

 private:
  /// Where one matrix, offset and clip stage keeps its words (0: the stage has no such group).
  struct MatrixStage {
    uint32_t pre;
    uint32_t coefficients;  ///< Or the gains of a gain-offset-clip stage.
    uint32_t post;
    uint32_t clipMin;
    uint32_t clipMax;
    uint32_t countLow;
    uint32_t countHigh;
  };
  static constexpr MatrixStage kGOC1{0x68258, 0x6824C, 0x68264, 0x68270, 0x6827C, 0x68288, 0x68294};
  static constexpr MatrixStage kCCM{0x682B0, 0x682BC, 0x682E0, 0x682EC, 0x682F8, 0x68304, 0x68310};
  static constexpr MatrixStage kGOC2{0x68380, 0x68374, 0x6838C, 0x68398, 0x683A4, 0x683B0, 0x683BC};
  static constexpr MatrixStage kCSC{0x684EC, 0x684F8, 0x6851C, 0x68528, 0x68534, 0x68540, 0x6854C};
  static constexpr MatrixStage kSBMwMixCSC{0x6C07C, 0x6C088, 0x6C0AC, 0, 0, 0, 0};
  static constexpr MatrixStage kCLUT{0x68324, 0, 0x68330, 0, 0, 0, 0};

  ShadowRegisters Registers() const;
  void OffsetsSet(const MatrixStage& stage, const int pre[3], const int post[3]);
  void OffsetsGet(const MatrixStage& stage, int pre[3], int post[3]) const;
  void CoefficientsSet(const MatrixStage& stage, const short c[9]);
  void CoefficientsGet(const MatrixStage& stage, short c[9]) const;
  void GainsSet(const MatrixStage& stage, const uint32_t g[3]);
  void GainsGet(const MatrixStage& stage, uint16_t g[3]) const;
  void ClipSet(const MatrixStage& stage, const int min[3], const uint32_t max[3]);
  void ClipGet(const MatrixStage& stage, int min[3], uint32_t max[3]) const;
  void ClipCountGet(const MatrixStage& stage, uint32_t low[3], uint32_t high[3]) const;
  /// A start and an end word with x in bits 0-12 and y in bits 16-28, the other bits kept.
  void CornersSet(uint32_t start, uint16_t x0, uint16_t y0, uint16_t x1, uint16_t y1);
  /// As CornersSet, with the start rounded up and the end rounded down to multiples of 4.
  void AlignedCornersSet(uint32_t start, uint16_t x0, uint16_t y0, uint16_t x1, uint16_t y1);
  void CornersGet(uint32_t start, sBTRect* r) const;
  void TableAccess(uint32_t table, uint16_t* data, uint16_t first, uint16_t count,
                   uint32_t component, bool write);
  void TableRead(uint32_t table, uint32_t* data, uint16_t first, uint16_t count);

  CIspHWRegConfigQ8* shadow_;
  /// The section of the block's memory configuration; kept, not read back.
  uint32_t sectionId_;
  CISPGOCDrvQ8* goc1_ = nullptr;
  CISPGOCDrvQ8* goc2_ = nullptr;
  /// Cleared by Reset; nothing else uses it.
  uint64_t state_ = 0;
  std::array<int32_t, kBlendWeightEntries> blendWeightWhite_{};
};
