// The back end's outputs and every crop of the pipeline: output formats, sizes and colour ranges,
// the scalers' crops with the capture filter's processing windows, the lens-shading crop and the
// front-end scaler.
#include "q6isp/common/imageflow/capture_line.h"
#include "q6isp/controller/target/Q4/CDSControllerQ4.h"
#include "q6isp/filters/AlgoControl/CAlgoControlProc.h"
#include "q6isp/filters/Algorithm/CLSC2.h"

namespace {

struct FormatRow {
  uint32_t host;
  uint32_t format;
  uint32_t pack;
};
/// Host pixel-format codes to the back end's output format and pack type.
constexpr FormatRow kFormats[] = {
    {0, 4, 1}, {0x12, 5, 1}, {0x13, 5, 0}, {0x19, 2, 1}, {0x1A, 2, 0}, {0x1B, 1, 1}, {0x1C, 6, 1},
};
constexpr FormatRow kOtherFormat = {0, 0, 1};

constexpr FormatRow FormatOf(uint32_t host) {
  for (const FormatRow& row : kFormats) {
    if (row.host == host) return row;
  }
  return kOtherFormat;
}

struct ColourTable {
  int16_t coefficients[9];  ///< 1/4096; rows Y, Cb, Cr.
  uint16_t offsets[3];      ///< 1/256 of an 8-bit step.
};
/// Full-range BT.601, video-range BT.601, video-range BT.709.
constexpr ColourTable kColourTables[] = {
    {{1224, 2404, 466, -691, -1356, 2048, 2048, -1715, -333}, {0, 32768, 32768}},
    {{1052, 2065, 401, -607, -1192, 1799, 1799, -1506, -293}, {4096, 32768, 32768}},
    {{748, 2516, 254, -412, -1387, 1799, 1799, -1634, -165}, {4096, 32768, 32768}},
};

/// The noise and colour stage's colour conversion: input offsets, output offsets, clip.
struct ColourConversion {
  uint16_t inputOffsets[3];
  uint16_t outputOffsets[3];
  uint32_t clipLow;
  uint32_t clipHigh;
  uint32_t flowType;
  uint32_t output;
};

constexpr unsigned kYccWindow = 5;
constexpr unsigned kExtraWindow = 6;
constexpr unsigned kOutputs = 3;

}  // namespace

int CDSControllerQ4::OutputConfigSet(sDSCChannelInfo* info) {
  const unsigned long channel = info->channel;
  int result = 0;
  for (unsigned output = 0; output < kOutputs; ++output) {
    const q6isp::sDSCOutput& out = info->pools.outputs[output];
    const FormatRow format = FormatOf(out.format);
    result |=
        besProc_->OutputFormatSet(channel, output, format.format, format.pack, out.compression);
    result |= besProc_->OutputSizeSet(channel, output, static_cast<uint16_t>(out.window.width),
                                      static_cast<uint16_t>(out.window.height), out.bufferWidth,
                                      out.bufferHeight, out.paddingRows);
    result |= OutputColorRangeConfig(info, out.range, output);
    const q6isp::wire::sRectSize size{.width = out.window.width, .height = out.window.height};
    result |= info->captureFilter->ProcWindowSizeSet(channel, static_cast<eProcWindow>(1 + output),
                                                     nullptr, &size);
  }
  info->pools.outputConfigPending = false;
  return result;
}

int CDSControllerQ4::OutputCropSet(sDSCChannelInfo* info, eBackEndOutput output) {
  const unsigned long channel = info->channel;
  const sDSCChannelPipeline& pipe = ChannelInfoQ4Get(channel)->pipeline;
  int result = besProc_->ScalerCropSet(channel, &info->zoom.besCrop[output], output);
  if (output == 2 || pipe.outputCropDirty) {
    const q6isp::sDSCOutput& out = info->pools.outputs[output];
    const q6isp::wire::sRectSize size{.width = out.window.width, .height = out.window.height};
    result |= info->captureFilter->ProcWindowSizeSet(channel, static_cast<eProcWindow>(1 + output),
                                                     &info->zoom.besCrop[output], &size);
  }
  return result;
}

int CDSControllerQ4::OutputCropSet(sDSCChannelInfo* info) {
  const unsigned long channel = info->channel;
  sDSCChannelPipeline& pipe = ChannelInfoQ4Get(channel)->pipeline;
  int result = 0;
  for (unsigned output = 0; output < kOutputs; ++output) result |= OutputCropSet(info, output);
  if (pipe.outputCropDirty) {
    result |= info->captureFilter->ProcWindowSizeSet(channel, static_cast<eProcWindow>(kYccWindow),
                                                     &info->zoom.yccCrop, nullptr);
    result |= info->captureFilter->ProcWindowSizeSet(
        channel, static_cast<eProcWindow>(kExtraWindow), &info->zoom.extraCrop, nullptr);
  }
  pipe.outputCropDirty = 0;
  return result;
}

int CDSControllerQ4::OutputColorRangeConfig(sDSCChannelInfo* info, uint32_t mode,
                                            eBackEndOutput output) {
  if (mode >= std::size(kColourTables)) return 0;
  const ColourTable& table = kColourTables[mode];
  const unsigned long channel = info->channel;
  int result = noiClrProc_->CSCCoefficientsSet(channel, table.coefficients);
  // Outputs 0 and 1 use the main flow; output 2 the second one.
  const ColourConversion conversion{
      .outputOffsets = {table.offsets[0], table.offsets[1], table.offsets[2]},
      .clipLow = 0,
      .clipHigh = 0xFFFF,
      .flowType = output < 2 ? 0u : 1u,
      .output = output};
  result |= noiClrProc_->CSCConfigSet(channel, &conversion);
  return result;
}

int CDSControllerQ4::CropRegionSet(sDSCChannelInfo* info) {
  const unsigned long channel = info->channel;
  sDSCChannelInfoQ4& q = *ChannelInfoQ4Get(channel);
  sDSCChannelPipeline& pipe = q.pipeline;
  int result = OutputCropSet(info);
  if (!pipe.statWindowsSet || info->config.rawReprocessMode == 1) {
    result |= StatWindowsSet(channel, q.statStage);
    pipe.statWindowsSet = 1;
  }
  auto* lsc = static_cast<CLSC*>(info->lscFilter);
  if (pipe.lensShadingCropOn) {
    const q6isp::wire::sBTRect& w = pipe.readoutWindow;
    sLSParamsCropped crop{
        .cropWidth = w.width << pipe.binningH,
        .cropHeight = w.height << pipe.binningV,
        .cropX = (static_cast<uint32_t>(w.x) << pipe.binningH) + pipe.readoutOrigin[0],
        .cropY = (static_cast<uint32_t>(w.y) << pipe.binningV) + pipe.readoutOrigin[1],
        .hShift = pipe.binningH,
        .vShift = pipe.binningV,
        .fesInWidth = pipe.lensShadingSize[0],
        .fesInHeight = pipe.lensShadingSize[1]};
    if (lsc != nullptr) result |= lsc->LSParamsCroppedImageSet(&crop, true);
    crop.cropWidth = static_cast<uint32_t>(pipe.lensShadingSize[0]) << pipe.binningH;
    crop.cropHeight = static_cast<uint32_t>(pipe.lensShadingSize[1]) << pipe.binningV;
    result |= bayerProc_->LSParamsCroppedImageSet(channel, &crop);
  }
  if (lsc != nullptr) {
    result |= lsc->LensShadingModeSet(static_cast<eLSMode>(info->zoom.lensShadingMode), true);
  }
  result |= bayerProc_->LensShadingModeSet(channel, info->zoom.lensShadingMode);
  result |= ProcWindowRegionSet(channel, static_cast<int>(info->config.sensorConfig));
  if (!info->zoom.sbsEnable) {
    result |= bayerProc_->FSCLCropSet(channel, &info->zoom.fesCrop);
    result |= bayerProc_->FSCLOutputSizeSet(channel, info->zoom.fsclOutputSize[0],
                                            info->zoom.fsclOutputSize[1]);
  }
  return result;
}
