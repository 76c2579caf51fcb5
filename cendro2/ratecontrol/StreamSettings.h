// The parameters of a stream, with what follows from them. Fixed until the next initialisation.
#pragma once

#include <cstdint>

#include "cendro2/ratecontrol/parameters.h"
#include "cendro2/ratecontrol/quantiser.h"

namespace cendro {

struct StreamSettings : sCRCInitParams {
  StreamSettings() : sCRCInitParams{} {}
  explicit StreamSettings(const sCRCInitParams& parameters);

  bool controlled() const {
    return rcMode != RateMode::kConstantQp && rcMode != RateMode::kQpBySliceType;
  }
  bool all_intra() const { return idrPeriod == 1; }
  bool single_pass() const { return lookaheadDepth == 0; }
  bool hierarchical() const { return hierarchicalMode != HIERARCHICAL_MODE::kNone; }
  uint32_t numBlocksX4() const { return 4 * numBlocks; }

  /// The QP of the first frame of a controlled stream.
  int InitialQp() const;

  /// Of 16x16 pixels, in both codecs.
  uint32_t numBlocks = 0;
  /// Droppable frames between two that are not.
  uint32_t droppableCount = 0;
  HIERARCHICAL_MODE hierarchicalMode = HIERARCHICAL_MODE::kNone;
  bool dataRateLimitMode = false;
  QpScale qp;
};

}  // namespace cendro
