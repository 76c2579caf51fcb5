// The parameter images of one frame's micro-processor configuration, shared by the files that
// fill them.
#pragma once

#include "cendro2/hevc/CHEVCController.h"
#include "cendro2/wire/hevc_mcpu_images.h"

namespace cendro {

struct CHEVCController::McpuImages {
  wire::HevcMbInputImage mb_input;
  wire::HevcMotionEstImage motion_est;
  wire::HevcMd5Image md5;
  wire::HevcRcr5Image rcr5;
  wire::HevcBef5Image bef5;
  wire::HevcSeb5Image seb5;
  /// The variance class was decided for this frame; MD5 takes 1 otherwise.
  bool variance_class_set;
};

}  // namespace cendro
