// The AF statistics configuration of a frame: the default set-up with the tuning record's colour
// coefficients and look-up table, the tuned set-up that takes every AF setting from the record
// and chooses the band-pass and IIR filters by the frame's gain, and the override of the first
// two band-pass filters. Both set-ups first clear the header's band bytes and select the AF
// input; without the tuning-parameter service nothing more is programmed.
//
// Band-pass filters 2 and 3 take the table-Q bands after the chosen one. Table Q has eight bands,
// so a choice of band 6 or 7 would read past it: those bands are clamped to 7, and the header
// shows the clamped bands.
#include <algorithm>
#include <cstdint>

#include "q6isp/bases/CSensorTuningParam.h"
#include "q6isp/common/metadata/sMetaData.h"
#include "q6isp/filters/FESTAT/Q8/CFEStatQ8.h"
#include "q6isp/filters/FESTAT/Q8/fe_stat_af_inputs.h"
#include "q6isp/service/TuningParamService/CTuningParamService.h"

namespace {

/// The two colour spaces of the 2-D AF filters.
constexpr eFEAF2DFitlerColorSpace kCamY = 0, kBayerY = 1;
/// The clip threshold that leaves the filters unclipped.
constexpr uint16_t kNoClip = 0xFF9C;

constexpr bool Bit(uint32_t word, unsigned n) { return (word >> n & 1) != 0; }
// Both ends are included: Bits(0x600, 9, 10) shifts down to 3 and masks with 3. The result is cut
// to eight bits, so a field may be at most eight bits wide.
constexpr uint8_t Bits(uint32_t word, unsigned low, unsigned high) {
  return static_cast<uint8_t>(word >> low & ((1u << (high - low + 1)) - 1));
}

// Both set-ups call this before they look for the tuning record, so the header reports band 0
// throughout when there is none.
void ClearBands(q6isp::_FE_3A_Stats_Q8& h) {
  h.afHorizontalBand = 0;
  h.afBandPass0Band = 0;
  h.afBandPass1Band = 0;
  h.afHorizontalIIRBand = 0;
  h.afVerticalIIRBand = 0;
  h.afBandPass2Band = 0;
  h.afBandPass3Band = 0;
}

/// The first band whose gain range holds `gain`, band 0 when none does.
template <typename Band>
uint8_t BandOf(const Band (&bands)[sAfStatsConfig::kBands], uint32_t gain) {
  for (uint8_t b = 0; b < sAfStatsConfig::kBands; ++b) {
    // Both limits are inclusive and the lower index wins. With ranges 256 to 512 and 512 to 1024
    // in bands 0 and 1, a gain of 512 takes band 0.
    if (bands[b].minGain <= gain && gain <= bands[b].maxGain) return b;
  }
  return 0;
}

uint8_t ClampedBand(unsigned band) {
  return static_cast<uint8_t>(std::min<unsigned>(band, sAfStatsConfig::kBands - 1));
}

}  // namespace

// The record is looked up by the sensor id in the frame's own metadata, so it can change from one
// frame to the next. A missing service and an id without tuning parameters both give null, on
// which the callers stop.
sAfStatsConfig* CFEStatQ8::AFTuningRecord(const sMetaData& metadata) const {
  if (CTuningParamService::instance == nullptr) return nullptr;
  CSensorTuningParam* tuning =
      CTuningParamService::instance->TuningParamsByID(metadata.sensor.tuningParamId);
  return tuning != nullptr ? tuning->GetAfStatsConfig() : nullptr;
}

// Takes the colour coefficients and the look-up table from the tuning record and uses constants
// for the rest. It writes no horizontal, IIR or CamY filter settings and no tile modes; those are
// programmed by the tuned set-up alone, which matters when frames switch between the two.
void CFEStatQ8::MetaDataProcessConfigDefaultAFStats(sMetaData* metadata) {
  ClearBands(*statHdr);
  statDrv->AFInSelSet(1);
  sAfStatsConfig* t = AFTuningRecord(*metadata);
  if (t == nullptr) return;
  for (uint16_t w = 0; w < q6isp::kAFWindows; ++w) statDrv->AFBayerYSumModeSet(w, 0, 0);
  statDrv->AFSumEnableSet(true);
  statDrv->AFSum2EnableSet(true);
  statDrv->AFCountValidPixEnableSet(true);
  statDrv->AFCountCamYValidPixEnableSet(true);
  statDrv->AFThdModeSet(1, 1, 1, 1, 1, 1);
  statDrv->AFBayerYFiltEnableSet(true, true);
  statDrv->AFBayerYBPFiltEnableSet(true, true);
  statDrv->AFYBPConfigSet(1, 0, 1, 0);
  statDrv->AFYBPConfigSet2(0, 0, 1, 0);
  statDrv->AFbayerYCSCCoeffSet(t->bayer2YCoeff);
  statDrv->AFBayerYFiltClipThresSet(kNoClip);
  statDrv->AFBayerYOutputFunctionSet(0, 0, 0, 0, 0, 0);
  statDrv->AFBayerY_FIRBP_VIIR_OutputFunctionSet(0, 0, 0, 0, 0, 0);
  // The table is loaded before the look-up is enabled. The tuned set-up keeps the same order.
  statDrv->AFLutMemAccess(t->lut, 0, sAfStatsConfig::kLutWords, true);
  statDrv->AFLutEnable(true);
  static constexpr short kVertical2[3] = {1, 2, 1};
  static constexpr short kHorizontal2[8] = {0, -8192, 0, 0, 0, 0, 0, 0};
  static constexpr short kVertical3[3] = {1, 0, 7};
  static constexpr short kHorizontal3[8] = {16384, 8192, 0, 0, 0, 0, 0, 0};
  // Band-pass filters 2 and 3 get fixed BayerY kernels with a threshold of 0. Filters 0 and 1
  // receive no coefficients from this set-up.
  statDrv->SetAFYBPVertCoeff(kBayerY, 2, kVertical2);
  statDrv->SetAFYBPHorizCoeff(kBayerY, 2, kHorizontal2);
  statDrv->SetAFYBPVertCoeff(kBayerY, 3, kVertical3);
  statDrv->SetAFYBPHorizCoeff(kBayerY, 3, kHorizontal3);
  statDrv->AFbayerYBPThdSet(2, 0);
  statDrv->AFbayerYBPThdSet(3, 0);
}

// Unpacks the record's mode words into driver calls, then picks the filter bands by gain. The
// override of filters 0 and 1 has to come after this method, because AFBandPassFilters writes the
// same coefficients.
void CFEStatQ8::MetaDataProcessConfigAFStats(sMetaData* metadata) {
  ClearBands(*statHdr);
  statDrv->AFInSelSet(1);
  sAfStatsConfig* t = AFTuningRecord(*metadata);
  if (t == nullptr) return;
  // AFGain uses the tuning service and the sensor's parameters without testing them, so it may run
  // only after the null check above. The low 16 bits choose the bands, which as 8.8 reach just
  // under 256.
  const uint32_t gain = AFGain(*metadata) & 0xFFFF;
  AFSumModes(*t);
  AFFilterModes(*t);
  AFClipThresholds(*t, fe_stat_af::InputsOf(*metadata));
  statDrv->AFCamYOutputFunctionSet(Bit(t->camYOutputWord, 2), Bit(t->camYOutputWord, 3),
                                   Bit(t->camYOutputWord, 6), Bit(t->camYOutputWord, 7));
  // One word feeds both BayerY output calls: bits 4 to 6 and 20 to 22 go to the first, bits 2, 3,
  // 7, 18, 19 and 23 to the second.
  const uint32_t w11 = t->bayerYOutputWord;
  statDrv->AFBayerYOutputFunctionSet(Bit(w11, 4), Bit(w11, 5), Bit(w11, 6), Bit(w11, 20),
                                     Bit(w11, 21), Bit(w11, 22));
  statDrv->AFBayerY_FIRBP_VIIR_OutputFunctionSet(Bit(w11, 2), Bit(w11, 3), Bit(w11, 7),
                                                 Bit(w11, 18), Bit(w11, 19), Bit(w11, 23));
  statDrv->AFLutMemAccess(t->lut, 0, sAfStatsConfig::kLutWords, true);
  statDrv->AFLutEnable(true);
  AFHorizontalFilter(*t);
  AFBandPassFilters(*t, gain);
  AFIIRFilters(*t, gain);
}

// Multiplies the three 8.8 gains and limits the result. The product has 24 fraction bits, so a
// shift by 16 returns it to 8.8: 0x200 times 0x100 times 0x180 gives 0x300, which is 2 x 1 x 1.5 =
// 3. Three 16-bit factors can need 48 bits, hence the 64-bit arithmetic.
uint32_t CFEStatQ8::AFGain(const sMetaData& metadata) const {
  const fe_stat_af::Inputs in = fe_stat_af::InputsOf(metadata);
  unsigned int cap = 0;
  CSensorTuningParam* tuning =
      CTuningParamService::instance->TuningParamsByID(metadata.sensor.tuningParamId);
  // The result is ignored. If the call leaves cap alone it stays 0, and the limit is then
  // afMinGainCap.
  static_cast<void>(tuning->MaxGainCap(in.configuration, &cap));
  const uint64_t product =
      uint64_t{in.analogGain} * uint64_t{in.digitalGain} * uint64_t{in.ispGain} >> 16;
  // The larger of the two caps is the limit. If both are 0 the gain is 0, and BandOf then returns
  // the first band whose range includes 0, or band 0.
  return static_cast<uint32_t>(std::min<uint64_t>(product, std::max(cap, in.afMinGainCap)));
}

// The same bits of sumModeWord set the AF windows and the AF tiles. Bits 0 to 3, for example,
// reach both AFHorzFiltSumModeSet and AFTileConfigHorizSumModeSet, so a change to the bit layout
// has to be made in both halves.
void CFEStatQ8::AFSumModes(const sAfStatsConfig& t) {
  const uint32_t w0 = t.sumModeWord;
  statDrv->AFHorzFiltSumModeSet(0xFFFF, Bit(w0, 0), Bit(w0, 1), Bit(w0, 2), Bit(w0, 3));
  for (uint16_t w = 0; w < q6isp::kAFWindows; ++w) {
    statDrv->AFBayerYSumModeSet(w, Bit(w0, 12), Bit(w0, 13));
    statDrv->AFBayerY_FIRBP_HIIR_VIIR_SumModeSet(w, Bit(w0, 8), Bit(w0, 9), Bit(w0, 10),
                                                 Bit(w0, 11));
  }
  for (uint16_t w = 0; w < q6isp::kAFWindows; ++w) {
    statDrv->AFCamYSumModeSet(w, Bit(w0, 14), Bit(w0, 15));
  }
  statDrv->AFSumEnableSet(Bit(w0, 24));
  statDrv->AFSum2EnableSet(Bit(w0, 25));
  statDrv->AFCountValidPixEnableSet(Bit(w0, 26));
  statDrv->AFCountCamYValidPixEnableSet(Bit(w0, 27));
  statDrv->AFTileConfigHorizSumModeSet(Bit(w0, 0), Bit(w0, 1), Bit(w0, 2), Bit(w0, 3));
  statDrv->AFTileConfigBayerYSumModeSet(Bit(w0, 12), Bit(w0, 13), Bit(w0, 8), Bit(w0, 9),
                                        Bit(w0, 10), Bit(w0, 11));
  statDrv->AFTileConfigCamYSumModeSet(Bit(w0, 14), Bit(w0, 15));
  statDrv->AFTileCountValidPixEnableSet(Bit(w0, 26));
  statDrv->AFTileCountCamYValidPixEnableSet(Bit(w0, 27));
}

void CFEStatQ8::AFFilterModes(const sAfStatsConfig& t) {
  const uint32_t w1 = t.thresholdModeWord;
  // The second and the third mode both take bit 2.
  statDrv->AFThdModeSet(Bit(w1, 0), Bit(w1, 2), Bit(w1, 2), Bit(w1, 3), Bit(w1, 4), Bit(w1, 6));
  const uint32_t w2 = t.filterEnableWord;
  statDrv->AFHorzFiltEnableSet(Bit(w2, 4), Bit(w2, 5), Bit(w2, 6), Bit(w2, 7));
  statDrv->AFBayerYFiltEnableSet(Bit(w2, 14), Bit(w2, 15));
  statDrv->AFBayerYBPFiltEnableSet(Bit(w2, 12), Bit(w2, 13));
  statDrv->AFCamYFiltEnableSet(Bit(w2, 16), Bit(w2, 17));
  statDrv->AFBayerYHIIRFiltEnableSet(Bit(w2, 18));
  statDrv->AFBayerYVIIRFiltEnableSet(Bit(w2, 19));
  statDrv->AFFiltIIRBoundarySet(Bit(t.iirBoundaryWord, 0));
  // The word holds four bytes, each with a flag in bit 0 and a two-bit value in bits 1 and 2. For
  // 0x0503 the first pair is 1 and 1, the second 1 and 2.
  const uint32_t w4 = t.bandPassWord;
  statDrv->AFYBPConfigSet(Bit(w4, 0), Bits(w4, 1, 2), Bit(w4, 8), Bits(w4, 9, 10));
  statDrv->AFYBPConfigSet2(Bit(w4, 16), Bits(w4, 17, 18), Bit(w4, 24), Bits(w4, 25, 26));
  // CamY reuses the first two bytes, so its two pairs match those of the first AFYBPConfigSet
  // call.
  statDrv->AFCamYBPConfigSet(Bit(w4, 0), Bits(w4, 1, 2), Bit(w4, 8), Bits(w4, 9, 10));
  statDrv->AFbayerYCSCCoeffSet(t.bayer2YCoeff);
}

void CFEStatQ8::AFClipThresholds(const sAfStatsConfig& t, const fe_stat_af::Inputs& in) {
  // Tuned thresholds need mode 1 and a clear disable flag. Otherwise all the filters get kNoClip.
  const bool tuned = in.clipThresholdMode == 1 && !in.clipThresholdDisable;
  const auto th = static_cast<uint16_t>(tuned ? t.horizontalClip : kNoClip);
  statDrv->AFHorzClipThresSet(th, th, th);
  statDrv->AFCamYFiltClipThresSet(static_cast<uint16_t>(tuned ? t.camYClip : kNoClip));
  statDrv->AFBayerYFiltClipThresSet(static_cast<uint16_t>(tuned ? t.bayerYClip : kNoClip));
}

void CFEStatQ8::AFHorizontalFilter(const sAfStatsConfig& t) {
  statHdr->afHorizontalBand = 0;
  short rows[16];
  // The record has four coefficients, repeated four times to fill the sixteen entries: rows[5] is
  // coefficient 1. No gain is involved, so the header's band stays 0.
  for (size_t i = 0; i < 16; ++i) rows[i] = t.horizontal.coefficients[i % 4];
  statDrv->AFHorzFiltCoefSet(rows);
  const uint16_t threshold = t.horizontal.threshold;
  statDrv->AFHorzFiltThdSet(threshold, threshold, threshold, threshold);
}

// Filter 0 comes from table P and filters 1 to 3 from table Q, with the band chosen by the gain
// ranges of P alone. Band 3 gives P3, Q3, Q4 and Q5. Band 6 gives P6, Q6, Q7 and Q7, because of
// the clamp.
void CFEStatQ8::AFBandPassFilters(const sAfStatsConfig& t, uint32_t gain) {
  const uint8_t b = BandOf(t.bandPassP, gain);
  const uint8_t band2 = ClampedBand(b + 1u), band3 = ClampedBand(b + 2u);
  statHdr->afBandPass0Band = b;
  statHdr->afBandPass1Band = b;
  statHdr->afBandPass2Band = band2;
  statHdr->afBandPass3Band = band3;
  const sAfStatsConfig::BandPassBand* filters[4] = {&t.bandPassP[b], &t.bandPassQ[b],
                                                    &t.bandPassQ[band2], &t.bandPassQ[band3]};
  for (uint16_t k = 0; k < 4; ++k) statDrv->SetAFYBPHorizCoeff(kBayerY, k, filters[k]->horizontal);
  for (uint16_t k = 0; k < 4; ++k) statDrv->SetAFYBPVertCoeff(kBayerY, k, filters[k]->vertical);
  // CamY has two of these filters. They take the same coefficients and thresholds as BayerY
  // filters 0 and 1.
  for (uint16_t k = 0; k < 2; ++k) statDrv->SetAFYBPHorizCoeff(kCamY, k, filters[k]->horizontal);
  for (uint16_t k = 0; k < 2; ++k) statDrv->SetAFYBPVertCoeff(kCamY, k, filters[k]->vertical);
  for (uint16_t k = 0; k < 4; ++k) statDrv->AFbayerYBPThdSet(k, filters[k]->threshold);
  statDrv->AFcamYThdF0Set(t.bandPassP[b].threshold);
  statDrv->AFcamYThdF1Set(t.bandPassQ[b].threshold);
}

// The gain ranges of the horizontal table choose the band for both directions. The vertical table
// is merely indexed with the result, so the bands of the two tables must correspond.
void CFEStatQ8::AFIIRFilters(const sAfStatsConfig& t, uint32_t gain) {
  const uint8_t n = BandOf(t.horizontalIIR, gain);
  statHdr->afHorizontalIIRBand = n;
  statHdr->afVerticalIIRBand = n;
  statDrv->AFHIIRCoeffSet(kBayerY, 0, t.horizontalIIR[n].coefficients);
  statDrv->AFVIIRCoeffSet(kBayerY, 0, t.verticalIIR[n].coefficients);
  statDrv->AFhiirBayerYThdSet(t.horizontalIIR[n].threshold);
  statDrv->AFviirBayerYThdSet(t.verticalIIR[n].threshold);
}

// Gives BayerY band-pass filters 0 and 1 kernels with a single non-zero coefficient and a
// threshold of 0. Filters 2 and 3, the CamY filters and the header's band bytes keep what the
// tuned set-up gave them.
void CFEStatQ8::MetaDataProcessConfigAFQuadraneOverride(sMetaData*) {
  static constexpr short kCentreTap[8] = {8192, 0, 0, 0, 0, 0, 0, 0};
  static constexpr short kCentreRow[3] = {0, 1, 0};
  statDrv->SetAFYBPHorizCoeff(kBayerY, 0, kCentreTap);
  statDrv->SetAFYBPHorizCoeff(kBayerY, 1, kCentreTap);
  statDrv->SetAFYBPVertCoeff(kBayerY, 0, kCentreRow);
  statDrv->SetAFYBPVertCoeff(kBayerY, 1, kCentreRow);
  statDrv->AFbayerYBPThdSet(0, 0);
  statDrv->AFbayerYBPThdSet(1, 0);
}
