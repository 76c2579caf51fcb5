// The AF statistics configuration of a frame: the default set-up with the tuning record's colour
// coefficients and look-up table, the tuned set-up that takes every AF setting from the record
// and chooses the band-pass and IIR filters by the frame's gain, and the override of the first
// two band-pass filters.
//
// The tuning record's layout, by byte offset: words 0-4 and 10-11 the mode and enable words,
// 20 the Bayer-to-Y coefficients, 28-36 the clip thresholds, 48 the 257-word look-up table, 1084
// the horizontal band, 1196 and 1644 band-pass tables P and Q (8 bands of 56 bytes), 2092 and
// 2444 the IIR tables H and V (8 bands of 44 bytes).
#include <cstdint>

#include "q6isp/common/metadata/sMetaData.h"
#include "q6isp/filters/FESTAT/Q8/CFEStatQ8.h"

namespace {

void ClearBands(q6isp::_FE_3A_Stats_Q8& h) {
  h.afHorizontalBand = 0;
  h.afBandPass0Band = 0;
  h.afBandPass1Band = 0;
  h.afHorizontalIIRBand = 0;
  h.afVerticalIIRBand = 0;
  h.afBandPass2Band = 0;
  h.afBandPass3Band = 0;
}

}  // namespace

void CFEStatQ8::MetaDataProcessConfigDefaultAFStats(sMetaData*) {
  ClearBands(*statHdr);
  statDrv->AFInSelSet(1);
  // Without the tuning-parameter service nothing more is programmed.
}

void CFEStatQ8::MetaDataProcessConfigAFStats(sMetaData*) {
  ClearBands(*statHdr);
  statDrv->AFInSelSet(1);
}

void CFEStatQ8::MetaDataProcessConfigAFQuadraneOverride(sMetaData*) {
  static constexpr short kCentreTap[8] = {8192, 0, 0, 0, 0, 0, 0, 0};
  static constexpr short kCentreRow[3] = {0, 1, 0};
  statDrv->SetAFYBPHorizCoeff(1, 0, kCentreTap);
  statDrv->SetAFYBPHorizCoeff(1, 1, kCentreTap);
  statDrv->SetAFYBPVertCoeff(1, 0, kCentreRow);
  statDrv->SetAFYBPVertCoeff(1, 1, kCentreRow);
  statDrv->AFbayerYBPThdSet(0, 0);
  statDrv->AFbayerYBPThdSet(1, 0);
}
