// The attribute network's batches as views: face i's 128 × 128 crop at i whole crops into the
// input batch, and its seven outputs either output-major (output k of every face in one run from
// the output's offset, a face's rows after the previous face's) or face-major (each face's seven
// outputs in one block at the outputs' offsets, the next block right after output 6). Every view
// must end inside its batch buffer.
#include <cstdint>

#include "q6isp/filters/AICam/cvsrc/modules/aicam/AcAttrNode.h"
#include "q6isp/filters/AICam/cvsrc/modules/aicam/attr_common.h"
#include "vrn/core/CLogger.h"

namespace {

using ac_attr::kLogSource;

struct OutputShape {
  uint32_t rows;  ///< channels × height.
  uint32_t stride;
  uint32_t bytes() const { return rows * stride; }
};

OutputShape ShapeOf(const AcAttrParams& params, uint32_t k) {
  return {params.outputChannels[k] * params.outputHeights[k],
          ac_attr::OutputStride(params.outputTypes[k], params.outputWidths[k])};
}

AcStatus SetUpInputs(uint32_t faces, const AcBufferRegion& input, const AcAttrParams& params,
                     AcAttrNetBuffers* buffers) {
  const uint32_t rowBytes = params.inputChannels * params.inputWidth;
  const uint32_t stride = ac_attr::Round64(rowBytes);
  const uint64_t cropBytes = uint64_t{stride} * params.inputHeight;
  for (uint32_t i = 0; i < faces; ++i) {
    if ((i + 1) * cropBytes > input.size) {
      CLogger::Error(vrn::prefix::kError, kLogSource, __LINE__, "Input batch buffer too small!\n");
      return kAcInvalidArgument;
    }
    buffers->inputs[i] = {AcPointerOf(input.address + i * cropBytes), params.inputHeight, rowBytes,
                          stride, kBmUint8};
  }
  return kAcSuccess;
}

/// Where output k of face i starts, from the output batch's start.
uint64_t OutputStart(const AcAttrNetBufferPointers& pointers, const AcAttrParams& params,
                     uint32_t i, uint32_t k) {
  if (pointers.layout != kAcAttrLayoutFaceMajor) {
    return pointers.outputOffsets[k] + uint64_t{i} * ShapeOf(params, k).bytes();
  }
  const uint64_t block = pointers.outputOffsets[kAcAttrEye] + ShapeOf(params, kAcAttrEye).bytes();
  return i * block + pointers.outputOffsets[k];
}

AcStatus SetUpOutputs(uint32_t faces, const AcAttrNetBufferPointers& pointers,
                      const AcAttrParams& params, AcAttrNetBuffers* buffers) {
  for (uint32_t i = 0; i < faces; ++i) {
    for (uint32_t k = 0; k < kAcAttrOutputs; ++k) {
      const OutputShape shape = ShapeOf(params, k);
      const uint64_t start = OutputStart(pointers, params, i, k);
      if (start + shape.bytes() > pointers.output.size) {
        CLogger::Error(vrn::prefix::kError, kLogSource, __LINE__,
                       "Incorrect output offsets, or output batches buffer (%d) too small!\n",
                       static_cast<int>(pointers.output.size));
        return kAcInvalidArgument;
      }
      buffers->outputs[i][k] = {AcPointerOf(pointers.output.address + start), shape.rows,
                                params.outputWidths[k], shape.stride, params.outputTypes[k]};
    }
  }
  return kAcSuccess;
}

}  // namespace

AcStatus AcAttrNode::setUpNetBuffers(uint32_t faces, const AcAttrNetBufferPointers* pointers,
                                     const AcAttrParams* params, AcAttrNetBuffers* buffers) const {
  if (faces > ac_attr::kMaxBatch) {
    CLogger::Error(vrn::prefix::kError, kLogSource, __LINE__, "Too many faces (%d)!\n",
                   static_cast<int>(faces));
    return kAcInvalidArgument;
  }
  if (pointers->input.address == 0 || pointers->output.address == 0 ||
      pointers->input.size < params->inputBatchSize ||
      pointers->output.size < params->outputBatchSize) {
    return kAcInvalidArgument;
  }
  if (const AcStatus status = SetUpInputs(faces, pointers->input, *params, buffers);
      status != kAcSuccess) {
    return status;
  }
  return SetUpOutputs(faces, *pointers, *params, buffers);
}
