// A channel's zoom in the two-channel layer: its 1x reference, the mapping of a zoom factor onto
// its crops (zoom_mapping.cpp), and the update that hands the new crops to the capture filter
// frame by frame, with the statistics windows following the new field of view.
//
// Runs on the controller's task for a channel that is set up.
#include <cstring>

#include "base/arithmetic.h"
#include "q6isp/bases/CSensorTuningParam.h"
#include "q6isp/common/imageflow/capture_line.h"
#include "q6isp/common/misc/SysUtil.h"
#include "q6isp/controller/target/Q4/CDSControllerQ4.h"
#include "q6isp/controller/target/Q4/zoom_update.h"
#include "q6isp/filters/AlgoControl/CAlgoControl.h"
#include "q6isp/filters/FESTAT/CFEStat.h"
#include "q6isp/service/TuningParamService/CTuningParamService.h"

namespace {

using q6isp::kZoom1x;

/// The chip whose side-by-side processing runs without the FSCL.
constexpr uint32_t kSideBySideDirectChip = 9;

}  // namespace

// Makes the whole sensor image the channel's 1x reference and passes that reference to the filters
// that are present. The channel must already be set up, since its info is dereferenced unchecked,
// and the sensor image size must be filled in.
void CDSControllerQ4::Set1xZoomFactor(unsigned long channel) {
  sDSCChannelInfo& info = *ChannelInfoGet(channel);
  q6isp::sDSCZoomGeometry& g = info.zoom;
  q6isp::wire::sBTRect whole{};
  whole.width = g.sensorImageSize[0];
  whole.height = g.sensorImageSize[1];
  g.sensorCrop = whole;
  g.frontEndCrop = whole;
  g.fesCrop = whole;
  // Side by side narrows only the FES crop's width: with a shift of 1, an image 4000 wide gives
  // 2000. The height, the sensor crop and the front-end crop stay whole.
  g.fesCrop.width = base::ShiftRight(uint32_t{g.sensorImageSize[0]}, g.sbsShift);
  g.fes1xCrop = g.fesCrop;
  // The back-end references are copied, not worked out, so both crops must already hold their 1x
  // values when this runs; calling it while zoomed would record the zoomed crops as 1x.
  g.bes1xCrop[0] = g.besCrop[0];
  g.bes1xCrop[1] = g.besCrop[1];
  for (uint16_t& factor : g.zoomFactor) factor = kZoom1x;
  if (info.captureFilter != nullptr) info.captureFilter->Zoom1xFESCropSet(channel, g.fes1xCrop);
  if (algoControl_ != nullptr) {
    algoControl_->Zoom1xCropSet(channel, &g.bes1xCrop[0], 0);
    algoControl_->Zoom1xCropSet(channel, &g.bes1xCrop[1], 1);
  }
}

// Looks up how far the sensor may be cropped at this zoom. Without a tuning service, with a
// channel out of range or with no tuning for the channel, the caller gets a default-constructed
// limit instead of an error.
q6isp::SensorCropLimit CDSControllerQ4::SensorCropLimitFor(const sDSCChannelInfo& info,
                                                           uint16_t zoom) const {
  q6isp::SensorCropLimit limit;
  if (CTuningParamService::instance == nullptr || info.channel >= kMaxChannels) return limit;
  CSensorTuningParam* tuning =
      CTuningParamService::instance->ChannelTuningParams(static_cast<uint32_t>(info.channel));
  if (tuning == nullptr) return limit;
  tuning->SensorCropLimitGet(static_cast<uint16_t>(info.config.sensorConfig),
                             static_cast<uint16_t>(info.zoom.rawImageWidth),
                             static_cast<uint16_t>(info.zoom.rawImageHeight), zoom, &limit.h,
                             &limit.v);
  return limit;
}

// Gathers what the mappings need and calls `map` once, before returning. The inputs, the zoom
// limits and the crop-limit callback are locals of this call, so `map` must not keep references to
// them.
template <typename Map>
void CDSControllerQ4::WithZoomInputs(unsigned long channel, Map&& map) {
  const sDSCChannelInfo& info = *ChannelInfoGet(channel);
  const q6isp::sDSCZoomGeometry& g = info.zoom;
  sMaxZoomFactor limits{};
  ComputeMaxZoomFactor(channel, &limits);
  // The limit depends on the zoom, so the mapping gets a callback and can ask for whichever factor
  // it is working on.
  const auto cropLimit = [&](uint16_t zoom) { return SensorCropLimitFor(info, zoom); };
  // The direct branch is taken when the FSCL is off, and also when it is on but side by side runs
  // on the chip that bypasses it.
  const bool direct = !g.fsclEnable || (g.sbsEnable && ChipIDGet() == kSideBySideDirectChip);
  const q6isp::ZoomMapInputs inputs{
      g,
      limits,
      {{info.pools.outputs[0].window.width, info.pools.outputs[0].window.height},
       {info.pools.outputs[1].window.width, info.pools.outputs[1].window.height},
       {info.pools.outputs[2].window.width, info.pools.outputs[2].window.height}},
      direct,
      cropLimit};
  map(inputs);
}

// The result goes to `out`; the channel takes the new crops only when ZoomCropsStore copies them
// in.
void CDSControllerQ4::MapZoomFactor(unsigned long channel, uint16_t zoom, bool recomputeSensorCrop,
                                    const q6isp::sCropOption& cropOption, uint32_t sensorW,
                                    uint32_t sensorH, q6isp::sZoomMapping* out) {
  WithZoomInputs(channel, [&](const q6isp::ZoomMapInputs& inputs) {
    q6isp::MapZoom(inputs, zoom, recomputeSensorCrop, cropOption, sensorW, sensorH, out);
  });
}

// The caller's array is handed on writable, so ApplyZoomFactor, which reads zoom[0] again
// afterwards, sees any change the mapping makes to it.
void CDSControllerQ4::MapPerOutputZoomFactor(unsigned long channel, uint16_t zoom[3],
                                             bool recomputeSensorCrop,
                                             const q6isp::sCropOption& cropOption, uint32_t sensorW,
                                             uint32_t sensorH, q6isp::sZoomMapping* out) {
  WithZoomInputs(channel, [&](const q6isp::ZoomMapInputs& inputs) {
    q6isp::MapPerOutputZoom(inputs, zoom, recomputeSensorCrop, cropOption, sensorW, sensorH, out);
  });
}

void CDSControllerQ4::ComputeBESZoomParam(unsigned long channel, uint16_t besZoomH[2],
                                          uint16_t besZoomV[2], q6isp::sZoomMapping* out) {
  WithZoomInputs(channel, [&](const q6isp::ZoomMapInputs& inputs) {
    q6isp::ComputeBESZoom(inputs, besZoomH, besZoomV, !inputs.directBranch, out);
  });
}

// Must run before the update record and the statistics are worked out, because both read the crops
// from the channel's geometry. Only the first two back-end crops are replaced.
void CDSControllerQ4::ZoomCropsStore(sDSCChannelInfo& info, const q6isp::sZoomMapping& mapping) {
  q6isp::sDSCZoomGeometry& g = info.zoom;
  g.sensorCrop = mapping.sensorCrop;
  g.frontEndCrop = mapping.frontEndCrop;
  g.fesCrop = mapping.fesCrop;
  g.besCrop[0] = mapping.besCrop[0];
  g.besCrop[1] = mapping.besCrop[1];
  // Side by side without the FSCL, the front end's output is what the back end takes.
  if (g.sbsEnable && !g.fsclEnable) {
    // A front-end crop of 4000 × 3000 with a shift of 1 becomes 2000 × 3000: only the width is
    // shifted. The statistics zoom later divides by this size, so a stale one would misplace its
    // windows.
    g.fsclOutputSize[0] =
        static_cast<uint16_t>(base::ShiftRight(uint32_t{mapping.frontEndCrop.width}, g.sbsShift));
    g.fsclOutputSize[1] = static_cast<uint16_t>(uint32_t{mapping.frontEndCrop.height});
  }
}

void CDSControllerQ4::ZoomUpdateFill(const sDSCChannelInfo& info,
                                     const q6isp::sZoomMapping& mapping, uint16_t zoom2,
                                     uint8_t applySensorCrop, q6isp::sZoomParam* record) {
  const q6isp::wire::sBTRect windows[3] = {
      info.pools.outputs[0].window, info.pools.outputs[1].window, info.pools.outputs[2].window};
  q6isp::FillZoomUpdate(info.zoom, mapping, windows, zoom2, applySensorCrop, record);
}

// A kept crop overrides both option flags; otherwise either flag alone is enough to have the
// sensor crop applied.
uint8_t CDSControllerQ4::SensorCropApplyFlag(const q6isp::sCropOption& option, bool kept) {
  if (kept) return 0;
  return option.sensorCropEnable ? 1 : (option.sensorCropRequested ? 1 : 0);
}

// Maps the zoom, stores the crops, fills the record, hands it to the capture filter and then moves
// the statistics. `zoom` needs three entries when `perOutput` is set, one otherwise;
// `achievedZoom` needs two.
void CDSControllerQ4::ApplyZoomFactor(unsigned long channel, uint16_t* zoom, bool configApply,
                                      bool recomputeSensorCrop, const uint16_t achievedZoom[2],
                                      bool perOutput) {
  sDSCChannelInfo& info = *ChannelInfoGet(channel);
  q6isp::sDSCZoomGeometry& g = info.zoom;
  // Counted up before the record is filled, so each update carries a new number: after 7, this one
  // is sent as 8.
  ++g.zoomUpdateSeq;
  q6isp::sZoomParam record{};
  record.achievedZoom[0] = achievedZoom[0];
  record.achievedZoom[1] = achievedZoom[1];

  q6isp::sZoomMapping mapping{};
  const q6isp::sCropOption option = g.cropOption;
  if (perOutput) {
    MapPerOutputZoomFactor(channel, zoom, recomputeSensorCrop, option, g.sensorImageSize[0],
                           g.sensorImageSize[1], &mapping);
  } else {
    MapZoomFactor(channel, zoom[0], recomputeSensorCrop, option, g.sensorImageSize[0],
                  g.sensorImageSize[1], &mapping);
  }
  ZoomCropsStore(info, mapping);

  // The sensor crop counts as kept only if the option asks for it and this is neither a
  // configuration apply nor a recomputation; either of those overrides the option.
  const bool kept = !configApply && !recomputeSensorCrop && option.keepSensorCrop;
  ZoomUpdateFill(info, mapping, zoom[0], SensorCropApplyFlag(option, kept), &record);
  record.configApply = configApply ? 1 : 0;
  record.zoomUpdateSeq = g.zoomUpdateSeq;

  ZoomFaceDetectionFill(info, record);

  // The record lives on this stack frame, so the pointer is valid only until this method returns.
  if (info.captureFilter != nullptr) info.captureFilter->ZoomUpdate(channel, &record);
  // With no first-stage size, an auxiliary statistics source follows its own back-end crop even
  // when cascade outputs are on. This step runs whether or not there is a capture filter.
  StatZoomApply(channel, nullptr);
}

// Called after ZoomCropsStore, so the face detection crop is updated from the new crops. The
// locals start at zero, and anything ComputeFDParam leaves unset reaches the record as 0.
void CDSControllerQ4::ZoomFaceDetectionFill(sDSCChannelInfo& info, q6isp::sZoomParam& record) {
  UpdateFDCrop(&info);
  q6isp::wire::sBTRect crop{};
  uint32_t scale[2] = {};
  ComputeFDParam(&info, &crop, &scale[0], &scale[1]);
  record.fdCrop = crop;
  record.fdScale[0] = scale[0];
  record.fdScale[1] = scale[1];
}

// Does nothing for a channel without Q4 info or a statistics stage. `firstStage` may be null and
// matters only for the auxiliary source with cascade outputs on.
void CDSControllerQ4::StatZoomApply(unsigned long channel,
                                    const q6isp::wire::sRectSize* firstStage) {
  sDSCChannelInfo& info = *ChannelInfoGet(channel);
  sDSCChannelInfoQ4* q4 = ChannelInfoQ4Get(channel);
  if (q4 == nullptr || q4->statStage == nullptr) return;
  const q6isp::sDSCZoomGeometry& g = info.zoom;
  q6isp::wire::sBTRect followed{};
  q6isp::wire::sRectSize output{};
  // Picks the crop that the statistics follow together with the size of the matching output; the
  // two must come from the same source. The YCC source has no separate output window here, so its
  // crop's size serves as both.
  switch (g.statSource) {
    case q6isp::StatSource::kMain:
      followed = g.besCrop[0];
      output = {info.pools.outputs[0].window.width, info.pools.outputs[0].window.height};
      break;
    case q6isp::StatSource::kAux:
      followed = firstStage != nullptr && g.cascadeOutputs
                     ? q6isp::FirstStageToFsclOutput(g.besCrop[1], g.besCrop[0], *firstStage)
                     : g.besCrop[1];
      output = {info.pools.outputs[1].window.width, info.pools.outputs[1].window.height};
      break;
    case q6isp::StatSource::kYcc:
      followed = g.yccCrop;
      output = {g.yccCrop.width, g.yccCrop.height};
      break;
  }
  // The values are matched by position, horizontal before vertical in each pair, so the order must
  // stay that of StatZoomSettings.
  const q6isp::StatZoomSettings settings{q4->statBlockH,    q4->statBlockV, q4->statMarginLeft,
                                         q4->statMarginTop, q4->statSpanH,  q4->statSpanV};
  const q6isp::StatZoom s = q6isp::ComputeStatZoom(g, followed, output, settings);
  // The field of view fills two of the rectangle arguments. All the rectangles point into the
  // local result, so they are valid only while `s` is in scope.
  q4->statStage->StatZoomUpdate(static_cast<uint16_t>(uint32_t{s.output.width}),
                                static_cast<uint16_t>(uint32_t{s.output.height}), &s.fieldOfView,
                                s.tilesH, s.tilesV, &s.tileRegion, &s.fieldOfView, &s.histRegion,
                                &s.thumbnailRegion, s.columns, s.rows);
}
