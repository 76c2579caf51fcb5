// What INIT of either codec takes from the client's video parameters as they are, and what it
// creates from them that both codecs share: the INIT record, the default parameters, the switches
// of QP modulation and flat areas, the settings of rate control and of the frame-type decision,
// the picture buffers' format and references, and the static-area task.
#include <cstring>

#include "cendro2/flow/CCENDROCommonController.h"
#include "cendro2/wire/commands.h"
#include "cendro2/wire/video_params.h"

namespace cendro {
namespace {

using wire::CENDRO_VIDEO_PARAMS;

constexpr uint32_t kDefaultWidth = 640, kDefaultHeight = 480, kDefaultQp = 26;
constexpr uint32_t kDefaultTransformMode = 2;
/// The static-area selection whose map the task computes, and the state words of INIT: maps from
/// counts of at least 2, the stage that runs the task or the controller's own path.
constexpr uint32_t kStaticAreaTaskSelection = 2;
constexpr uint32_t kStaticStateWord = 2, kStaticTaskStage = 4, kStaticOwnStage = 3;

}  // namespace

int CCENDROCommonController::RunInit(const sCCendroInitCmdInternalParams& parameters, int mode,
                                     uint32_t& result) {
  InitRecord record{.video = parameters.record != nullptr
                                 ? parameters.record + wire::kVideoParamsInInit
                                 : nullptr,
                    .encoder_id = 0,
                    .mcpu_direct_start = parameters.bNoMcpu,
                    .mcpu_enable = parameters.bStartMcpus,
                    .mcpu = parameters.mcpu,
                    .status = wire::kInvalidParameters};
  if (parameters.record != nullptr)
    std::memcpy(&record.encoder_id, parameters.record + offsetof(wire::CommandHeader, client_id),
                sizeof record.encoder_id);
  const int posted = RunOrPost(kCmdInit, &record, mode, sizeof record);
  result = record.status;
  return posted;
}

ReferenceBuffers CCENDROCommonController::ReferenceBuffersOf(const std::byte* video) {
  ReferenceBuffers buffers{};
  std::memcpy(&buffers.slots, video + offsetof(CENDRO_VIDEO_PARAMS, reference_slots),
              sizeof buffers.slots);
  std::memcpy(&buffers.companions, video + offsetof(CENDRO_VIDEO_PARAMS, reference_companions),
              sizeof buffers.companions);
  std::memcpy(&buffers.side_blocks, video + offsetof(CENDRO_VIDEO_PARAMS, side_blocks),
              sizeof buffers.side_blocks);
  std::memcpy(&buffers.colocated, video + offsetof(CENDRO_VIDEO_PARAMS, colocated),
              sizeof buffers.colocated);
  std::memcpy(&buffers.fixed, video + offsetof(CENDRO_VIDEO_PARAMS, p_apsSrcNbrInfo),
              sizeof buffers.fixed);
  return buffers;
}

sCRCInitParams CCENDROCommonController::RateControlParamsOf(const std::byte* video) {
  constexpr uint32_t kMaxClientQp = 51;
#define CENDRO_VP(name) \
  FieldOf<decltype(CENDRO_VIDEO_PARAMS::name)>(video, offsetof(CENDRO_VIDEO_PARAMS, name))
  const wire::CENDRO_FW_RC_PARAMS rc = CENDRO_VP(rc);
  const uint32_t min_qp = CENDRO_VP(SoftMinQP), max_qp = CENDRO_VP(maxQP);
  const uint32_t b_frames = CENDRO_VP(BFrames), lookahead = CENDRO_VP(lookaheadDepth);
  uint32_t references[3], init_qp[3];
  std::memcpy(references, video + offsetof(CENDRO_VIDEO_PARAMS, reference_counts),
              sizeof references);
  std::memcpy(init_qp, video + offsetof(CENDRO_VIDEO_PARAMS, init_qp), sizeof init_qp);
  const uint32_t flag = CENDRO_VP(ui32RCFlag);
  sCRCInitParams parameters{
      .hevc = false,
      .width = CENDRO_VP(ui32Width),
      .height = CENDRO_VP(ui32Height),
      .rcMode = flag == CENDRO_RC_ON      ? RateMode::kControlled
                : flag == CENDRO_RC_FIXQP ? RateMode::kQpBySliceType
                                          : RateMode::kConstantQp,
      .bitrate = rc.bitrate,
      .frameRate = rc.ui32ExpectedFrameRate,
      .targetFrameRate = rc.ui32AverageNonDroppableFrameRate,
      .idrPeriod = rc.ui32IdrPeriod,
      .qpOffset = 0,
      .minQP = min_qp < kMaxClientQp ? min_qp : 0,
      .maxQP = max_qp >= 1 && max_qp <= kMaxClientQp ? max_qp : kMaxClientQp,
      .minQPMode = CENDRO_VP(minQPMode),
      .maxQPMode = CENDRO_VP(maxQPMode),
      .singleFrameBuffer = false,
      .bUseFrameDrop = CENDRO_VP(bUseFrameDrop) != 0,
      .bUseCAVLCBits = CENDRO_VP(bUseCAVLCBits) != 0,
      .cavlcBitsScaleEnable = false,
      .bAllowFrameReordering = b_frames != 0,
      .hierarchyFlag = CENDRO_VP(hierarchy_c) != 0,
      .numBFrames = b_frames,
      .refCountP = references[0],
      .refCountB = references[1],
      .refCountL1 = references[2],
      .refBFrames = 0,
      .qpInitI = init_qp[0],
      .qpInitP = init_qp[1],
      .qpInitB = init_qp[2],
      .picTemporalIdConfig = 0,
      .picVirtualTIdConfig = 0,
      .cqp = init_qp[1],
      .lookaheadDepth = lookahead,
      .enableStaticAreasLowQP = CENDRO_VP(eStaticAreasLowQpSel) != 0,
      .lookAheadPassRcIndex = static_cast<uint8_t>(lookahead != 0),
      .dataRateLimitEnable = CENDRO_VP(dataRateLimitEnable) != 0,
      .dataRateLimits = {},
  };
#undef CENDRO_VP
  return parameters;
}

void CCENDROCommonController::ClearEncodingParameters(uint32_t codec) {
  enc_ = {};
  enc_.codec_type = codec;
  enc_.width = kDefaultWidth;
  enc_.height = kDefaultHeight;
  enc_.chroma_format_idc = 1;
  enc_.bit_depth = 8;
  enc_.init_qp = {kDefaultQp, kDefaultQp, kDefaultQp};
  enc_.qp[0] = kDefaultQp;
  enc_.mode_8x8_transform = kDefaultTransformMode;
}

void CCENDROCommonController::TakeVideoParameters() {
#define CENDRO_VP(name) \
  Video<decltype(CENDRO_VIDEO_PARAMS::name)>(offsetof(CENDRO_VIDEO_PARAMS, name))
  enc_.width = CENDRO_VP(ui32Width);
  enc_.height = CENDRO_VP(ui32Height);
  enc_.verbose = CENDRO_VP(verbose);
  enc_.rate_control_flag = CENDRO_VP(ui32RCFlag);
  idr_period_ = CENDRO_VP(rc.ui32IdrPeriod);
  enc_.lookAheadPassRcIndex = CENDRO_VP(lookaheadDepth) != 0;
#undef CENDRO_VP
  for (unsigned i = 0; i < enc_.init_qp.size(); ++i)
    enc_.init_qp[i] = Video<uint32_t>(offsetof(CENDRO_VIDEO_PARAMS, init_qp) + 4 * i);
  for (unsigned i = 0; i < wire::kCodedBuffers; ++i) {
    enc_.p_apsCoded[i] = Video<uint32_t>(offsetof(CENDRO_VIDEO_PARAMS, p_apsCoded) + 4 * i);
    enc_.p_apsCodedSize[i] = Video<uint32_t>(offsetof(CENDRO_VIDEO_PARAMS, p_apsCodedSize) + 4 * i);
    enc_.p_apscoded_dataHeader[i] =
        Video<uint32_t>(offsetof(CENDRO_VIDEO_PARAMS, p_apscoded_dataHeader) + 4 * i);
  }
}

void CCENDROCommonController::TakeQpModulation() {
  enc_.qp_modulation_enable = Video<uint8_t>(offsetof(CENDRO_VIDEO_PARAMS, bEnableQPMod)) != 0;
  enc_.host_qp_lut = Video<uint8_t>(offsetof(CENDRO_VIDEO_PARAMS, bEnableQPModRefresh)) != 0;
  enc_.eStaticAreasLowQpSel = Video<uint32_t>(offsetof(CENDRO_VIDEO_PARAMS, eStaticAreasLowQpSel));
}

uint8_t CCENDROCommonController::TakeFlatAreas() {
  const uint8_t flat = Video<uint8_t>(offsetof(CENDRO_VIDEO_PARAMS, bFlatAreaLowQpEn));
  const uint8_t perceptual =
      Video<uint8_t>(offsetof(CENDRO_VIDEO_PARAMS, bPerceptualQualityOptimization));
  enc_.bFlatAreaLowQpEn = enc_.bFlatAreaLowQpEnCopy = flat != 0;
  enc_.bExtremeLumaQPModEn = enc_.bPerceptualFlatArea = perceptual != 0 && flat != 0;
  return perceptual;
}

bool CCENDROCommonController::FlatAreasRunnable() const {
  return !enc_.bFlatAreaLowQpEn ||
         (enc_.rate_control_flag == CENDRO_RC_ON && enc_.qp_modulation_enable && !enc_.host_qp_lut);
}

sCFrameTypeInitParams CCENDROCommonController::FrameTypeParamsOf(const std::byte* video) {
  const auto rc = FieldOf<wire::CENDRO_FW_RC_PARAMS>(video, offsetof(CENDRO_VIDEO_PARAMS, rc));
  return {.maxKeyFrameIntervalDuration = rc.frame_type_setting,
          .keyFramePeriod = rc.ui32IdrPeriod,
          .idrFramePeriod = rc.ui32IdrPeriod,
          .numBFrames = FieldOf<uint32_t>(video, offsetof(CENDRO_VIDEO_PARAMS, BFrames)),
          .closedGop = true,
          .lowDelay = FieldOf<uint32_t>(video, offsetof(CENDRO_VIDEO_PARAMS, LowDelay)),
          .hierarchyLevels = 0,
          .referenceBLevel = 0,
          .expectedFrameRate = rc.ui32ExpectedFrameRate,
          .nonDroppableFrameRate = rc.ui32AverageNonDroppableFrameRate,
          .hierarchicalMode = HIERARCHICAL_MODE::kNone};
}

void CCENDROCommonController::CreateFrameType(const sCFrameTypeInitParams& settings) {
  if (frame_type_ != nullptr) return;
  frame_type_ = new CFrameType();
  frame_type_->init(settings);
}

void CCENDROCommonController::CreateRateControlTask(bool verbose) {
  constexpr int kPriorityLead = 2;
  constexpr size_t kStackSize = 4096;
  if (rate_control_ != nullptr) return;
  rate_control_ = new CRateControl(NameAppend("RateControl"), this, PriorityGet() + kPriorityLead,
                                   kStackSize, verbose);
}

DpbFormat CCENDROCommonController::DpbFormatOf(bool two_side_blocks,
                                               bool compressed_references) const {
  return {.width = enc_.width,
          .height = enc_.height,
          .instance_id = enc_.encoder_id,
          .two_side_blocks = two_side_blocks,
          .compressed_references = compressed_references,
          .bit_depth = enc_.bit_depth};
}

bool CCENDROCommonController::ProvideReferences(CCENDROCommonDPB& dpb, uint32_t count,
                                                const ReferenceBuffers& buffers,
                                                uint32_t lookahead) {
  return dpb.ProvideReferenceFrames(count, buffers, 0) &&
         (lookahead == 0 || dpb.ProvideReferenceFrames(count, buffers, 1));
}

StaticAreaGrid CCENDROCommonController::StaticGridOf(uint32_t width, uint32_t height, Codec codec) {
  StaticAreaState& area = enc_.static_area;
  return {.width = width,
          .height = height,
          .picture_width = enc_.width,
          .picture_height = enc_.height,
          .half_resolution = area.half_resolution,
          .codec = codec,
          .eStaticAreasLowQpSel = enc_.eStaticAreasLowQpSel,
          .state_word = area.mode_word,
          .counts = area.counts,
          .lower_qp = area.map,
          .flagged = 0};
}

void CCENDROCommonController::StartStaticAreas(const StaticAreaGrid& grid) {
  const uint32_t select = enc_.eStaticAreasLowQpSel;
  if (select == 0) return;
  StaticAreaState& area = enc_.static_area;
  area.mode_word = kStaticStateWord;
  area.stage_word = select == kStaticAreaTaskSelection ? kStaticTaskStage : kStaticOwnStage;
  if (select != kStaticAreaTaskSelection) return;
  if (!static_task_) static_task_ = std::make_unique<StaticAreaTaskClient>();
  if (!cbp0_storage_) cbp0_storage_ = std::make_unique<Cbp0Storage>();
  static_task_->Start(priority(), grid, *cbp0_storage_);
}

bool CCENDROCommonController::TakeStaticAreaTaskMap(uint32_t& flagged) {
  return static_task_ && static_task_->TakeMap(enc_.static_area.map, flagged);
}

}  // namespace cendro
