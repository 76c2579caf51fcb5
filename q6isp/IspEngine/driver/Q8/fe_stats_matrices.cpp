// The statistics block's colour matrices and offsets (CCM, gamma offsets, CSC, CSC2, the local
// statistics matrix, the AE/AWB double-buffer offsets and gains), the colour-histogram set-up and
// the block's tables.
#include "q6isp/IspEngine/CIspHWRegConfigQ8.h"
#include "q6isp/IspEngine/driver/Q8/CISPFEStatsDrvQ8.h"
#include "q6isp/IspEngine/driver/Q8/fe_stats_registers.h"
#include "q6isp/drivers/FE/FE_3A_Stats_Q8.h"

namespace {

constexpr uint32_t kCCMCoefficients = 0x4050, kCCMPre = 0x4074, kCCMPost = 0x4080;
constexpr uint32_t kGammaControl = 0x40A4, kGammaPre = 0x40B0, kGammaPost = 0x40BC;
constexpr uint32_t kCSCControl = 0x40C8, kCSCCoefficients = 0x40CC, kCSCPre = 0x40F0,
                   kCSCPost = 0x40FC, kCSCValues = 0x4108, kCSCPair = 0x4120;
constexpr uint32_t kCSC2Control = 0x4124, kCSC2Coefficients = 0x4128, kCSC2Pre = 0x414C,
                   kCSC2Post = 0x4158, kCSC2Pair = 0x417C;
constexpr uint32_t kColorHistThreshold = 0x4190, kColorHistBins = 0x41D0, kColorHistZoomA = 0x4214,
                   kColorHistZoomB = 0x4218, kColorHistZoomD = 0x421C, kColorHistZoomE = 0x4220;
constexpr uint32_t kAWBAEDBOffset = 0x4384, kAWBAEDBGain = 0x43CC;
constexpr uint32_t kLocalStatCCM = 0x4874, kLocalStatPre = 0x4898, kLocalStatPost = 0x48A4;
constexpr uint32_t kLTMCoeffAvgY = 0x6630;
constexpr unsigned kMatrix = 9, kColours = 3, kDBSets = 6, kThresholds = 15, kBins = 16;
constexpr uint32_t kValue17 = 0x1'FFFF;
constexpr unsigned kFlagBit = 8;

// Tables of pipe 0; pipe 1's are 17 further.
constexpr uint32_t kTableSLin = 0, kTableCSCGamma = 5, kTableColorHist = 6, kTableComponentHist = 9;

/// The offset of the statistics CSC that centres its input: 7483.349, rounded.
constexpr int kCSCCentre = 7483;

}  // namespace

void CISPFEStatsDrvQ8::CoefficientsSet(uint32_t first, const short* c, unsigned count) {
  StatsRegisters regs = Registers();
  for (unsigned i = 0; i < count; ++i) regs.Write(first + 4 * i, static_cast<uint16_t>(c[i]));
}

void CISPFEStatsDrvQ8::CoefficientsGet(uint32_t first, short* c, unsigned count) const {
  StatsRegisters regs = Registers();
  for (unsigned i = 0; i < count; ++i) c[i] = static_cast<short>(regs.Read(first + 4 * i));
}

void CISPFEStatsDrvQ8::HalfWordsSet(uint32_t first, const int* values, unsigned count) {
  StatsRegisters regs = Registers();
  for (unsigned i = 0; i < count; ++i) regs.Write(first + 4 * i, static_cast<uint16_t>(values[i]));
}

void CISPFEStatsDrvQ8::HalfWordsGet(uint32_t first, int* values, unsigned count) const {
  StatsRegisters regs = Registers();
  for (unsigned i = 0; i < count; ++i)
    values[i] = static_cast<int>(regs.Read(first + 4 * i) & 0xFFFF);
}

void CISPFEStatsDrvQ8::CCMCoefficientsSet(const short c[9]) {
  CoefficientsSet(kCCMCoefficients, c, kMatrix);
}
void CISPFEStatsDrvQ8::CCMCoefficientsGet(short c[9]) {
  CoefficientsGet(kCCMCoefficients, c, kMatrix);
}
void CISPFEStatsDrvQ8::CCMOffsetSet(const int pre[3], const int post[3]) {
  HalfWordsSet(kCCMPre, pre, kColours);
  HalfWordsSet(kCCMPost, post, kColours);
}
void CISPFEStatsDrvQ8::CCMOffsetGet(int pre[3], int post[3]) {
  HalfWordsGet(kCCMPre, pre, kColours);
  HalfWordsGet(kCCMPost, post, kColours);
}
void CISPFEStatsDrvQ8::GammaOffsetSet(const int pre[3], const int post[3]) {
  HalfWordsSet(kGammaPre, pre, kColours);
  HalfWordsSet(kGammaPost, post, kColours);
}
void CISPFEStatsDrvQ8::GammaOffsetGet(int pre[3], int post[3]) {
  HalfWordsGet(kGammaPre, pre, kColours);
  HalfWordsGet(kGammaPost, post, kColours);
}
void CISPFEStatsDrvQ8::CSCOffsetSet(const int pre[3], const int post[3]) {
  HalfWordsSet(kCSCPre, pre, kColours);
  HalfWordsSet(kCSCPost, post, kColours);
}
void CISPFEStatsDrvQ8::CSCOffsetGet(int pre[3], int post[3]) {
  HalfWordsGet(kCSCPre, pre, kColours);
  HalfWordsGet(kCSCPost, post, kColours);
}
void CISPFEStatsDrvQ8::csc2CoefficientsSet(const short c[9]) {
  CoefficientsSet(kCSC2Coefficients, c, kMatrix);
}
void CISPFEStatsDrvQ8::csc2CoefficientsGet(short c[9]) {
  CoefficientsGet(kCSC2Coefficients, c, kMatrix);
}
void CISPFEStatsDrvQ8::CSC2OffsetSet(const int pre[3], const int post[3]) {
  HalfWordsSet(kCSC2Pre, pre, kColours);
  HalfWordsSet(kCSC2Post, post, kColours);
}
void CISPFEStatsDrvQ8::CSC2OffsetGet(int pre[3], int post[3]) {
  HalfWordsGet(kCSC2Pre, pre, kColours);
  HalfWordsGet(kCSC2Post, post, kColours);
}

void CISPFEStatsDrvQ8::AWBAEStatsDBOffsetSet(const int o[6][3]) {
  HalfWordsSet(kAWBAEDBOffset, &o[0][0], kDBSets * kColours);
}
void CISPFEStatsDrvQ8::AWBAEStatsDBOffsetGet(int o[6][3]) {
  HalfWordsGet(kAWBAEDBOffset, &o[0][0], kDBSets * kColours);
}
void CISPFEStatsDrvQ8::AWBAEStatsDBGainSet(const int g[6][3]) {
  HalfWordsSet(kAWBAEDBGain, &g[0][0], kDBSets * kColours);
}
void CISPFEStatsDrvQ8::AWBAEStatsDBGainGet(int g[6][3]) {
  HalfWordsGet(kAWBAEDBGain, &g[0][0], kDBSets * kColours);
}

// The local statistics matrix and offsets are 17 bits wide.
void CISPFEStatsDrvQ8::LocalStatCCMSet(const int c[9]) {
  StatsRegisters regs = Registers();
  for (unsigned i = 0; i < kMatrix; ++i) {
    regs.Write(kLocalStatCCM + 4 * i, static_cast<uint32_t>(c[i]) & kValue17);
  }
}
void CISPFEStatsDrvQ8::LocalStatOffsetSet(const int pre[3], const int post[3]) {
  StatsRegisters regs = Registers();
  for (unsigned i = 0; i < kColours; ++i) {
    regs.Write(kLocalStatPre + 4 * i, static_cast<uint32_t>(pre[i]) & kValue17);
    regs.Write(kLocalStatPost + 4 * i, static_cast<uint32_t>(post[i]) & kValue17);
  }
}

void CISPFEStatsDrvQ8::LTMCoeffAvgYSet(short a, short b, short c) {
  const short values[] = {a, b, c};
  CoefficientsSet(kLTMCoeffAvgY, values, 3);
}

// The CSC record: the colour matrix, the conversion with its offsets around the centring offset,
// the six values, the pair and the flag.
void CISPFEStatsDrvQ8::CSCSet(q6isp::sFEStatCSCConfig* s) {
  StatsRegisters regs = Registers();
  const q6isp::sFEStatCSCConfig config = *s;
  regs.Write(kCSCControl,
             base::Bit{kFlagBit}.with(regs.Read(kCSCControl) & ~0x101u, config.flag != 0));
  short ccm[kMatrix], csc[kMatrix];
  for (unsigned i = 0; i < kMatrix; ++i) {
    ccm[i] = config.ccm[i];
    csc[i] = config.csc[i];
  }
  CCMCoefficientsSet(ccm);
  CoefficientsSet(kCSCCoefficients, csc, kMatrix);
  const int pre[kColours] = {-kCSCCentre, -kCSCCentre, -kCSCCentre};
  int post[kColours];
  for (unsigned i = 0; i < kColours; ++i) post[i] = config.offset[i] + kCSCCentre;
  CSCOffsetSet(pre, post);
  for (unsigned i = 0; i < 6; ++i) regs.Write(kCSCValues + 4 * i, config.value[i]);
  regs.Write(kCSCPair, config.pair[0] | static_cast<uint32_t>(config.pair[1]) << 16);
}

void CISPFEStatsDrvQ8::CSCGet(q6isp::sFEStatCSCConfig* s) {
  StatsRegisters regs = Registers();
  q6isp::sFEStatCSCConfig config{};
  short ccm[kMatrix], csc[kMatrix];
  CCMCoefficientsGet(ccm);
  CoefficientsGet(kCSCCoefficients, csc, kMatrix);
  for (unsigned i = 0; i < kMatrix; ++i) {
    config.ccm[i] = ccm[i];
    config.csc[i] = csc[i];
  }
  for (unsigned i = 0; i < kColours; ++i) {
    config.offset[i] = static_cast<int16_t>(regs.Read(kCSCPost + 4 * i));
  }
  for (unsigned i = 0; i < 6; ++i)
    config.value[i] = static_cast<uint16_t>(regs.Read(kCSCValues + 4 * i));
  const uint32_t pair = regs.Read(kCSCPair);
  config.pair[0] = static_cast<uint16_t>(pair);
  config.pair[1] = static_cast<uint16_t>(pair >> 16);
  config.flag = regs.Bit(kCSCControl, kFlagBit) ? 1 : 0;
  *s = config;
}

void CISPFEStatsDrvQ8::CSC2Set(q6isp::sFEStatCSC2Config* s) {
  StatsRegisters regs = Registers();
  const q6isp::sFEStatCSC2Config config = *s;
  regs.Write(kCSC2Control,
             base::Bit{kFlagBit}.with(regs.Read(kCSC2Control) & ~0x101u, config.flag != 0));
  short csc[kMatrix];
  for (unsigned i = 0; i < kMatrix; ++i) csc[i] = config.csc[i];
  csc2CoefficientsSet(csc);
  for (unsigned i = 0; i < kMatrix; ++i) regs.Write(kCSC2Post + 4 * i, config.value[i]);
  regs.Write(kCSC2Pair, config.pair[0] | static_cast<uint32_t>(config.pair[1]) << 16);
}

void CISPFEStatsDrvQ8::CSC2Get(q6isp::sFEStatCSC2Config* s) {
  StatsRegisters regs = Registers();
  q6isp::sFEStatCSC2Config config{};
  short csc[kMatrix];
  csc2CoefficientsGet(csc);
  for (unsigned i = 0; i < kMatrix; ++i) {
    config.csc[i] = csc[i];
    config.value[i] = static_cast<uint16_t>(regs.Read(kCSC2Post + 4 * i));
  }
  const uint32_t pair = regs.Read(kCSC2Pair);
  config.pair[0] = static_cast<uint16_t>(pair);
  config.pair[1] = static_cast<uint16_t>(pair >> 16);
  config.flag = regs.Bit(kCSC2Control, kFlagBit) ? 1 : 0;
  *s = config;
}

void CISPFEStatsDrvQ8::SetColorHistConfig(q6isp::sFEStatColorHistConfig* c) {
  const q6isp::sFEStatColorHistConfig config = *c;
  for (unsigned k = 0; k < kThresholds; ++k) {
    ColorHistograLumaThresholdSet(static_cast<int>(k), config.lumaThreshold[k]);
  }
  StatsRegisters regs = Registers();
  for (unsigned k = 0; k < kBins; ++k)
    regs.Write(kColorHistBins + 4 * k, config.binSelect[k] & 15u);
  regs.Write(kColorHistZoomA, config.range);
  regs.Write(kColorHistZoomD, config.rangeB);
  regs.Write(kColorHistZoomB, config.scaleA & kValue17);
  regs.Write(kColorHistZoomE, config.scaleB & kValue17);
}

void CISPFEStatsDrvQ8::GetColorHistConfig(q6isp::sFEStatColorHistConfig* c) {
  StatsRegisters regs = Registers();
  q6isp::sFEStatColorHistConfig config{};
  for (unsigned k = 0; k < kThresholds; ++k) {
    config.lumaThreshold[k] = static_cast<uint16_t>(regs.Read(kColorHistThreshold + 4 * k));
  }
  for (unsigned k = 0; k < kBins; ++k) {
    config.binSelect[k] = static_cast<uint8_t>(regs.Read(kColorHistBins + 4 * k) & 15);
  }
  config.range = static_cast<uint16_t>(regs.Read(kColorHistZoomA));
  config.scaleA = regs.Read(kColorHistZoomB) & kValue17;
  config.rangeB = static_cast<uint16_t>(regs.Read(kColorHistZoomD));
  config.scaleB = regs.Read(kColorHistZoomE) & kValue17;
  *c = config;
}

// Tables. The first-entry arguments are handed on in the position that the shadow's table access
// does not read: it starts at entry 0.
void CISPFEStatsDrvQ8::SetCSCGamma(uint16_t* curve, uint16_t count) {
  Registers().SetBit(kGammaControl, 0, false);
  shadow_->AccessTable(TableOf(kTableCSCGamma), curve, count, 0, 0, 1);
}

void CISPFEStatsDrvQ8::ResultTableAccess(uint32_t table, uint32_t* data, uint32_t first,
                                         uint32_t count, bool write) {
  if (write) {
    shadow_->AccessTable(table, data, count, first, 0, 1);
  } else if (pReadRegConfig != nullptr) {
    pReadRegConfig->AccessTable(table, data, count, first, 0, 0);
  }
}

void CISPFEStatsDrvQ8::ColorHistMemAccess(uint32_t* data, uint32_t first, uint32_t count,
                                          bool write) {
  ResultTableAccess(TableOf(kTableColorHist), data, first, count, write);
}

void CISPFEStatsDrvQ8::ComponentHistMemAccess(uint32_t* data, uint32_t first, uint32_t count,
                                              bool write) {
  ResultTableAccess(TableOf(kTableComponentHist), data, first, count, write);
}

/// Always a write into the shadow: the channel and the write flag are not consulted.
void CISPFEStatsDrvQ8::SLinMemAccess(eFEStatsChannel, uint32_t* data, uint32_t first,
                                     uint32_t count, bool) {
  shadow_->AccessTable(TableOf(kTableSLin), data, count, first, 0, 1);
}
