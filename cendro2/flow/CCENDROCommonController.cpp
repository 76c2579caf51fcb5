#include "cendro2/flow/CCENDROCommonController.h"

#include <algorithm>
#include <cstring>
#include <initializer_list>

#include "cendro2/pipe/encoder_window.h"
#include "cendro2/wire/encoder_registers.h"
#include "cendro2/wire/video_params.h"
#include "vrn/core/CLogger.h"

namespace cendro {
namespace {

constexpr int kAuxiliaryPriorityDrop = 2;
constexpr uint32_t kDefaultWidth = 640, kDefaultHeight = 480, kDefaultQp = 26;
constexpr uint32_t kDefaultTransformMode = 2;
/// The static-area selection whose map the task computes, and the state words of INIT: maps from
/// counts of at least 2, the stage that runs the task or the controller's own path.
constexpr uint32_t kStaticAreaTaskSelection = 2;
constexpr uint32_t kStaticStateWord = 2, kStaticTaskStage = 4, kStaticOwnStage = 3;

/// The argument of a posted command.
struct PostedArgument {
  void* argument;
};

long TaskId() { return static_cast<long>(os::CurrentTask()); }

template <typename T>
T Read(const std::byte* bytes, uint32_t offset) {
  T value;
  std::memcpy(&value, bytes + offset, sizeof value);
  return value;
}

constexpr int32_t kEmpty = -1;
constexpr std::array<std::array<int32_t, 16>, 5> kQpLutA{{
    {882, 651, 471, 328, 216, 115, 35, kEmpty, kEmpty, kEmpty, kEmpty, kEmpty, kEmpty, kEmpty,
     kEmpty, kEmpty},
    {802, 592, 428, 298, 196, 105, 32, kEmpty, kEmpty, kEmpty, kEmpty, kEmpty, kEmpty, kEmpty,
     kEmpty, kEmpty},
    {651, 471, 328, 216, 115, 35, kEmpty, kEmpty, kEmpty, kEmpty, kEmpty, kEmpty, kEmpty, kEmpty,
     kEmpty, kEmpty},
    {471, 328, 216, 115, 35, kEmpty, kEmpty, kEmpty, kEmpty, kEmpty, kEmpty, kEmpty, kEmpty, kEmpty,
     kEmpty, kEmpty},
    {328, 216, 115, 35, kEmpty, kEmpty, kEmpty, kEmpty, kEmpty, kEmpty, kEmpty, kEmpty, kEmpty,
     kEmpty, kEmpty, kEmpty},
}};
constexpr std::array<std::array<int32_t, 8>, 5> kQpLutB{{
    {1136, 1402, 1741, 2187, 2798, 3684, 5082, 7606},
    {1033, 1275, 1583, 1988, 2544, 3349, 4620, 6915},
    {1025, 1136, 1402, 1741, 2187, 2798, 3684, 5082},
    {1025, 1025, 1136, 1402, 1741, 2187, 2798, 3684},
    {1025, 1025, 1025, 1136, 1402, 1741, 2187, 2798},
}};
/// Rows 0 to 8 of each table, as indexes into the distinct rows above.
constexpr std::array<uint8_t, 9> kRowA{0, 0, 1, 1, 2, 2, 3, 3, 4};
constexpr std::array<uint8_t, 9> kRowB{0, 1, 1, 2, 2, 3, 3, 4, 4};

}  // namespace

CCENDROCommonController::CCENDROCommonController(const char* name, CObject* parent, int priority,
                                                 size_t stack_size, bool verbose, size_t inputs,
                                                 size_t outputs)
    : CCENDROControllerBase(name, parent, priority, verbose, inputs, outputs),
      registers_(EncoderRegisters()),
      auxiliary_priority_(priority - kAuxiliaryPriorityDrop) {
  Spawn(stack_size);
}

CCENDROCommonController::~CCENDROCommonController() {
  // The static-area task works on this controller's state: it ends first.
  static_task_.reset();
  EndTask();
  delete rate_control_;
  delete frame_type_;
  delete mapped_memory_;
}

int CCENDROCommonController::RunInit(const sCCendroInitCmdInternalParams& parameters, int mode,
                                     uint32_t& result) {
  InitRecord record{.video = parameters.record != nullptr
                                 ? parameters.record + wire::kVideoParamsInInit
                                 : nullptr,
                    .encoder_id = 0,
                    .mcpu_direct_start = parameters.mcpu_direct_start,
                    .mcpu_enable = parameters.mcpu_on,
                    .mcpu = parameters.mcpu,
                    .status = wire::kInvalidParameters};
  if (parameters.record != nullptr)
    std::memcpy(&record.encoder_id, parameters.record + offsetof(wire::CommandHeader, client_id),
                sizeof record.encoder_id);
  const int posted = RunOrPost(kCmdInit, &record, mode);
  result = record.status;
  return posted;
}

int CCENDROCommonController::RunOrPost(int code, void* argument, int mode) {
  if (mode < 0) return CmdProcessor(code, sizeof(PostedArgument), 0, &argument);
  PostedArgument posted{argument};
  ++commands_posted_;
  return Call(code, posted, mode);
}

void CCENDROCommonController::ChipReset() {
  Print(" + CCENDROCommonController::ProcessChipReset\n");
  for (const base::Bit bit :
       {wire::block_reset::kFirst, wire::block_reset::kSecond, wire::block_reset::kThird})
    PulseBits(registers_, wire::block_reset::kRegister, static_cast<uint32_t>(bit.mask()));
  Print(" - CCENDROCommonController::ProcessChipReset\n");
}

int CCENDROCommonController::Reset(int mode) {
  Print(" + CCENDROCommonController::Reset thread:%ld\n", TaskId());
  return RunOrPost(kCmdReset, nullptr, mode);
}

int CCENDROCommonController::LRMEDone(sCmdInformation* job, int mode) {
  return RunOrPost(kCmdLrmeDone, job, mode);
}

int CCENDROCommonController::TranscodeError(int mode) {
  transcode_error_ = true;
  return RunOrPost(kCmdTranscodeError, nullptr, mode);
}

int CCENDROCommonController::RateControlAccumulateBits(int mode) {
  return RunOrPost(kCmdAccumulateBits, nullptr, mode);
}

int CCENDROCommonController::Stop(int which) {
  Print(" + CCENDROCommonController::Stop thread:%ld\n", TaskId());
  Print(" + CCENDROCommonController::ProcessStop thread:%ld\n", TaskId());
  if (which >= 0 && which <= 2) {
    const uint32_t stop =
        which == 2 ? wire::pipe_control::kStopTranscode : wire::pipe_control::kStopPipe;
    registers_.write32(stop, registers_.read32(stop) | wire::pipe_control::kStop.mask());
  }
  Print(" - CCENDROCommonController::ProcessStop thread:%ld\n", TaskId());
  Print(" - CCENDROCommonController::Stop thread:%ld\n", TaskId());
  return 0;
}

void CCENDROCommonController::Notify(NotificationId id, uint32_t frame_number, bool done,
                                     uint32_t status, uint32_t lrme_mode, uint32_t slice_number) {
  const sCCendroGetStatsDoneInternal statistics{.frame_number = frame_number,
                                                .frame_done = done ? 1u : 0u,
                                                .status = status,
                                                .lrme_mode = lrme_mode,
                                                .slice_number = slice_number};
  (void)SendNotification(0, id, &statistics, sizeof statistics);
}

void CCENDROCommonController::SetConfigurationValues(uint32_t first, uint32_t second) {
  channel_options_ = {first, second};
}

int CCENDROCommonController::CmdProcessor(int kind, size_t length, size_t, void* arguments) {
  void* argument = nullptr;
  if (arguments != nullptr && length >= sizeof(PostedArgument))
    argument = static_cast<PostedArgument*>(arguments)->argument;
  Print(" + CCENDROCommonController::CmdProcessor cmd:%d\n", kind);
  int result = 0;
  switch (kind) {
    case kCmdReset:
      Print("=====reset=====\n");
      ChipReset();
      ProcessPipeReset();
      ProcessTranscodeReset();
      break;
    case kCmdInit:
      Print("=====init=====\n");
      result = ProcessInit(argument);
      break;
    case kCmdLrmeStart:
      Print("=====start low res=====\n");
      ProcessLRMEStart(argument);
      break;
    case kCmdPipeStart:
      Print("=====start pipe=====\n");
      ProcessPipeStart(argument);
      break;
    case kCmdTranscodeStart:
      Print("=====start transcode=====\n");
      ProcessTranscodeStart(argument);
      break;
    case kCmdStop:
      Print("=====stop=====\n");
      registers_.write32(
          wire::pipe_control::kStopPipe,
          registers_.read32(wire::pipe_control::kStopPipe) | wire::pipe_control::kStop.mask());
      break;
    case kCmdLrmeDone:
      Print("=====low res done=====\n");
      ProcessLRMEDone();
      break;
    case kCmdPipeDone:
      Print("=====pipe done=====\n");
      ProcessPipeDone();
      break;
    case kCmdTranscodeDone:
      Print("=====transcode done=====\n");
      ProcessTranscodeDone(argument);
      break;
    case kCmdAccumulateBits:
      Print("=====accutmulate bits=====\n");
      ProcessRateControlAccumulateBits();
      break;
    case kCmdTranscodeError:
      Print("=====transcode error=====\n");
      CLogger::Log("get transcode error\n");
      break;
    default:
      CLogger::Log("invalid encoding command\n");
  }
  Print(" - CCENDROCommonController::CmdProcessor\n");
  return result;
}

void CCENDROCommonController::GetFrameType(wire::CENDRO_PICMGMT_FRAMEINFO_DATA& frame,
                                           const std::byte* update, FrameTypeAnswer& answer) {
  namespace rc = wire::rc_update;
  Print(" + CCENDROCommonController::getFrameType thread:%ld\n", TaskId());
  const uint32_t force = Read<uint32_t>(update, rc::kForceKind);
  RCFrameInfo info{
      .frameNumber = frame.frame_number,
      .frameType = static_cast<FrameType>(frame.frame_type.get()),
      .pts = frame.time_stamp,
      .timeScale = static_cast<uint32_t>(frame.time_scale.get()),
      .forceKind = static_cast<ForceKind>(force <= 2 ? force : 0),
      .hierarchicalNumber = 0,
      .forceNonRefP = Read<uint8_t>(update, rc::kSceneChange) != 0,
      .bitrate = Read<uint32_t>(update, rc::kBitRate),
      // Pass word 1 is a look-ahead pass, which rate control keeps apart.
      .ctxIndex = Read<uint32_t>(update, rc::kPassValue) == 1 ? 1u : 0u,
      .sceneChange = Read<uint8_t>(update, rc::kIntraBlocks) != 0,
      .restartTiming = Read<uint8_t>(update, rc::kResetRequest) != 0,
  };
  answer = {};
  if (rate_control_ != nullptr) {
    const HIERARCHICAL_MODE mode = rate_control_->getHierarchicalMode();
    if ((mode == HIERARCHICAL_MODE(1) || mode == HIERARCHICAL_MODE(3)) &&
        Read<uint8_t>(update, rc::kPOnly) != 0 && frame_type_ != nullptr)
      frame_type_->SetTransitionToPOnly(true);
    rate_control_->updatePTS(info);
  }
  if (frame_type_ != nullptr) {
    // Pass word 2 selects the decision's second set of parameters.
    frame_type_->SelectContext(Read<uint32_t>(update, rc::kPassValue) == 2 ? 1u : 0u);
    if (frame.time_stamp != 0 && rate_control_ != nullptr)
      frame_type_->UpdateFpsAndDuration(rate_control_->getFpsAndDuration().duration);
    const FrameDecision decision = frame_type_->FrameType(info);
    frame.frame_type = static_cast<uint32_t>(decision.type);
    frame.hierarchical_number = info.hierarchicalNumber;
    answer = {decision.temporal_id, decision.layer, decision.anchor};
  }
  if (rate_control_ != nullptr && info.restartTiming) rate_control_->Reset(info);
  Print(" - CCENDROCommonController::getFrameType thread:%ld\n", TaskId());
}

void CCENDROCommonController::generateQpLut(uint32_t scale, std::array<int32_t, 16>& a,
                                            std::array<uint32_t, 8>& b, uint32_t row,
                                            uint32_t count_a, uint32_t count_b) {
  row = std::min<uint32_t>(row, 8);
  const auto scaled = [scale](int32_t constant) {
    return (512u + static_cast<uint32_t>(constant) * scale) >> 10;
  };
  for (uint32_t i = 0; i < a.size(); ++i) {
    const int32_t constant = kQpLutA[kRowA[row]][i];
    a[i] = i < count_a && constant >= 0 ? static_cast<int32_t>(scaled(constant)) : -1;
  }
  for (uint32_t i = 0; i < b.size(); ++i) {
    const int32_t constant = kQpLutB[kRowB[row]][i];
    b[i] = i < count_b && constant >= 0 ? scaled(constant) : 0xFFFF;
  }
}

uint32_t CCENDROCommonController::MBChromaStride(uint32_t chroma_format_idc,
                                                 uint32_t separate_colour_plane_flag) {
  if (separate_colour_plane_flag != 0) return 0;
  switch (chroma_format_idc) {
    case 1:
      return 64;
    case 2:
      return 128;
    case 3:
      return 256;
    default:
      return 0;
  }
}

ReferenceBuffers CCENDROCommonController::ReferenceBuffersOf(const std::byte* video) {
  using wire::CENDRO_VIDEO_PARAMS;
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
  using wire::CENDRO_VIDEO_PARAMS;
  constexpr uint32_t kMaxClientQp = 51;
#define CENDRO_VP(name) \
  Read<decltype(CENDRO_VIDEO_PARAMS::name)>(video, offsetof(CENDRO_VIDEO_PARAMS, name))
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
  using wire::CENDRO_VIDEO_PARAMS;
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
  using wire::CENDRO_VIDEO_PARAMS;
  enc_.qp_modulation_enable = Video<uint8_t>(offsetof(CENDRO_VIDEO_PARAMS, bEnableQPMod)) != 0;
  enc_.host_qp_lut = Video<uint8_t>(offsetof(CENDRO_VIDEO_PARAMS, bEnableQPModRefresh)) != 0;
  enc_.eStaticAreasLowQpSel = Video<uint32_t>(offsetof(CENDRO_VIDEO_PARAMS, eStaticAreasLowQpSel));
}

uint8_t CCENDROCommonController::TakeFlatAreas() {
  using wire::CENDRO_VIDEO_PARAMS;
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

void CCENDROCommonController::TakePass(const wire::CENDRO_PICMGMT_PARAMS& picture) {
  const uint32_t pass = picture.rc_update.pass_word;
  enc_.pass_two = pass == 2;
  if (pass == 1) enc_.lookAheadPassRcIndex = 1;
}

sCFrameTypeInitParams CCENDROCommonController::FrameTypeParamsOf(const std::byte* video) {
  using wire::CENDRO_VIDEO_PARAMS;
  const auto rc = Read<wire::CENDRO_FW_RC_PARAMS>(video, offsetof(CENDRO_VIDEO_PARAMS, rc));
  return {.maxKeyFrameIntervalDuration = rc.frame_type_setting,
          .keyFramePeriod = rc.ui32IdrPeriod,
          .numBFrames = Read<uint32_t>(video, offsetof(CENDRO_VIDEO_PARAMS, BFrames)),
          .closedGop = true,
          .lowDelay = Read<uint32_t>(video, offsetof(CENDRO_VIDEO_PARAMS, LowDelay)),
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

uint32_t CCENDROCommonController::RateControlledQp(unsigned slot, SliceType slice_type,
                                                   uint32_t encode_order, uint32_t display_order,
                                                   uint32_t not_b) {
  rate_control_->SelectPass(slot);
  enc_.previous_qp[slot] = enc_.qp[slot];
  const QpRequest request{.slice_type = slice_type,
                          .encode_order = encode_order,
                          .display_order = display_order,
                          .notBSlice = not_b,
                          .forceIntraQP = false,
                          .rampBitrate = true,
                          .changeAtIntraOnly = false,
                          .qpHoldHint = false,
                          .holdOnChange = false,
                          .total_dSSD = 0};
  return rate_control_->RateControl(request);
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

DpbFormat CCENDROCommonController::DpbFormatOf(bool two_side_blocks,
                                               bool compressed_references) const {
  return {.width = enc_.width,
          .height = enc_.height,
          .instance_id = enc_.encoder_id,
          .two_side_blocks = two_side_blocks,
          .compressed_references = compressed_references,
          .bit_depth = enc_.bit_depth};
}

DpbFrame CCENDROCommonController::DpbFrameOf(const wire::CENDRO_PICMGMT_PARAMS& picture,
                                             uint32_t frame_number, FrameType frame_type,
                                             uint32_t pass, uint32_t timing_number) const {
  const wire::CENDRO_PICMGMT_RC_UPDATE_DATA& update = picture.rc_update;
  return {
      .info = {.frameNumber = frame_number,
               .frameType = frame_type,
               .pts = picture.frame.time_stamp,
               .timeScale = static_cast<uint32_t>(picture.frame.time_scale.get()),
               .forceKind = static_cast<ForceKind>(update.force_kind <= 2 ? update.force_kind : 0),
               .hierarchicalNumber = picture.frame.hierarchical_number,
               .forceNonRefP = update.force_non_ref_p != 0,
               .isNonReference = false,
               .bitrate = update.bitrate,
               .ctxIndex = pass,
               .sceneChange = update.scene_change != 0,
               .droppableHint = false,
               .intraBlockCount = 0,
               .restartTiming = update.reset_request != 0},
      .ui32IdrPeriod = idr_period_,
      .timing_number = timing_number,
      .limits = {}};
}

bool CCENDROCommonController::ProvideReferences(CCENDROCommonDPB& dpb, uint32_t count,
                                                const ReferenceBuffers& buffers,
                                                uint32_t lookahead) {
  return dpb.ProvideReferenceFrames(count, buffers, 0) &&
         (lookahead == 0 || dpb.ProvideReferenceFrames(count, buffers, 1));
}

void CCENDROCommonController::TakeReferencePointers(const ReferencePointers& pointers,
                                                    wire::CENDRO_PICMGMT_PARAMS& picture) {
  picture.recon[0] = pointers.reconstruction.luma;
  picture.recon[1] = pointers.reconstruction.side;
  picture.recon[2] = pointers.reconstruction.chroma;
  picture.recon[3] = pointers.reconstruction.side_second_plane;
  for (unsigned list = 0; list < kReferenceLists; ++list) {
    wire::PicMgmtReferenceList& entries = picture.references[list];
    for (unsigned i = 0; i < kReferencesPerList; ++i) {
      const PicturePointers& p = pointers.references[list][i];
      entries.luma_msb[i] = p.luma;
      entries.luma_lsb[i] = p.side;
      entries.chroma_msb[i] = p.chroma;
      entries.chroma_lsb[i] = p.side_second_plane;
      entries.low_res_luma[i] = p.companion;
    }
  }
  picture.encoder_addr_dst_colo = pointers.colocated;
  picture.encoder_addr_src_colo = pointers.backward_colocated;
}

void CCENDROCommonController::program_async_gmv_params(const std::array<uint32_t, 4>& slot_words,
                                                       bool second_engine) {
  // List 1's words lie 4 bytes above list 0's, its second words 0x100 and 4 bytes above.
  constexpr uint32_t kSlotWordRegisters[] = {0x111000C, 0x117000C, 0x119000C,
                                             0x11E000C, 0x11E400C, 0x11E800C};
  constexpr uint32_t kSecondEngineSlotWord = 0x11F000C;
  constexpr uint32_t kMotionWords[2][2] = {{0x11903DC, 0x11E4118}, {0x11904DC, 0x11E411C}};
  constexpr uint32_t kSecondEngineMotionWord[2] = {0x11F4118, 0x11F411C};
  const hal::Window r = registers();
  for (uint32_t list = 0; list < kReferenceLists; ++list) {
    if ((slot_words[list] >> 31) == 0) continue;
    const _globalMotionDetector_t& motion = weights_.global_motion(list);
    const uint32_t coarse = 0xC0000000 + list +
                            ((static_cast<uint32_t>(motion.coarse_y) & 0xF) << 25) +
                            ((static_cast<uint32_t>(motion.coarse_x) & 0x1F) << 20);
    for (const uint32_t offset : kSlotWordRegisters) r.write32(offset + 4 * list, coarse);
    if (second_engine) r.write32(kSecondEngineSlotWord + 4 * list, coarse);
    const uint32_t fine = (static_cast<uint32_t>(motion.fine_x) & 0x1FF) +
                          ((static_cast<uint32_t>(motion.fine_y) & 0xFF) << 11);
    for (const uint32_t offset : kMotionWords[list]) r.write32(offset, fine);
    if (second_engine) r.write32(kSecondEngineMotionWord[list], fine);
  }
}

}  // namespace cendro
