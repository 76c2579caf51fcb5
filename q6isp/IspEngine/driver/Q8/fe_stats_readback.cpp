// The statistics results of one window, copied from the read-back configuration into the element
// records, and the statistics header, which describes the windows and blocks as the shadow has
// them programmed. Window indices are the caller's (0-7 for AE/AWB, 0-15 for AF).
#include "base/arithmetic.h"
#include "q6isp/IspEngine/CIspHWRegConfigQ8.h"
#include "q6isp/IspEngine/driver/Q8/CISPFEStatsDrvQ8.h"
#include "q6isp/IspEngine/driver/Q8/fe_stats_registers.h"
#include "q6isp/drivers/FE/FE_3A_Stats_Q8.h"

using namespace fe_reg;

namespace {

// AE/AWB results: six groups of four words a window.
constexpr uint32_t kAWBAEGroups[] = {0x4A00, 0x4A80, 0x4B00, 0x4B80, 0x4D80, 0x4E00};
// AF results. A 64-bit value takes its low word from the first group, its high from the second.
constexpr uint32_t kAFSumLow = 0x5000, kAFSumHigh = 0x5200;         // + 16 i + 4 k
constexpr uint32_t kAFSum2Low = 0x5E00, kAFSum2High = 0x6000;       // + 32 i + 4 k
constexpr uint32_t kAFCounts[] = {0x5C00, 0x5C40, 0x5C80, 0x5CC0};  // + 4 i
constexpr uint32_t kAFPeaks[] = {0x6200, 0x6204, 0x6280, 0x6284};   // + 8 i
constexpr uint32_t kAFBandLow = 0x5400, kAFBandHigh = 0x5600;       // + 32 i + 4 k
constexpr uint32_t kAFBand2Low = 0x5800, kAFBand2High = 0x5A00;
constexpr uint32_t kAFBandCount = 0x6400;

constexpr base::Field kIntervalX{.shift = 0, .width = 12}, kIntervalY{.shift = 16, .width = 12};

/// The window's size word, or 0 when it is off.
uint32_t WindowSize(const StatsRegisters& regs, bool enabled, uint32_t start, uint32_t end) {
  return enabled ? SizeWord(regs.Read(start), regs.Read(end)) : 0;
}

}  // namespace

void CISPFEStatsDrvQ8::AWBAEStatsGet(q6isp::_AEAWB_Stat_Elem* e, uint16_t i) {
  unsigned word = 0;
  for (uint32_t group : kAWBAEGroups) {
    for (uint32_t k = 0; k < 4; ++k) e->word[word++] = ResultRead(group + 16u * i + 4 * k);
  }
}

void CISPFEStatsDrvQ8::AFStatsGet(q6isp::_AF_Stat_Elem_Q8* e, uint16_t i) {
  const auto wide = [this](uint32_t low, uint32_t high) {
    return base::Join32(ResultRead(high), ResultRead(low));
  };
  const uint32_t by16 = 16u * i, by32 = 32u * i;
  for (uint32_t k = 0; k < 4; ++k) {
    e->sum[k] = wide(kAFSumLow + by16 + 4 * k, kAFSumHigh + by16 + 4 * k);
    e->sum2[k] = wide(kAFSum2Low + by32 + 4 * k, kAFSum2High + by32 + 4 * k);
    e->count[k] = ResultRead(kAFCounts[k] + 4u * i);
  }
  for (uint32_t k = 0; k < 2; ++k) {
    e->sum3[k] = wide(kAFSum2Low + by32 + 16 + 4 * k, kAFSum2High + by32 + 16 + 4 * k);
  }
  // Only the low words of the peaks are read; their high words stay as the caller had them.
  for (uint32_t k = 0; k < 4; ++k) {
    const uint64_t old = e->peak[k];
    e->peak[k] = base::Join32(base::High32(old), ResultRead(kAFPeaks[k] + 8u * i));
  }
  for (uint32_t k = 0; k < 6; ++k) {
    e->bandSum[k] = wide(kAFBandLow + by32 + 4 * k, kAFBandHigh + by32 + 4 * k);
    e->bandSum2[k] = wide(kAFBand2Low + by32 + 4 * k, kAFBand2High + by32 + 4 * k);
    e->bandCount[k] = ResultRead(kAFBandCount + by32 + 4 * k);
  }
}

void CISPFEStatsDrvQ8::AFStatsGet_8Bit(q6isp::_AF_Stat_Elem_8Bit_Q8* e, uint16_t i) {
  const uint32_t by16 = 16u * i, by32 = 32u * i;
  unsigned word = 0;
  const auto take = [&](uint32_t offset) { e->word[word++] = ResultRead(offset); };
  for (uint32_t k = 0; k < 4; ++k) take(kAFSumLow + by16 + 4 * k);
  for (uint32_t k = 0; k < 4; ++k) take(kAFSum2Low + by32 + 4 * k);
  take(kAFCounts[0] + 4u * i);
  take(kAFCounts[2] + 4u * i);
  take(kAFSum2Low + by32 + 16);
  take(kAFSum2Low + by32 + 20);
  for (uint32_t peak : kAFPeaks) take(peak + 8u * i);
  for (uint32_t k = 0; k < 6; ++k) take(kAFBandLow + by32 + 4 * k);
  for (uint32_t k = 0; k < 6; ++k) take(kAFBand2Low + by32 + 4 * k);
  for (uint32_t k = 0; k < 6; ++k) take(kAFBandCount + by32 + 4 * k);
}

void CISPFEStatsDrvQ8::FillAFHeader(q6isp::_FE_3A_Stats_Q8* h) const {
  StatsRegisters regs = Registers();
  uint16_t sums = 0, secondSums = 0, counts = 0;
  for (unsigned f = 0; f < kAFWindows; ++f) {
    const uint32_t control = regs.Read(kAFControl + 4 * f);
    const bool enabled = base::Bit{kWindowEnable}.in(control);
    const uint32_t start = regs.Read(kAFStart + 4 * f);
    h->afWindowSize[f] = WindowSize(regs, enabled, kAFStart + 4 * f, kAFEnd + 4 * f);
    h->afWindowEnable[f] = enabled ? 1 : 0;
    h->afWindowX[f] = enabled ? static_cast<uint32_t>(kX13.in(start)) : 0;
    h->afWindowY[f] = enabled ? static_cast<uint32_t>(kY13.in(start)) : 0;
    sums |= static_cast<uint16_t>((control >> 24 & 1) << f);
    secondSums |= static_cast<uint16_t>((control >> 25 & 1) << f);
    counts |= static_cast<uint16_t>(((control >> 26 | control >> 27) & 1) << f);
  }
  h->afSumMask = sums;
  h->afSecondSumMask = secondSums;
  h->afCountMask = counts;
}

bool CISPFEStatsDrvQ8::AFPresent() const {
  StatsRegisters regs = Registers();
  for (unsigned f = 0; f < kAFWindows; ++f) {
    const bool enabled = regs.Bit(kAFControl + 4 * f, kWindowEnable);
    if (WindowSize(regs, enabled, kAFStart + 4 * f, kAFEnd + 4 * f) != 0) return true;
  }
  return false;
}

bool CISPFEStatsDrvQ8::FillAEHeader(q6isp::_FE_3A_Stats_Q8* h) const {
  StatsRegisters regs = Registers();
  uint16_t flags = 0;
  bool present = false;
  for (unsigned w = 0; w < kAWBAEWindows; ++w) {
    const uint32_t control = regs.Read(kAWBAEControl + 4 * w);
    const bool enabled = base::Bit{kWindowEnable}.in(control);
    const uint32_t size = WindowSize(regs, enabled, kAWBAEStart + 4 * w, kAWBAEEnd + 4 * w);
    h->aeWindowSize[w] = size;
    h->awbWindowSize[w] = size;
    h->aeWindowEnable[w] = enabled ? 1 : 0;
    h->awbWindowEnable[w] = enabled ? 1 : 0;
    flags |= static_cast<uint16_t>((control >> kAWBAEFlag & 1) << w);
    present = present || size != 0;
  }
  h->aeExtendedMask = flags;
  return present;
}

void CISPFEStatsDrvQ8::FillBlockHeader(q6isp::_FE_3A_Stats_Q8* h) const {
  StatsRegisters regs = Registers();
  const uint32_t rowStart = regs.Read(kRowSumStart), rowEnd = regs.Read(kRowSumEnd);
  h->lumaRowSumEnable = regs.Bit(kRowSumControl, 0) ? 1 : 0;
  h->lumaRows = static_cast<uint16_t>(kY13.in(rowEnd)-kY13.in(rowStart));
  h->lumaColumnSumEnable = regs.Bit(kRowSumControl, 1) ? 1 : 0;
  h->lumaColumns = static_cast<uint16_t>(kX13.in(rowEnd)-kX13.in(rowStart));
  h->colorHistEnable = regs.Bit(kColorHistControl, 0) ? 1 : 0;
  h->hist0Enable = regs.Bit(kHistControl, 0) ? 1 : 0;
  h->hist0BEnable = regs.Bit(kHist0BControl, 0) ? 1 : 0;
  // Tiles: a zero interval gives no tiles in its direction.
  const uint32_t tileStart = regs.Read(kTileStart), tileEnd = regs.Read(kTileEnd);
  const auto width = static_cast<uint16_t>(kX13.in(tileEnd)-kX13.in(tileStart));
  const auto height = static_cast<uint16_t>(kY13.in(tileEnd)-kY13.in(tileStart));
  const uint32_t interval = regs.Read(kTileInterval);
  h->tileRegionWidth = width;
  h->tileRegionHeight = height;
  h->numTilesX = static_cast<uint16_t>(
      base::DivideRoundingUp<uint32_t>(width, static_cast<uint32_t>(kIntervalX.in(interval))));
  h->numTilesY = static_cast<uint16_t>(
      base::DivideRoundingUp<uint32_t>(height, static_cast<uint32_t>(kIntervalY.in(interval))));
}

void CISPFEStatsDrvQ8::StatsHdrGet(q6isp::_FE_3A_Stats_Q8* h) {
  h->zero176 = 0;
  h->hist1Enable = 0;
  h->zero184 = 0;
  h->aeExtendedMask = 0;
  h->afSumMask = 0;
  h->afSecondSumMask = 0;
  h->afCountMask = 0;
  const bool aePresent = FillAEHeader(h);
  FillAFHeader(h);
  FillBlockHeader(h);
  // Both copies of the AE/AWB windows hold the same values.
  h->aePresent = aePresent ? 1 : 0;
  h->afPresent = AFPresent() ? 1 : 0;
  h->awbPresent = aePresent ? 1 : 0;
}

// The focus part only; a present flag once set stays set.
void CISPFEStatsDrvQ8::StatsAFHdrUpdate(q6isp::_FE_3A_Stats_Q8* h) {
  h->afSumMask = 0;
  h->afSecondSumMask = 0;
  h->afCountMask = 0;
  FillAFHeader(h);
  if (AFPresent()) h->afPresent = 1;
}
