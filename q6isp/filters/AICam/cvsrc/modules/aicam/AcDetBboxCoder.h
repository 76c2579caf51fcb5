// The detection box decoder: turns the face-detection network's 8-bit outputs into candidate boxes.
// Per anchor of every scale it searches the objectness pyramid from the coarsest max-pooled level
// down to the full map, and only a full-map cell whose objectness passed at every level is scored
// (margin test first, exponentials after), decoded, and given head angles. The caller (the
// detection node) owns every buffer; nothing is allocated here.
#pragma once

#include <cstddef>
#include <cstdint>

#include "q6isp/filters/AICam/cvsrc/modules/aicam/AcDetNodeConfig.h"
#include "q6isp/filters/AICam/cvsrc/modules/aicam/ac_interface.h"

/// One cell of the objectness search: the objectness output index (its pyramid level) and x, y.
struct AcLocation {
  uint32_t level;
  uint32_t x;
  uint32_t y;
};
static_assert(sizeof(AcLocation) == 12);

/// The cells still to visit. A push onto a full stack is dropped.
struct AcLocationStack {
  AcLocation* entries;  ///< Owned by the detection node.
  int32_t capacity;     ///< The configuration's largest mapWidth × mapHeight.
  int32_t top;          ///< The last pushed cell, −1 when empty.
};

/// One decoded candidate, normalised to the network input; the same size as `AcDetRect`, into
/// which the node converts it in place.
struct AcDetBboxCoderRect {
  float x0;
  float y0;
  float x1;
  float y1;
  uint32_t classId;
  float score;
  float roll;  ///< Degrees.
  float yaw;   ///< Degrees.
  uint8_t square;
  float sortKey;  ///< (1 − p) + the centre's distance from the anchor's in anchor sizes.
};
static_assert(sizeof(AcDetBboxCoderRect) == sizeof(AcDetRect) &&
              offsetof(AcDetBboxCoderRect, score) == 20 &&
              offsetof(AcDetBboxCoderRect, square) == 32 &&
              offsetof(AcDetBboxCoderRect, sortKey) == 36);

/// Views of the 42 outputs, as the node takes them for one frame, each with its scale.
struct AcDetOutputViews {
  BmBuffer classes[kAcDetMaxClassOutputs];
  float classScales[kAcDetMaxClassOutputs];
  BmBuffer boxes[kAcDetMaxScales];
  float boxScales[kAcDetMaxScales];
  BmBuffer rolls[kAcDetMaxScales];
  float rollScales[kAcDetMaxScales];
  BmBuffer yaws[kAcDetMaxScales];
  float yawScales[kAcDetMaxScales];
  BmBuffer objectness[kAcDetMaxObjectness];
  float objectnessScales[kAcDetMaxObjectness];
};

/// Where the candidates go and the scratch the decoder works in.
struct AcDetBboxCoderOutput {
  AcDetBboxCoderRect* candidates;
  uint32_t capacity;
  BmBuffer* rollProbabilities;  ///< numRollBins floats.
  BmBuffer* yawProbabilities;   ///< numYawBins floats.
  AcLocationStack* stack;
};

/// Decodes every scale into `output`, stopping as soon as the candidate array is full. The logit
/// thresholds are indexed by class id, as are the probability thresholds that
/// `useLowThresholds` selects (the low set when true). `anchorCount` is not read. Answers the
/// number of candidates written.
uint32_t acDetBboxCoderDecodeAll(const AcDetNodeConfig& config,
                                 const float logitThresholds[kAcDetNumClassIds],
                                 const AcDetOutputViews& views, const float* anchorWidths,
                                 const float* anchorHeights, uint32_t anchorCount,
                                 bool useLowThresholds, const AcDetBboxCoderOutput& output);
