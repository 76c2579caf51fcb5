// The stages of an H.264 frame: the public start and done operations, their handlers on the
// controller's task, the pipe start's per-frame decisions (picture buffer, QP, slices, reference
// check), the bookkeeping of restart rows, the transcode's slice table, and the notifications
// that end each stage.
#include <algorithm>
#include <cstring>
#include <utility>

#include "base/arithmetic.h"
#include "cendro2/avc/CAVCController.h"
#include "cendro2/avc/h264_slice_setup.h"
#include "cendro2/bitstream/h264_slice_header.h"
#include "cendro2/pipe/CCENDROPipeMcpuController.h"
#include "cendro2/wire/avc_registers.h"
#include "cendro2/wire/encoder_registers.h"
#include "vrn/core/CLogger.h"

namespace cendro {
namespace {

namespace avc = wire::avc;
using wire::CCENDROControllerAvcEncodeCmd;

constexpr uint32_t kBlockReset = wire::block_reset::kRegister;
constexpr uint32_t kResetLowRes = 1u << 3, kResetPipe = 1u << 4, kResetTranscoderA = 1u << 5,
                   kResetTranscoderB = 1u << 10;
constexpr uint32_t kIdleChannel = wire::dma_channel::kIdle;
constexpr uint32_t kEnableBoth = avc::unit_config::kModeEnableBoth;
constexpr uint32_t kTranscoderErrorBit = 1u << 24;
constexpr uint32_t kOutputAlignment = 64;
namespace low_res = wire::low_res_channels;
namespace pictures = wire::picture_channels;
namespace source_words = wire::source_channel;
constexpr uint32_t kLowResProgress = low_res::kResults + wire::dma_channel::kProgress;
namespace recon = wire::recon_channels;
namespace fetch = wire::fetch_units;
namespace motion_est = wire::motion_est;
constexpr uint32_t kPipeOutputProgress[2] = {recon::kLumaProgress, recon::kLumaProgress + 4};
constexpr uint32_t kMbFwDataWords = avc::kCavlcFwDataWords;
// Bytes in one macroblock's record, here and for the co-located data below.
constexpr uint32_t kMbFwRecord = 16;
constexpr uint32_t kColocatedRecord = 64;

// The bits are set and then cleared, and the block is held in reset between the two writes. The
// other bits of the register are left alone.
void Pulse(hal::Window registers, uint32_t offset, uint32_t bits) {
  registers.set32(offset, bits);
  registers.clear32(offset, bits);
}

}  // namespace

// Public operations.

// A stage's handler takes the blocks of the ENCODE and the context, which a posted start carries.

int CAVCController::StartLRME(sCmdInformation* job, int mode) {
  // The record is a local whose size goes with the post, but it holds pointers into the job's
  // command, so that command has to live until the handler has run.
  AvcStageRecord stage = StageRecordOf(*job);
  const int result = RunOrPost(kCmdLrmeStart, &stage, mode, sizeof stage);
  // ProcessLRMEStart answers 1 on both of its paths, so with a negative mode the callers get a
  // plain 0 instead.
  return mode < 0 ? 0 : result;
}

int CAVCController::StartPipe(sCmdInformation* job, int mode) {
  AvcStageRecord stage = StageRecordOf(*job);
  if (mode < 0) Print("=====start pipe=====\n");
  // A negative mode runs the handler at once and passes its answer on: 0 when the pipe was
  // started, 1 when there is nothing to wait for because the frame was refused.
  if (mode < 0) return ProcessPipeStart(&stage);
  return RunOrPost(kCmdPipeStart, &stage, mode, sizeof stage);
}

int CAVCController::StartTranscode(sCmdInformation* job, int mode) {
  AvcStageRecord stage = StageRecordOf(*job);
  if (mode < 0) Print("=====start transcode=====\n");
  // As for the pipe, 1 means that the transcoder was not started, here because the pipe start
  // refused the frame.
  if (mode < 0) return ProcessTranscodeStart(&stage);
  return RunOrPost(kCmdTranscodeStart, &stage, mode, sizeof stage);
}

int CAVCController::PipeDone(sCmdInformation*, int mode) {
  const int result = RunOrPost(kCmdPipeDone, nullptr, mode);
  return mode < 0 ? 0 : result;
}

int CAVCController::TranscodeDone(const sCCendroTranscodeDoneInternal* report, int mode) {
  CENDROControllerTranscodeDoneCmd command = CENDROControllerTranscodeDoneCmd::Of(*report);
  const int result = RunOrPost(kCmdTranscodeDone, &command, mode, sizeof command);
  return mode < 0 ? 0 : result;
}

// Resets.

int CAVCController::ProcessPipeReset() {
  // Brings the pipe's registers to a known idle state before a frame is set up. The first part
  // belongs to the pipe itself. The second belongs to the low-resolution search and is skipped
  // when that search is a stage of its own.
  const hal::Window r = registers();
  for (const uint32_t offset : {pictures::kSourceLuma + source_words::kLayout,
                                pictures::kSourceChroma + source_words::kLayout,
                                wire::lrme::kSource + source_words::kLayout})
    r.write32(offset, 0x400);
  Pulse(r, kBlockReset, kResetPipe);
  r.write32(pictures::kSourceChroma, 0);
  for (const uint32_t offset : {motion_est::kReferenceValues, motion_est::kReferenceValues + 4,
                                motion_est::kReferenceValues + motion_est::kListStride,
                                motion_est::kReferenceValues + motion_est::kListStride + 4,
                                motion_est::kListZeroCount, motion_est::kColocated})
    r.write32(offset, 0);
  // One word for each of the four slots or contexts of a unit. The second fetch unit has its own
  // set of the slot and motion words, which is cleared only when it is enabled.
  for (uint32_t i = 0; i < 4; ++i) {
    r.write32(motion_est::kReferenceConstants + 4 * i, 0);
    r.write32(motion_est::kReferenceConstants + motion_est::kListStride + 4 * i, 0);
    for (const uint32_t slot_words :
         {wire::pipe_geometry::kSelectors, motion_est::kSlotWords, fetch::kSlotWords})
      r.write32(slot_words + 4 * i, 0);
    r.write32(fetch::kMotionWords + 4 * i, 0);
    if (enc_.second_fetch_enable) {
      r.write32(fetch::SecondSet(fetch::kSlotWords) + 4 * i, 0);
      r.write32(fetch::SecondSet(fetch::kMotionWords) + 4 * i, 0);
    }
    for (const uint32_t unit : avc::unit_windows::kAll)
      r.write32(unit + avc::unit_windows::kContextWords + 4 * i, 0);
  }
  r.write32(wire::pipe_geometry::kRestartRow, 0);
  // The luma channels of the four reference slots, then their chroma channels.
  for (const uint32_t first : {pictures::kReferenceLuma, pictures::kReferenceChroma}) {
    for (uint32_t s = 0; s < low_res::kReferenceCount; ++s)
      r.write32(first + wire::dma_channel::kStride * s, kIdleChannel);
  }
  for (uint32_t offset = avc::unit_config::kModeDecisionModes;
       offset <= avc::unit_config::kModeDecisionModesLast; offset += 4)
    r.write32(offset, kEnableBoth);
  // With low_res_me_enable the low-resolution pass runs as a separate stage with its own start and
  // done, so a pipe reset must not touch its channels.
  if (enc_.low_res_me_enable) return 0;
  Pulse(r, kBlockReset, kResetLowRes);
  for (uint32_t s = 0; s < low_res::kReferenceCount; ++s)
    r.write32(low_res::Reference(s), kIdleChannel);
  for (uint32_t k = 0; k < low_res::kResultCount; ++k) {
    r.write32(low_res::ResultInput(k), 0);
    r.write32(low_res::Result(k), 0);
  }
  for (uint32_t offset = wire::lrme::kSelectors; offset < wire::lrme::kSelectors + 4 * 4;
       offset += 4)
    r.write32(offset, 0);
  if (enc_.large_picture_mode == 1) {
    if (enc_.ref_layout_option) {
      r.write32(recon::kLumaMode, 0x102 | static_cast<uint32_t>(recon_option_) << 9);
    } else {
      r.write32(recon::kLuma, 0);
    }
    if (enc_.chroma_format_idc != 0) r.write32(recon::kChroma, 0);
    r.write32(wire::lrme::kSource, kIdleChannel);
    r.write32(low_res::kScaledLuma, 0);
    r.clear32(wire::pipe_control::kOptionBits, 1u << 1);
    r.write32(avc::deblocking::kEnable, 0);
  }
  return 0;
}

// The byte counter goes back to 0 here, so ProcessTranscodeDone reads the size of one run. The
// total of a restarted frame is kept in accumulated_size_.
int CAVCController::ProcessTranscodeReset() {
  Pulse(registers(), kBlockReset, kResetTranscoderA);
  Pulse(registers(), kBlockReset, kResetTranscoderB);
  registers().write32(wire::avc_transcoder::kBytes, 0);
  return 0;
}

// The low-resolution pass.

AvcStageRecord CAVCController::StageRecordOf(const sCmdInformation& job) const {
  // Nothing is copied: the record points at the slice, picture and restart blocks in the command's
  // own memory. The modulo keeps the context inside the per-context arrays.
  auto* command = static_cast<CCENDROControllerAvcEncodeCmd*>(job.command);
  return {.slice = &command->slice,
          .picture = &command->picture,
          .restart = &command->restart,
          .context = job.context_id % kFrameContexts};
}

// Starts the low-resolution pass when it is a stage of its own. Otherwise it returns after the
// control word, and ProcessPipeStart takes over the context and the marker.
int CAVCController::ProcessLRMEStart(void* argument) {
  const AvcStageRecord stage = *static_cast<const AvcStageRecord*>(argument);
  if (enc_.large_picture_mode != 0 || enc_.low_res_me_enable)
    registers().write32(wire::pipe_control::kControl, (enc_.pipe_context_id & 1) * 6 | 8);
  if (!enc_.low_res_me_enable) return 1;
  if (low_res_marker_ == 0) low_res_marker_ = stage.picture->rc_update.low_res_marker;
  enc_.lrme_context_id = stage.context;
  // A non-zero restart row means that an earlier run of this frame stopped early. TakeFrameRecord
  // writes the flag again at the pipe start, from the pipe's own restart row.
  enc_.frames[stage.context].restarted = enc_.lrme_restart_row != 0;
  setLRME(&stage, *stage.picture, 1);
  return 1;
}

// Forgets where an unfinished frame stopped. With both rows at 0 the next starts are taken for new
// frames rather than for the rest of the old one.
void CAVCController::AbandonFrame() {
  enc_.encode_row_init = 0;
  enc_.lrme_restart_row = 0;
}

// Books one run of the low-resolution pass and either closes the frame or notes the row from which
// the next run goes on.
int CAVCController::ProcessLRMEDone() {
  const uint32_t row = wire::pipe_progress::kRow.in(registers().read32(wire::lrme::kProgress));
  // The pass covers rows in groups of four, so its last row lies at the height rounded up: 68 MB
  // rows end at row 67, and 45 rows end at row 47.
  const uint32_t last = ((enc_.pic_height_in_mbs + 3) & ~3u) - 1;
  const bool finished = row == last;
  if (enc_.low_res_me_enable) {
    CLogger::Log("frame done : %d, currMbRow:%d, pic_height_in_mbs:%d\n", finished, row,
                 enc_.pic_height_in_mbs);
    // The offsets are added up, because a frame may need several runs. lrme_frame_num moves on
    // only when the frame is finished, so the runs of one frame share one of the four entries.
    auto& offsets = lrme_offsets_[enc_.lrme_frame_num % 4];
    for (uint32_t k = 0; k < 8; ++k)
      offsets[k] += registers().read32(kLowResProgress + 0x40 * k + 4 * (enc_.lrme_context_id & 3));
    FrameRecord& frame = enc_.frames[enc_.lrme_context_id];
    if (!finished) {
      // The run's first row is recorded before the restart row is changed. A run that started at 0
      // and stopped at row 20 leaves first_row 0 and a restart row of 21.
      frame.first_row = enc_.lrme_restart_row;
      enc_.lrme_restart_row = row + 1;
    } else {
      ++enc_.lrme_frame_num;
      frame.first_row = enc_.lrme_restart_row;
      enc_.lrme_restart_row = 0;
    }
  }
  // A pass that stopped early is not done: the flow runs the frame's pass again from the row
  // after it.
  Notify(NOTIFICATION_GET_LRME_STATS_DONE, enc_.frames[enc_.lrme_context_id].frame_number,
         !enc_.low_res_me_enable || finished, wire::kDone, 0);
  return 1;
}

// The pipe.

void CAVCController::TakeFrameRecord(const AvcStageRecord& stage) {
  // Copies into the context's record what the later stages need of the ENCODE. restarted is fixed
  // here, because ProcessPipeDone changes encode_row_init before the transcode of the same run
  // asks for it.
  const wire::CENDRO_PICMGMT_PARAMS& picture = *stage.picture;
  FrameRecord& frame = enc_.frames[stage.context];
  frame.restarted = enc_.encode_row_init != 0;
  frame.frame_word = picture.coded_data_header;
  frame.coded_data_header = picture.coded_data_header;
  frame.frame_number = picture.frame.frame_number;
  frame.frame_type = static_cast<FrameType>(picture.frame.frame_type.get());
  frame.time_stamp = picture.frame.time_stamp;
  frame.time_scale = static_cast<uint32_t>(picture.frame.time_scale.get());
  frame.hierarchical_number = picture.frame.hierarchical_number;
  enc_.frame_info[stage.context] = {.frame_type = frame.frame_type,
                                    .poc = frame.frame_number,
                                    .temporal_id = 0,
                                    .hierarchical_poc = frame.hierarchical_number};
}

// Clears the per-frame sums. A restarted frame does not come through here, so its runs go on
// adding to the same statistics.
void CAVCController::BeginNewFrame(const AvcStageRecord& stage) {
  rc_stats_.bitsFromCAVLC = 0;
  rc_stats_.complexityIntra = 0;
  rc_stats_.complexityInter = 0;
  rc_stats_.statistic4 = 0;
  enc_.variance_sum[enc_.lookAheadPassRcIndex != 0] = 0;
  // The minimum starts at the largest value and the maximum at 0, so the first variance reported
  // can replace both.
  enc_.variance_minimum = UINT32_MAX;
  enc_.variance_maximum = 0;
  // A pointer into the ENCODE, not a copy. The pipe's done handler and the restarted runs read
  // through it, so the block has to stay in place until the frame is finished.
  slice_ = stage.slice;
  enc_.mbs_per_slice = slice_->mbs_per_slice;
  const uint32_t mbs = enc_.pic_width_in_mbs * enc_.pic_height_in_mbs;
  // Copied first, since SliceCount reads the controller's copy of the map.
  std::memcpy(enc_.slice_map.data(), slice_->slice_map, enc_.slice_map.size());
  enc_.num_slices = SliceCount(mbs, enc_.mbs_per_slice, enc_.pic_height_in_mbs, enc_.slice_map);
}

// Lets the picture buffer choose the references and the reconstruction target, then writes the
// choice into the ENCODE's parameters and into the context's reference list. It returns false
// before either is written when the buffer refuses the frame.
bool CAVCController::ManageDpb(const AvcStageRecord& stage, H264VideoEncoderDPB& dpb,
                               uint32_t timing_number) {
  wire::CENDRO_PICMGMT_PARAMS& picture = *stage.picture;
  const FrameRecord& frame = enc_.frames[stage.context];
  Print("ManageDPB\n");
  const _sCENDROFrameInfo dpb_frame =
      DpbFrameOf(picture, frame.frame_number, frame.frame_type,
                 picture.rc_update.pass_word == 1 ? 1u : 0u, timing_number);
  dpb.SelectPass(enc_.pass_two);
  ReferenceFrameInfoData result{};
  ReferencePointers pointers{};
  // Comes before ManageDPBBuffer changes the buffer, because a later check may still refuse the
  // frame and TakeBackFrame then has to undo this step.
  dpb.KeepContext();
  if (!dpb.ManageDPBBuffer(*rate_control_, dpb_frame, result, pointers)) return false;
  // The chosen buffers go into the frame's picture-management parameters.
  ContextReferences& references = enc_.references[stage.context];
  references.non_reference = result.IsThisFrameNonReference;
  // CheckReferences and setPipe get the same picture parameters afterwards, so the chosen
  // addresses must be in place by then.
  TakeReferencePointers(pointers, picture);
  for (unsigned list = 0; list < kReferenceLists; ++list) {
    for (unsigned i = 0; i < kReferencesPerList; ++i) {
      references.list[list][i] = pointers.references[list][i].luma;
      references.poc[list][i] = result.references[list][i].number;
    }
  }
  return true;
}

// Looks the frame's references up among the reconstruction pictures of the current pass and keeps
// the indices of three of them: the first entry of each list and the second entry of list 0.
bool CAVCController::CheckReferences(const AvcStageRecord& stage) {
  const wire::CENDRO_PICMGMT_PARAMS& picture = *stage.picture;
  const auto& recon = enc_.p_apsReconPictures[enc_.lookAheadPassRcIndex != 0];
  const uint32_t wanted[3] = {picture.references[0].luma_msb[0], picture.references[1].luma_msb[0],
                              picture.references[0].luma_msb[1]};
  // 15 stands for a reference that was not found. The loop tests for it as well, so the first
  // match wins when an address occurs twice.
  recon_index_ = {15, 15, 15};
  bool any = false;
  for (uint32_t i = 0; i < CENDROVIDEOENCODER_MaxDpbSize; ++i) {
    for (unsigned w = 0; w < 3; ++w) {
      if (wanted[w] != 0 && recon[i] == wanted[w] && recon_index_[w] == 15) recon_index_[w] = i;
    }
    for (unsigned list = 0; list < kReferenceLists; ++list) {
      // An address of 0 marks an unused entry and must not match, or two empty slots would pass
      // for a reference.
      for (unsigned j = 0; j < kReferencesPerList; ++j)
        any = any || (recon[i] != 0 && recon[i] == picture.references[list].luma_msb[j]);
    }
  }
  const FrameType type = enc_.frames[stage.context].frame_type;
  // Intra frames need no reference. For the other types one match in either list is enough.
  if (type == FrameType::kI || type == FrameType::kIdr || any) return true;
  CLogger::Log("Reference buffers are not in recon buffers!\n");
  return false;
}

void CAVCController::TakeFrameBuffers(const AvcStageRecord& stage) {
  const wire::CENDRO_PICMGMT_PARAMS& picture = *stage.picture;
  enc_.context_height_in_mb = stage.restart->context_height_in_mb;
  enc_.frames[stage.context].force_stop = stage.restart->force_context_stop != 0;
  // Host tables take effect when both this frame's flag and the session's setting allow them.
  // FillQpTables reads the result.
  enc_.host_qp_lut_this_frame = picture.rc_update.host_qp_tables != 0 && enc_.host_qp_lut;
  luma_variance_switches_ = {IsPerMbStatsLumaVarEnForCurFrame(enc_, false),
                             IsPerMbStatsLumaVarEnForCurFrame(enc_, enc_.mcpu_options[1] != 0)};
  colocated_destination_ = picture.encoder_addr_dst_colo;
  if (enc_.frames[stage.context].frame_type == FrameType::kB) {
    const bool spatial = slice_->direct_spatial_mv_pred_flag != 0;
    for (unsigned i = 0; i < 8; ++i) {
      // The eight values are two lists of four, so i = 5 is entry 1 of list 1. With spatial direct
      // prediction only index 4 is refreshed: the first entry of list 1, which H.264 uses as the
      // co-located picture.
      if (!spatial || i == 4) pipe_values_[i] = slice_->reference_values[i / 4][i % 4];
    }
  }
}

// Settles the frame QP and the slice's delta so that both describe the same value. It must run
// before GenerateSliceHeader, because slice_qp_delta is written into the header.
void CAVCController::DecideQp(const AvcStageRecord& stage) {
  const unsigned slot = enc_.lookAheadPassRcIndex != 0;
  if (enc_.rate_control_flag != CENDRO_RC_OFF) {
    const uint32_t qp =
        RateControlledQp(slot, slice_->slice_type, enc_.pipe_frame_num,
                         enc_.frames[stage.context].frame_number, slice_->nal_ref_idc);
    // H.264 codes the slice QP as 26 + pic_init_qp_minus26 + slice_qp_delta. A rate-controlled QP
    // of 30 with an init value of 2 therefore gives a delta of 2. The cap at 51 comes first, so
    // the delta matches the QP really used.
    enc_.qp[slot] = static_cast<uint8_t>(std::min(qp, 51u));
    slice_->slice_qp_delta = enc_.qp[slot] - pps_.pic_init_qp_minus26 - 26;
  } else {
    // Without rate control the same sum runs the other way: an init value of 2 and a delta of 5
    // give QP 33. The clamp bounds the stored QP and leaves the delta in the slice as it came.
    enc_.qp[slot] = static_cast<uint8_t>(
        std::clamp(pps_.pic_init_qp_minus26 + slice_->slice_qp_delta + 26, 0, 51));
  }
  Print("=========== Qp = %d, init qpm26 = %d, slice_qp_delta = %d, rc flag = %d \n", enc_.qp[slot],
        pps_.pic_init_qp_minus26, slice_->slice_qp_delta, enc_.rate_control_flag);
}

// Writes the header into cavlc_bits_ and stores its length in bits, or 0 when the writer fails. If
// no header was requested, header_len stays as the ENCODE set it.
void CAVCController::GenerateSliceHeader() {
  if (slice_->header_requested == 0) return;
  Slice writer(*slice_, cavlc_bits_);
  const HeaderResult bits = writer.generateSliceHeaderInKF(sps_, pps_);
  slice_->header_len = bits ? *bits : 0;
}

// Prepares and starts the pipe for a new frame or for the rest of an unfinished one. It returns 0
// once the pipe is set up. It returns 1 when the frame was refused, and no done signal will
// follow.
int CAVCController::ProcessPipeStart(void* argument) {
  const AvcStageRecord stage = *static_cast<const AvcStageRecord*>(argument);
  TakePass(*stage.picture);
  Print("laDebug: lookAheadPassRcIndex %d\n", enc_.lookAheadPassRcIndex);
  if (!enc_.low_res_me_enable) {
    enc_.lrme_context_id = stage.context;
    low_res_marker_ = stage.picture->rc_update.low_res_marker;
  }
  const bool drive_units = enc_.mcpu_enable && !enc_.mcpu_direct_start && mcpu_ != nullptr;
  ResetPipeHoldingUnits(true, drive_units);
  enc_.frame_drop = false;
  enc_.pipe_context_id = stage.context;
  // Cleared before the first check that can refuse the frame. Otherwise a refusal of an earlier
  // frame in this context would end the new one.
  refused_[stage.context] = 0;
  // Must come before the checks, since a refused frame is still reported under the frame number
  // stored here.
  TakeFrameRecord(stage);
  if (!ready_) {
    // Without a good INIT there is nothing to encode with.
    CLogger::Log("CAVCController: ENCODE without a good INIT\n");
    RefuseFrame(wire::kInvalidParameters);
    return 1;
  }
  // A non-zero row continues the same frame. Its references, QP and slices were decided in the
  // first run and stay valid, so only the slice header is written again.
  if (enc_.encode_row_init != 0) {
    CLogger::Log(
        "restart frame contextID %d encode_row_init %d force_context_stop %d "
        "context_height_in_mb %d picHeightInMb %d\n",
        stage.context, enc_.encode_row_init, stage.restart->force_context_stop,
        stage.restart->context_height_in_mb, enc_.pic_height_in_mbs);
    GenerateSliceHeader();
  } else {
    BeginNewFrame(stage);
    const bool own_references = enc_.rate_control_flag != CENDRO_RC_OFF;
    // Taken before ManageDpb and the slice preparation change these counters, so that
    // TakeBackFrame can restore them.
    const FrameNumbering numbering{enc_.last_idr_poc, enc_.frame_num_counter, enc_.last_frame_num,
                                   enc_.last_idr_pic_id, enc_.previous_non_reference};
    if (own_references) {
      slice_->frame_num = enc_.last_frame_num;
      slice_->idr_pic_id = enc_.last_idr_pic_id;
      if (!ManageDpb(stage, *dpb_pipe_, enc_.pipe_frame_num)) {
        RefuseFrame(wire::kFailed);
        return 1;
      }
      CENDRO_H264_PrepareSliceHeader(&enc_, &sps_, &pps_, slice_, stage.context, 0);
    }
    // Stands before TakeFrameBuffers and DecideQp, so a frame refused here leaves the QP and the
    // rate control's decision untouched. The buffer is rolled back only if it took the frame, that
    // is, with rate control on.
    if (!CheckReferences(stage)) {
      if (own_references) TakeBackFrame(numbering);
      RefuseFrame(wire::kFailed);
      return 1;
    }
    TakeFrameBuffers(stage);
    DecideQp(stage);
    GenerateSliceHeader();
    // header_len counts bits, so the 64 bytes of the block's header field give a limit of 512. A
    // header of exactly 512 bits passes.
    if (slice_->header_len > 8 * sizeof(wire::avc::CavlcBlock::header)) {
      // The encoder CPUs take at most 64 bytes of slice header.
      CLogger::Log("CENDRO ERROR: slice header of %d bits\n", slice_->header_len);
      if (own_references) TakeBackFrame(numbering);
      RefuseFrame(wire::kInvalidParameters);
      return 1;
    }
  }
  const SliceType type = slice_->slice_type;
  // Intra slices are class 0, B slices class 2 and all others class 1. Both members are set before
  // setPipe, which configures the units for the frame.
  mode_class_ = type == SliceType::kI ? 0 : type == SliceType::kB ? 2 : 1;
  inter_flag_ = type == SliceType::kI ? 0 : 1;
  setPipe(*stage.picture);
  // Comes last: the units may start reading as soon as they run, so setPipe must have finished its
  // writes.
  if (drive_units) mcpu_->Start(true, 0, mcpu_start_option_);
  return 0;
}

// Undoes what an own reference decision changed in this start. It suits a frame that ManageDpb
// accepted and a later check refused, before the pipe was set up.
void CAVCController::TakeBackFrame(const FrameNumbering& before) {
  // The frame never reaches the stream: the next one takes its place in the buffer and its
  // frame_num, so that it refers to the last picture that was coded.
  dpb_pipe_->TakeBackFrame();
  enc_.last_idr_poc = before.last_idr_poc;
  enc_.frame_num_counter = before.frame_num_counter;
  enc_.last_frame_num = before.last_frame_num;
  enc_.last_idr_pic_id = before.last_idr_pic_id;
  enc_.previous_non_reference = before.previous_non_reference;
}

void CAVCController::RefuseFrame(uint32_t status) {
  // The frame is not coded. Its start answers 1, so the flow ends its stages without the block,
  // and their reports carry the refusal to the ENCODE's completion.
  refused_[enc_.pipe_context_id] = status;
  // Counts as done so that the flow does not treat the frame as one that stopped early and run it
  // again.
  enc_.frames[enc_.pipe_context_id].done = true;
}

// Ends one run of the pipe: it reads the progress, collects the units' reports, and either closes
// the frame or notes the row for the next run. A refused frame is only reported, as no registers
// were filled for it.
int CAVCController::ProcessPipeDone() {
  FrameRecord& frame = enc_.frames[enc_.pipe_context_id];
  if (refused_[enc_.pipe_context_id] != 0) {
    // The low-resolution pass that would have run inside the pipe ends with it.
    const bool lrme_inside = !enc_.low_res_me_enable && enc_.large_picture_mode == 0;
    Notify(NOTIFICATION_GET_PIPE_STATS_DONE, frame.frame_number, true,
           refused_[enc_.pipe_context_id],
           lrme_inside ? sCCendroGetStatsDoneInternal::kLrmeInPipe : 0);
    return 0;
  }
  const uint32_t row =
      wire::pipe_progress::kRow.in(registers().read32(wire::pipe_progress::kProgress));
  // The unit reports the index of the last row, so 68 MB rows are finished at row 67. The
  // transcoder reports a number of rows instead and is compared without the addition.
  frame.done = row + 1 == enc_.pic_height_in_mbs;
  output_progress_ = {registers().read32(kPipeOutputProgress[0]),
                      registers().read32(kPipeOutputProgress[1])};
  Print("ProcessAvcPipeDone currMbRow %d pic_height_in_mbs %d frame_enc_state.frame_done %d\n", row,
        enc_.pic_height_in_mbs, frame.done);
  CollectDataFromCpus(frame.done);
  const uint32_t mbs = enc_.pic_width_in_mbs * enc_.pic_height_in_mbs;
  if (enc_.mb_fw_data_enable) {
    // The two buffers alternate with the parity of pipe_frame_num, so this must happen before the
    // number is raised below. Odd numbers use entry 0 and even numbers entry 1.
    const uint32_t buffer = enc_.mb_fw_data[(enc_.pipe_frame_num & 1) != 0 ? 0 : 1];
    // Maps just the last macroblock's record: with 8160 MBs it starts at byte 8160 * 16 - 16 =
    // 130544. Its four words are taken from the unit's registers.
    MappedMemory last(buffer + mbs * kMbFwRecord - kMbFwRecord, kMbFwRecord);
    if (last.mapped()) {
      for (uint32_t i = 0; i < 4; ++i) {
        const uint32_t word = registers().read32(kMbFwDataWords + 4 * i);
        std::memcpy(last.bytes().data() + 4 * i, &word, sizeof word);
      }
    }
  }
  // Joins the co-located data of a frame coded in several runs. The offset is where this run
  // began: 120 MBs a row and a start at row 34 give 120 * 34 * 64 = 261120 bytes. It needs
  // encode_row_init before the code below changes it.
  if (enc_.wide_picture && frame.restarted) {
    MappedMemory colocated(colocated_destination_, mbs * kColocatedRecord);
    if (colocated.mapped()) {
      CLogger::Log("stitch colo data encode_row_init %d\n", enc_.encode_row_init);
      stitchColoData(colocated.bytes(),
                     size_t{enc_.pic_width_in_mbs} * enc_.encode_row_init * kColocatedRecord);
    }
  }
  if (frame.done) {
    Print("frame done!\n");
    // Raised once per finished frame, so all runs of a frame share one number.
    // ProcessRateControlAccumulateBits runs after this and takes off one to get back to the frame
    // just coded.
    ++enc_.pipe_frame_num;
    frame.first_row = enc_.encode_row_init;
    enc_.encode_row_init = 0;
    const unsigned slot = enc_.lookAheadPassRcIndex != 0;
    // Kept for the next frame, because BeginNewFrame clears the current sums before anything of
    // that frame is measured. The sum has a slot per pass, while the extremes are shared.
    enc_.prev_frame_sum_of_variance[slot] = enc_.variance_sum[slot];
    enc_.previous_variance_minimum = enc_.variance_minimum;
    enc_.previous_variance_maximum = enc_.variance_maximum;
  } else {
    Print("frame not done!\n");
    frame.first_row = enc_.encode_row_init;
    // After a stop at row 33 the next run starts at row 34. The non-zero value is also what makes
    // ProcessPipeStart treat that run as a restart.
    enc_.encode_row_init = row + 1;
  }
  if (enc_.rate_control_flag != CENDRO_RC_OFF && enc_.cavlc_in_pipe)
    ProcessRateControlAccumulateBits();
  const uint32_t lrme_mode = enc_.mcpu_direct_start ? 3 : enc_.large_picture_mode == 1 ? 1 : 0;
  Notify(NOTIFICATION_GET_PIPE_STATS_DONE, frame.frame_number, frame.done, wire::kDone, lrme_mode);
  return 0;
}

// The transcode.

int CAVCController::ProcessTranscodeStart(void* argument) {
  // Sets up the output position for one transcoder run. A new frame starts at the address in the
  // ENCODE, while a restarted one goes on behind the bytes already written.
  const AvcStageRecord stage = *static_cast<const AvcStageRecord*>(argument);
  ProcessTranscodeReset();
  enc_.transcode_context_id = stage.context;
  const uint32_t pass = stage.picture->rc_update.pass_word;
  enc_.pass_two = pass == 2;
  enc_.pass_one = pass == 1;
  // Leaves before the output state is touched. ProcessTranscodeDone sees the same mark and reports
  // the refusal without reading the transcoder.
  if (refused_[stage.context] != 0) return 1;
  transcode_status_ = wire::kDone;
  transcode_error_ = false;
  const wire::CENDRO_PICMGMT_PARAMS& picture = *stage.picture;
  if (enc_.frames[stage.context].restarted) {
    // A run has to start at a multiple of 64 bytes. If the last one ended at 0x1005, the next
    // starts at 0x1040, and the 59 bytes between are noted so that the slice table can account for
    // them.
    const uint32_t aligned = base::AlignUp(output_address_, kOutputAlignment);
    bytes_to_remove_ = aligned - output_address_;
    output_address_ = aligned;
    CLogger::Log("restart transcode contextID %d bitstreamAddr 0x%08x, bytes_to_be_removed: %d\n",
                 stage.context, output_address_, bytes_to_remove_);
  } else {
    // Sizes, slices and bins add up over the runs of a frame, so they are cleared only for a new
    // one.
    slice_counter_ = 0;
    last_slice_offset_ = 0;
    previous_size_ = 0;
    accumulated_size_ = 0;
    current_size_ = 0;
    bytes_to_remove_ = 0;
    bin_count_ = 0;
    rc_stats_.bitsFromTranscode = 0;
    // output_start_ stays fixed while output_address_ moves on with each slice. Their difference
    // is the room used so far, padding included.
    output_address_ = output_start_ = picture.output_address;
    // An index outside the table falls back to entry 0 so that the lookups stay in range. The size
    // is then forced to 0 unless the ENCODE gave one, and any output ends as kOutputTooSmall
    // instead of being measured against another buffer.
    const uint32_t index = picture.coded_buffer < wire::kCodedBuffers ? picture.coded_buffer : 0;
    CLogger::Log(
        "set buffers contextID %d index %d pPicParams->sOutput.Coded 0x%08x "
        "EncCommParams.bitstream_addr_dst[index] 0x%08x\n",
        stage.context, index, picture.output_address, enc_.p_apsCoded[index]);
    output_size_ = picture.explicit_size != 0 ? picture.output_size : enc_.p_apsCodedSize[index];
    if (picture.explicit_size == 0 && picture.coded_buffer >= wire::kCodedBuffers) output_size_ = 0;
    enc_.p_apsSrcNbrData[0] = enc_.p_apsSrcNbrData[1] = picture.nbr_data;
  }
  SetTranscode();
  return 0;
}

// Ends one transcoder run: status, sizes, completion, the slice table and the overflow check, in
// an order where several steps depend on values that a later step changes.
int CAVCController::ProcessTranscodeDone(void* argument) {
  const auto& report = *static_cast<const CENDROControllerTranscodeDoneCmd*>(argument);
  const uint32_t context = enc_.transcode_context_id;
  FrameRecord& frame = enc_.frames[context];
  if (refused_[context] != 0) {
    Notify(NOTIFICATION_GET_TRANSCODE_STATS_DONE, frame.frame_number, true, refused_[context], 0);
    return 0;
  }
  const uint32_t status = registers().read32(wire::avc_transcoder::kStatus);
  // The interrupt manager may have acknowledged the error bit already; its report is latched.
  if ((status & kTranscoderErrorBit) != 0 || std::exchange(transcode_error_, false)) {
    CLogger::Log(
        "CAVCController::ProcessAvcTranscodeDone: Transcode Error! code 0x%08x value 0x%08x\n",
        registers().read32(avc::transcoder::kErrorCode),
        registers().read32(avc::transcoder::kErrorValue));
    transcode_status_ = wire::kTranscoderError;
  }
  // The size of the last run joins the total only now, so the total covers the earlier runs and
  // current_size_ this one. After runs of 1000 and 400 bytes they hold 1000 and 400.
  accumulated_size_ += previous_size_;
  current_size_ = registers().read32(wire::avc_transcoder::kBytes);
  previous_size_ = current_size_;
  Print("CAVCController::ProcessAvcTranscodeDone:: Encoder %d frame_num %d size %d\n",
        enc_.encoder_id, frame.frame_number, current_size_);
  // With CABAC the transcoder's row count decides whether the frame is done. With CAVLC the value
  // set by the pipe stays.
  if (pps_.entropy_coding_mode_flag == 1) {
    const uint32_t row = registers().read32(wire::avc_transcoder::kRows) & 0xFFFF;
    frame.done = row == enc_.pic_height_in_mbs;
    Print("ProcessAvcTranscodeDone currMbRow %d pic_height_in_mbs %d frame_done %d\n", row,
          enc_.pic_height_in_mbs, frame.done);
  }
  if (pps_.entropy_coding_mode_flag == 1) CheckBinCount(frame);
  // This run wrote behind the earlier runs and every padding before it: the coder had only the
  // rest of the buffer, and a run cut short there overflowed even when the sizes alone fit.
  const uint64_t used = uint64_t{output_address_ - output_start_} + current_size_;
  CollectDataFromTranscode(report);
  // The first test covers the coded bytes with padding not yet booked, the second the distance
  // from the start of the buffer. Either one replaces an earlier transcoder error in the status.
  if (static_cast<uint64_t>(accumulated_size_) + current_size_ + bytes_to_remove_ > output_size_ ||
      used > output_size_) {
    CLogger::Log("bitstream size overflow, buffer size: %d, bitstream size: %d\n", output_size_,
                 accumulated_size_ + current_size_);
    transcode_status_ = wire::kOutputTooSmall;
  }
  if (enc_.cavlc_in_pipe) {
    // With option_bytes_[2] or a forced stop a frame may take several runs and is counted at the
    // last one. In other cases each run counts as a frame.
    const bool counted = option_bytes_[2] != 0 || frame.force_stop ? frame.done : true;
    if (counted) ++enc_.transcode_frame_num;
  }
  Notify(NOTIFICATION_GET_TRANSCODE_STATS_DONE, frame.frame_number, frame.done, transcode_status_,
         0);
  return 0;
}

// Keeps the CABAC bin limit by asking for cabac_zero_words. It runs before
// CollectDataFromTranscode, which adds their bytes to the rate control's bits.
void CAVCController::CheckBinCount(const FrameRecord& frame) {
  // ITU-T H.264 7.4.2.10: the bins of a picture are bounded by its bytes and its macroblocks.
  if (option_bytes_[3] == 0) bin_count_ += registers().read32(avc::transcoder::kBinCount);
  // Until the last run the bins are only added up, as the limit applies to the whole picture.
  if (!frame.done) return;
  const uint32_t mbs = enc_.pic_width_in_mbs * enc_.pic_height_in_mbs;
  // Bits of an uncoded macroblock: 2048 for 256 luma samples of 8 bits, plus the chroma part for
  // the format.
  const uint32_t raw_mb_bits =
      MBChromaStride(enc_.chroma_format_idc, enc_.separate_colour_plane_flag) * 16 + 2048;
  const uint64_t bytes = uint64_t{accumulated_size_} + current_size_;
  // With 30000 bytes, 8160 MBs and 3072 raw bits the limit is 320000 + 783360 = 1103360 bins.
  const uint64_t limit = bytes * 32 / 3 + ((uint64_t{mbs} * raw_mb_bits) >> 5);
  if (bin_count_ <= limit) return;
  // One word takes three bytes in the stream and so permits 32 more bins. An excess of 100 gives
  // 300 / 96 + 1 = 4 words, which allow 128. The added one covers the remainder of the division.
  const auto words = static_cast<uint32_t>((bin_count_ - limit) * 3 / 96 + 1);
  CLogger::Log(
      "*** frame %d bin count violation %d max %d rawMbBits %d picSizeInMbs %d numBytes %d ***",
      frame.frame_number, bin_count_, static_cast<uint32_t>(limit), raw_mb_bits, mbs,
      static_cast<uint32_t>(bytes));
  CLogger::Log("*** bin count violation insert %d CABAZ zero words\n", words);
  MappedMemory mapped(frame.coded_data_header, sizeof(wire::CODED_DATA_HDR));
  if (mapped.mapped())
    reinterpret_cast<wire::CODED_DATA_HDR*>(mapped.bytes().data())->cabac_zero_words = words;
}

// Turns the slice start positions of one run into slice sizes in the coded data header, moves the
// output address on, and passes the bits to the rate control.
void CAVCController::CollectDataFromTranscode(const CENDROControllerTranscodeDoneCmd& report) {
  const FrameRecord& frame = enc_.frames[enc_.transcode_context_id];
  MappedMemory mapped(frame.coded_data_header, sizeof(wire::CODED_DATA_HDR));
  if (!mapped.mapped()) return;
  auto* header = reinterpret_cast<wire::CODED_DATA_HDR*>(mapped.bytes().data());
  auto& slices = header->slices;
  // The padding in front of a restarted run lies behind the last slice of the run before, so it is
  // added to that entry before new ones are opened. It is below 64 and fits the byte-sized field.
  // Clearing it keeps it from being booked twice.
  if (bytes_to_remove_ != 0 && slice_counter_ > 0) {
    slices[slice_counter_ - 1].size += bytes_to_remove_;
    slices[slice_counter_ - 1].bytes_removed = static_cast<uint8_t>(bytes_to_remove_);
    bytes_to_remove_ = 0;
  }
  uint32_t count = report.position_count;
  const uint32_t* positions = report.positions;
  if (enc_.mcpu_direct_start) count = registers().read32(wire::avc_transcoder::kSliceCount);
  count = std::min(count, wire::kMaxSlicePositions);
  // A slice's size is known when the next one begins. Positions 0, 500 and 900 in a run of 1300
  // bytes give slices of 500, 400 and, after the loop, 400 bytes, and output_address_ advances by
  // 1300 in all. Position 0 of the list closes nothing, since the slice before it belongs to an
  // earlier run.
  for (uint32_t i = 0; i < count && positions != nullptr; ++i) {
    const uint32_t offset = enc_.mcpu_direct_start
                                ? registers().read32(wire::avc_transcoder::kSlicePositions + 4 * i)
                                : positions[i];
    if (i > 0 && slice_counter_ > 0 && slice_counter_ <= wire::kSliceEntries) {
      const uint32_t size = offset - last_slice_offset_;
      slices[slice_counter_ - 1].size = size;
      slices[slice_counter_ - 1].bytes_removed = 0;
      output_address_ += size;
    }
    last_slice_offset_ = offset;
    // Stops at the size of the table, so the index slice_counter_ - 1 stays inside it.
    if (slice_counter_ < wire::kSliceEntries) ++slice_counter_;
  }
  if (slice_counter_ > 0) {
    // The last slice reaches to the end of the run, so its size comes from the byte count instead
    // of a next position.
    slices[slice_counter_ - 1].size = current_size_ - last_slice_offset_;
    slices[slice_counter_ - 1].bytes_removed = 0;
    output_address_ += current_size_ - last_slice_offset_;
  }
  Print("slice count is:%d\n", slice_counter_);
  for (uint32_t i = 0; i < slice_counter_; ++i) Print("slice %d offset %d\n", i, slices[i].size);
  if (enc_.rate_control_flag == CENDRO_RC_ON) {
    // Each zero word counts as three bytes. The sum is kept over the runs of a frame and cleared
    // by ProcessTranscodeStart for a new one.
    rc_stats_.bitsFromTranscode += (header->cabac_zero_words * 3 + current_size_) * 8;
    // The parameter sets' bits are charged once, to the IDR frame that carries them. The flag is
    // dropped so that a further run does not add them again.
    if (frame.frame_type == FrameType::kIdr && enc_.sps_pps_in_stream) {
      rc_stats_.bitsFromTranscode += enc_.header_bits;
      enc_.sps_pps_in_stream = false;
    }
    rc_stats_.passIndicator = enc_.pass_one;
    rate_control_->UpdateBits(enc_.transcode_frame_num, rc_stats_, Engine::kTranscoder,
                              enc_.pass_one);
    Print("frame %d bitsFromTranscode %d\n", frame.frame_number, rc_stats_.bitsFromTranscode);
  }
  if ((enc_.verbose & CENDRO_VERBOSE_CODED_DATA_HEADER) != 0) DebugStats(*header);
}

// Passes a coded frame's statistics to the rate control, from the pipe when CAVLC runs there and
// otherwise from the transcode. Without a rate control object it does nothing.
int CAVCController::ProcessRateControlAccumulateBits() {
  if (rate_control_ == nullptr) return 0;
  const bool in_pipe = enc_.cavlc_in_pipe;
  const uint32_t mode = pps_.entropy_coding_mode_flag;
  if (mode > 1) CLogger::Log("wrong entropy_coding_mode_flag\n");
  uint32_t index;
  FrameType type;
  if (in_pipe) {
    type = enc_.frames[enc_.pipe_context_id].frame_type;
    // ProcessPipeDone has already counted the finished frame, so one is taken off. In the other
    // branch the count is raised here, which is why ProcessTranscodeDone raises it only with
    // cavlc_in_pipe.
    index = enc_.pipe_frame_num - 1;
  } else {
    type = enc_.frames[enc_.transcode_context_id].frame_type;
    ++enc_.transcode_frame_num;
    index = enc_.transcode_frame_num - 1;
  }
  // Tells the source of the bits and the entropy coder apart: 0 and 2 are the pipe with CAVLC and
  // CABAC, 1 and 3 the transcoder with CAVLC and CABAC.
  rc_stats_.statistic7 = in_pipe ? (mode == 1 ? 2 : 0) : (mode == 1 ? 3 : 1);
  // Before a first frame has set slice_, the type falls back to P rather than reading through a
  // null pointer.
  const FrameResult result{
      .slice_type = slice_ != nullptr ? slice_->slice_type : SliceType::kP,
      .encode_order = index,
      .display_order =
          enc_.frames[in_pipe ? enc_.pipe_context_id : enc_.transcode_context_id].frame_number,
      .statistics = rc_stats_,
      .static_area = false};
  (void)type;
  rate_control_->Accumulate(result);
  return 0;
}

}  // namespace cendro
