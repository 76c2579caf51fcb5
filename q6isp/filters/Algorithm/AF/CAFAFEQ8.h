// The focus engine of the Q8 statistics generation: the engine with its per-frame window scoring
// replaced. Per window it forms ten normalised filter-bank scores, their weighted, main, slave
// and secondary averages, colour statistics and the adaptive Bayer-to-luma weights of the focus
// statistics; per object tile ten filter scores from the statistics' integral image; per
// blur-metric tile four blur values and their means. Everything else is the engine's.
//
// Scales: filter outputs 0 to 3 are scaled by 2^28 and outputs 4 to 9 by 2^21 before they are
// divided by a quarter of the window's area; all score arithmetic is u64, wrapping, and a zero
// divisor gives 0. Engine order of the ten filter banks: outputs 6, 7, 4, 5, 8, 9, 0, 1, 2, 3.
#pragma once

#include <cstdint>

#include "q6isp/drivers/Algorithm/3A/Q8/CAFAFE.h"

class CSensorTuningParam;

class CAFAFEQ8 : public CAFAFE {
 public:
  CAFAFEQ8(const char* name, CObject* parent) : CAFAFE(name, parent) {}

  // Virtual operations in slot order, after the engine's.
  void ComputeWeightedAFScore(sCIspMetaDataSharedAF* host, const sMetaData* frame, bool newStats,
                              sCIspMetaDataSharedCBAFDebug* debug, bool tileScores,
                              bool blurTileScores) override;
  virtual void ProcessAFTileStats(sCIspMetaDataSharedAF* host, const sMetaData* frame,
                                  bool newStats, sCIspMetaDataSharedCBAFDebug* debug);
  virtual void GetObjAFTileScore(uint16_t object);
  virtual void ProcessBlurMTileStats(sCIspMetaDataSharedAF* host, const sMetaData* frame,
                                     bool newStats, sCIspMetaDataSharedCBAFDebug* debug);
  virtual void GetObjBlurMTileScore(uint16_t object);

 private:
  void ScoreLegacyStatistics(sCIspMetaDataSharedAF* af);
  void ScoreNewStatistics(sCIspMetaDataSharedAF* af, const sMetaData* frame,
                          sCIspMetaDataSharedCBAFDebug* debug, bool tileScores,
                          bool blurTileScores);
  /// The window's ten bank scores; answers its filter-3 score.
  uint64_t ScoreWindow(uint32_t window, uint64_t (&bank)[kAFFilterBanks]);
  /// The coefficients for the tuning, from the windows or, failing them, the tuning's own;
  /// false when there are none.
  bool UpdateBayerToLuma(CSensorTuningParam* tuning, int16_t (&coefficient)[3]);
  void DebugColourBlock(sCIspMetaDataSharedCBAFDebug& debug, const int16_t (&coefficient)[3],
                        bool haveCoefficients) const;
};
