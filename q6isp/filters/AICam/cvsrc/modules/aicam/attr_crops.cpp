// The attribute network's crops: every face's box enlarged by faceScale about its centre, cut from
// the pyramid and scaled to the network's input. A face whose crop cannot be configured keeps its
// slot with the crop marked invalid, and post-processing leaves its attributes uncomputed.
#include <algorithm>

#include "q6isp/filters/AICam/cvsrc/modules/aicam/AcAttrNode.h"
#include "q6isp/filters/AICam/cvsrc/modules/aicam/attr_common.h"

AcStatus AcAttrNode::preProcess(uint32_t frameWidth, uint32_t frameHeight,
                                const AcInputPyramidInfo* pyramid, const AcFace* faces,
                                uint32_t count, AcAttrNodeState* state,
                                AcAttrNetBuffers* /*buffers*/,
                                AcAttrNetInputCropControls* crops) const {
  if (const AcStatus status = ac_attr::CheckState(state, __LINE__); status != kAcSuccess) {
    return status;
  }
  crops->numCrops = count;
  for (uint32_t i = 0; i < std::min(count, kAcMaxFaces); ++i) {
    const AcFace& face = faces[i];
    const float width = face.width * config_.faceScale;
    const float height = face.height * config_.faceScale;
    const AcRect box{face.x + (face.width - width) / 2, face.y + (face.height - height) / 2, width,
                     height};
    crops->faceBoxes[i] = box;
    state->cropValid[i] = static_cast<uint8_t>(
        acCropResizeGenerateConfig(frameWidth, frameHeight, pyramid, config_.inputWidth,
                                   config_.inputHeight, box.x, box.y, box.width, box.height, true,
                                   &crops->crops[i]) &
        1);
  }
  return kAcSuccess;
}
