// The tracking node's own copies of one frame's detections while it pre-processes them: their
// boxes for the suppression (each box's merge count names its detection) and the detections in
// the order the suppression leaves.
#pragma once

#include "q6isp/filters/AICam/cvsrc/modules/aicam/AcTrkNode.h"

struct AcTrkNode::FrameDetections {
  AcDetRect boxes[kAcTrkMaxObjects];
  AcFace reordered[kAcTrkMaxObjects];
  uint8_t flags[kAcTrkMaxObjects];
};
