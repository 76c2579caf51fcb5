// One crop of a pyramid level run on the CV pipe: the level's luma and chroma planes from the
// crop's offsets, scaled and colour-converted into an ARGB image at a 64-byte line stride.
#include <cstring>

#include "base/arithmetic.h"
#include "hal/memory.h"
#include "q6isp/common/misc/CDebugUtility.h"
#include "q6isp/filters/AICam/CAICamResource.h"
#include "q6isp/filters/AICam/aicam_control_block.h"
#include "q6isp/filters/Vision/Ombrel/CProfileUtility.h"
#include "q6isp/wire/cv_pipe_conversion.h"
#include "q6isp/wire/general_process.h"
#include "vrn/os/os.h"

namespace cv = q6isp::wire::cv_pipe_conversion;

namespace {

constexpr uint32_t RoundUp64(uint32_t bytes) { return (bytes + 63) & ~63u; }

q6isp::wire::sCIspBuffer Plane(const uint8_t* address, uint32_t width, uint32_t height,
                               uint32_t stride, uint16_t format, uint16_t slot) {
  q6isp::wire::sCIspBuffer buffer{};
  buffer.address = hal::AddressOf(address).value();
  buffer.width = width;
  buffer.height = height;
  buffer.stride = stride;
  buffer.pixelFormat = format;
  buffer.slotIndex = slot;
  return buffer;
}

}  // namespace

void AcCropFromYuvPyramid(const AcCropResizeCfg& config, const AcFrameInput& input,
                          uint8_t* destination, CAICamProcDervo2::Resource& resource,
                          const CAICamProcDervo2::ControlBlock& control) {
  if (config.valid == 0 || resource.cvOp == nullptr || resource.cvRuntime == nullptr ||
      destination == nullptr || config.level >= AcFrameInput::kLevels) {
    return;
  }
  const uint32_t level = config.level;
  const bool wide = input.pyramid.format == 1;
  const uint16_t format = wide ? cv::kFormat16Bit : cv::kFormat8Bit;
  const uint32_t width = config.cropWidth & ~1u;
  const uint32_t outStride = RoundUp64(uint32_t{config.outWidth} * 4);
  CIspOperationCvPipeQ8::Config& c = resource.cvConfig;
  CIspOperationCvPipeQ8::resetConfig(c);
  c.mode = cv::kMode;
  c.inputWidth = static_cast<uint16_t>(width);
  c.inputHeight = static_cast<uint16_t>(config.cropHeight);
  c.window[cv::kWindowLumaStepX] = config.lumaStepX;
  c.window[cv::kWindowLumaStepY] = config.lumaStepY;
  c.window[cv::kWindowChromaStepX] = config.chromaStepX;
  c.window[cv::kWindowChromaStepY] = config.chromaStepY;
  c.window[cv::kWindowLumaPhaseX] = config.lumaPhaseX;
  c.window[cv::kWindowLumaPhaseY] = config.lumaPhaseY;
  c.window[cv::kWindowChromaPhaseX] = config.chromaPhaseX;
  c.window[cv::kWindowChromaPhaseY] = config.chromaPhaseY;
  for (size_t i = 0; i < 9; ++i) c.coefficients[i] = static_cast<uint16_t>(cv::kBt601FullRange[i]);
  c.outputWindow[0] = config.outWidth;
  c.outputWindow[1] = config.outHeight;
  resource.cvOp->setConfig(c);

  const auto& strides = input.pyramid.strides[level];
  q6isp::wire::sCIspBuffer buffers[CIspOperationCvPipeQ8::kSlots] = {
      Plane(input.luma[level] + config.lumaOffset, width, config.cropHeight, strides.luma, format,
            cv::kLumaSlot),
      Plane(input.chroma[level] + config.chromaOffset, width, (config.cropHeight + 1) / 2,
            strides.chroma, format, cv::kChromaSlot),
      Plane(destination, uint32_t{config.outWidth} * 4, config.outHeight, outStride,
            cv::kFormatOutputBytes, cv::kOutputSlot),
      {},
  };
  const size_t outBytes = size_t{outStride} * config.outHeight;
  resource.profile->startNode(4, "CVPipe Raw");
  ::WriteBackInvalidateDataCacheRange(hal::AddressOf(destination), outBytes);
  (void)resource.cvOp->Operate(*resource.cvRuntime, buffers);
  ::InvalidateDataCacheRange(hal::AddressOf(destination), outBytes);
  resource.profile->stopNode(4);
  if (control.saveIntermediateOutput != 0 && resource.debug != nullptr) {
    resource.TimedFileWrite(destination, outBytes, "dervo/crop-%d-%d/%06d.raw", config.outWidth,
                            config.outHeight, static_cast<int>(resource.cropCount++));
  }
}
