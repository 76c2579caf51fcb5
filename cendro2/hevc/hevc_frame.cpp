// The stages of an HEVC picture: the picture order count and the reference set at the start of
// the pipe, the DMA channels' base alignment, the pipe and transcode resets, and the reports that
// end each stage.
#include <algorithm>

#include "base/arithmetic.h"
#include "cendro2/hevc/CHEVCController.h"
#include "cendro2/hevc/hevc_geometry.h"
#include "cendro2/pipe/CCENDROPipeMcpuController.h"
#include "cendro2/wire/encoder_registers.h"
#include "vrn/core/CLogger.h"

namespace cendro {
namespace {
namespace pictures = wire::picture_channels;
namespace source_words = wire::source_channel;
namespace fetch = wire::fetch_units;
namespace slot_words = wire::hevc_slot_words;
namespace motion_est = wire::motion_est;
namespace recon = wire::recon_channels;

constexpr size_t kDmaBasesInPicture = 0x8A0;
/// The bytes of the slice record that an ENCODE's copy holds: all but the header and entry points.
constexpr size_t kSliceRecordCopied = offsetof(HEVC_SLICE_HEADER_PARAMS, header);
/// Bytes 980 to 1055 of the slice record: two words, 32 values and a word for the pipe.
constexpr size_t kImageTables = 980;
constexpr uint32_t kRcrPolls = 100'000;
constexpr uint32_t kEncoderControl = wire::block_reset::kRegister;
constexpr uint32_t kIdleChannel = 0x80000000;
constexpr uint32_t kChannelAlignment = 64;

void Pulse(hal::Window r, uint32_t offset, unsigned bit) {
  const uint32_t value = r.read32(offset);
  r.write32(offset, value | 1u << bit);
  r.write32(offset, value & ~(1u << bit));
}

}  // namespace

int CHEVCController::ProcessPipeStart(void* argument) {
  const auto& job = *static_cast<sCmdInformation*>(argument);
  wire::CCENDROControllerHevcEncodeCmd& command = CommandOf(job);
  wire::CENDRO_PICMGMT_PARAMS& picture = command.picture;
  enc_.pipe_context_id = job.pipe_context_id & 1;
  CLogger::Print(" + CHEVCController::ProcessPipeStart thread :%ld pipe_context_id %d\n", 0L,
                 enc_.pipe_context_id);
  const bool units_used = enc_.mcpu_enable;
  if (units_used && (picture.frame.frame_number == 0 || picture.rc_update.reset_request != 0))
    RcrFifoPush();
  if (enc_.verbose != 0) DebugEncode(command.slice);
  if (!lrme_enabled_) {
    enc_.lrme_context_id = enc_.pipe_context_id;
    global_motion_ = global_motion_ || picture.rc_update.low_res_marker != 0;
  }
  TakePass(picture);
  CLogger::Print("laDebug: ProcessPipeStart EncCommParams.lookAheadPassRcIndex %d\n",
                 enc_.lookAheadPassRcIndex);
  HevcPipeContext& current = context(enc_.pipe_context_id);
  current.restarted = enc_.encode_row_init != 0;
  current.reset_request = picture.rc_update.reset_request != 0;
  current.mid_frame_switch = command.context.force_context_stop != 0;
  if (!current.restarted) {
    rc_stats_.bitsFromCAVLC = rc_stats_.complexityIntra = rc_stats_.complexityInter = 0;
  }
  frame_numbers_[kPipe] = picture.frame.frame_number;
  current.frame_number = picture.frame.frame_number;
  current.frame_type = static_cast<FrameType>(picture.frame.frame_type.get());
  current.coded_data_header = picture.coded_data_header;
  TakeRegions(picture);
  CLogger::Print("pPicParams->sFrameInfo.PicOrderCntVal %d\n",
                 picture.frame.hierarchical_number.get());
  DecidePassKind(job, current);
  const bool drive_units = mcpu_ != nullptr;
  ResetPipeHoldingUnits(false, drive_units);
  if (!ready_) {
    // Without a good INIT nothing is programmed: the stage ends at once with a refusal.
    CLogger::Log("CHEVCController: ENCODE without a good INIT\n");
    refused_[enc_.pipe_context_id] = wire::kInvalidParameters;
    current.frame_done = true;
    return 1;
  }
  refused_[enc_.pipe_context_id] = 0;
  // Refused before the picture enters the buffers, so that no later picture refers to it. The
  // slice headers check the segments again for the rows each run codes.
  if (!SlicesOfWholeRows(command.slice) || !SegmentsBeginSlices(command.slice)) {
    // The entry points of a slice are whole rows: one that ends inside a row has none that fits.
    refused_[enc_.pipe_context_id] = wire::kInvalidParameters;
    follows_refusal_ = true;
    current.frame_done = true;
    return 1;
  }
  if (current.restarted) {
    CLogger::Print(
        "restart frame contextID %d encode_row_init %d force_context_stop %d "
        "context_height_in_mb %d picHeightInMb %d\n",
        enc_.pipe_context_id, enc_.encode_row_init, command.context.force_context_stop,
        enc_.context_height_in_mb, enc_.pic_height_in_mbs);
    ResumePicture(command, current);
  } else {
    if (!BeginPicture(job, current)) {
      // References that the buffer does not hold would encode from stale pointers.
      refused_[enc_.pipe_context_id] = wire::kInvalidParameters;
      follows_refusal_ = true;
      current.frame_done = true;
      return 1;
    }
    TakePictureBuffers(picture);
    ProgramDmaChannels(reinterpret_cast<const std::byte*>(&picture));
    DecideQp(job, current);
  }
  PrepareImageWords(current);
  if (bFastPFrame_) {
    setPipe4PFrame(picture);
  } else {
    setPipe(picture);
  }
  if (drive_units) mcpu_->Start(false, alternate_mode_, bForceMcpuReload_);
  CLogger::Print(" - CHEVCController::ProcessPipeStart\n");
  return 0;
}

bool CHEVCController::SlicesOfWholeRows(const HEVC_SLICE_HEADER_PARAMS& slice) const {
  const uint32_t row_ctbs = enc_.pic_width_in_mbs / 2;
  // A slice that holds the whole picture, a part row of blocks included, has no bound inside it.
  const uint32_t ctbs = (enc_.pic_width_in_mbs + 1) / 2 * ((enc_.pic_height_in_mbs + 1) / 2);
  if (slice.slice_ctbs == 0 || slice.slice_ctbs >= ctbs ||
      base::Remainder(slice.slice_ctbs, row_ctbs) == 0)
    return true;
  CLogger::Log("CHEVCController: %d blocks a slice are not whole rows of %d\n", slice.slice_ctbs,
               row_ctbs);
  return false;
}

void CHEVCController::RcrFifoPush() {
  CLogger::Print("+ CHEVCController::RcrFifoPush\n");
  const hal::Window r = registers();
  for (const wire::rcr_fifo::SetUpWord& word : wire::rcr_fifo::kPushSetUp)
    r.write32(word.offset, word.value);
  r.write32(wire::rcr_fifo::kPush, wire::rcr_fifo::kPushGo);
  // Bounded: a unit that never answers must not hold the flow controller's task for good.
  uint32_t polls = 0;
  while (!wire::rcr_fifo::kPushed.in(r.read32(wire::rcr_fifo::kStatus)) && ++polls < kRcrPolls)
    hal::relax();
  if (polls == kRcrPolls) CLogger::Log("CHEVCController: RCR FIFO push not answered\n");
  r.write32(wire::rcr_fifo::kStatus, 0xFFFFFFFF);
  CLogger::Print("- CHEVCController::RcrFifoPush\n");
}

bool CHEVCController::BeginPicture(const sCmdInformation& job, HevcPipeContext& current) {
  wire::CCENDROControllerHevcEncodeCmd& command = CommandOf(job);
  if (!lrme_enabled_) {
    std::memcpy(&current.slice, &command.slice, kSliceRecordCopied);
    if (default_slice_map_)
      std::memcpy(current.slice.slice_map, slice_map_.data(), sizeof current.slice.slice_map);
  }
  current.slice.multi_slice = 0;
  for (const uint8_t entry : current.slice.slice_map)
    current.slice.multi_slice |= entry != 0 ? 1u : 0u;
  current.rps = command.rps;
  RestartHints();
  enc_.context_height_in_mb =
      default_slice_map_ ? enc_.context_height_in_mb : command.context.context_height_in_mb;
  current.row_limit = 0;
  const uint32_t ctb_rows = enc_.pic_height_in_mbs / 2;
  const uint32_t ctbs = ctb_rows * (enc_.pic_width_in_mbs / 2);
  enc_.num_slices = SliceCount(ctbs, current.slice.slice_ctbs, ctb_rows, current.slice.slice_map);
  HEVC_SLICE_HEADER_PARAMS& slice = current.slice;
  if (enc_.rate_control_flag != CENDRO_RC_OFF && !ChooseReferences(job, current)) return false;
  // The active counts never exceed the pictures that the reference set offers.
  const uint32_t total = reference_sets_.lists().num_pic_total_curr;
  for (int32_t& count : slice.num_ref_idx_active_minus1) {
    if (enc_.rate_control_flag != CENDRO_RC_OFF && total != 0)
      count = std::min<int32_t>(count, static_cast<int32_t>(total) - 1);
  }
  if (enc_.rate_control_flag != CENDRO_RC_OFF) {
    MarkLongTermReference(slice);
    ScheduleCbp0Samples();
  }
  SettleHints(slice);
  l0_count_ = slice.slice_type == SliceType::kI ? 0 : slice.num_ref_idx_active_minus1[0] + 1;
  l1_count_ = slice.slice_type == SliceType::kB ? slice.num_ref_idx_active_minus1[1] + 1 : 0;
  return true;
}

void CHEVCController::TakePictureBuffers(const wire::CENDRO_PICMGMT_PARAMS& picture) {
  HevcPipeContext& current = context(enc_.pipe_context_id);
  current.output_address = picture.output_address;
  current.output_size = picture.explicit_size != 0
                            ? picture.output_size
                            : enc_.p_apsCodedSize[picture.coded_buffer % wire::kCodedBuffers];
  current.row_buffer = picture.nbr_data;
  // The per-block luma-variance statistics of the frame: by the context's variance mode under
  // either switch, and the second also whenever the client asks for statistics switch 1.
  luma_variance_switches_ = {IsPerMbStatsLumaVarEnForCurFrame(enc_, false),
                             IsPerMbStatsLumaVarEnForCurFrame(enc_, statistics_switches_[1])};
}

void CHEVCController::DecideQp(const sCmdInformation& job, HevcPipeContext& current) {
  if (enc_.rate_control_flag != CENDRO_RC_OFF) {
    DecideRateControlledQp(current);
    return;
  }
  HEVC_SLICE_HEADER_PARAMS& slice = current.slice;
  const int32_t init = records_->pps.init_qp_minus26;
  const unsigned slot = enc_.lookAheadPassRcIndex != 0;
  const int32_t delta =
      hierarchyVariant_ ? static_cast<int32_t>(job.ordering_a) : slice.slice_qp_delta;
  const int32_t qp = delta + init + static_cast<int32_t>(qp_bit_depth_offset_) + 26;
  enc_.qp[slot] = static_cast<uint8_t>(std::clamp(qp, 0, 51));
}

void CHEVCController::PrepareImageWords(HevcPipeContext& current) {
  // Words 19 to 53 of the register image: the pipe tables of the slice record.
  const std::byte* tables = reinterpret_cast<const std::byte*>(&current.slice);
  uint32_t word;
  std::memcpy(&word, tables + kImageTables, 4);
  current.image[wire::hevc_parameters::kFirstFrameWord] = word;
  std::memcpy(&word, tables + kImageTables + 4, 4);
  current.image[20] = word;
  for (uint32_t i = 0; i < 32; ++i) {
    uint16_t value;
    std::memcpy(&value, tables + kImageTables + 8 + 2 * i, 2);
    current.image[21 + i] = value;
  }
  std::memcpy(&word, tables + kImageTables + 72, 4);
  current.image[wire::hevc_parameters::kLastFrameWord] = word;
}

void CHEVCController::UpdatePoc(FrameType type, uint32_t poc_lsb) {
  if (IsIdr(type)) {
    poc_msb_ = last_poc_lsb_ = currentPoc_ = 0;
    return;
  }
  if (poc_lsb < last_poc_lsb_ && last_poc_lsb_ - poc_lsb >= maxPocLsb_ / 2)
    poc_msb_ += maxPocLsb_;
  else if (poc_lsb > last_poc_lsb_ && poc_lsb - last_poc_lsb_ > maxPocLsb_ / 2)
    poc_msb_ -= maxPocLsb_;
  last_poc_lsb_ = poc_lsb;
  currentPoc_ = poc_msb_ + poc_lsb;
}

uint32_t CHEVCController::DmaChannelOffset(uint32_t width, uint32_t height, bool odd) {
  const DmaChannelCase found = DmaChannelCaseOf(width, height, odd);
  if (found == DmaChannelCase::kPass) {
    CLogger::Print("  PASS case.\n");
  } else if (found == DmaChannelCase::kOddSize) {
    CLogger::Print(odd ? "  HANG case. Program BaseAddr to an odd 64B alignment (BaseAddr[6] == "
                         "1) to work around.\n"
                       : " HANG case. Program BaseAddr to an odd 64B alignment (BaseAddr[6] == 1) "
                         "to work around.\n");
    return kChannelAlignment;
  } else {
    CLogger::Print(
        " HANG case. Program Base Address to an even 64B alignment (BaseAddr[6] == 0) to work "
        "around.\n");
  }
  return 0;
}

void CHEVCController::ProgramDmaChannels(const std::byte* picture) {
  CLogger::Print("EVEN-NUMBERED DMA CHANNELS\n");
  const uint32_t even = DmaChannelOffset(enc_.width, enc_.height, false);
  CLogger::Print("ODD-NUMBERED DMA CHANNELS\n");
  const uint32_t odd = DmaChannelOffset(enc_.width, enc_.height, true);
  for (uint32_t k = 0; k < dma_bases_.size(); ++k)
    dma_bases_[k] = FieldOf<uint32_t>(picture, kDmaBasesInPicture + 4 * k) + (k % 2 ? odd : even);
}

int CHEVCController::ProcessPipeReset() {
  CLogger::Print(" + CCENDROCommonController::ProcessPipeReset thread:%ld codec_type %d\n", 0L,
                 enc_.codec_type);
  ResetPipe();
  CLogger::Print(" - CCENDROCommonController::ProcessPipeReset\n");
  return 0;
}

void CHEVCController::ResetPipe() {
  const hal::Window r = registers();
  for (const uint32_t offset :
       {wire::lrme::kSource + source_words::kLayout, pictures::kSourceLuma + source_words::kLayout,
        pictures::kSourceChroma + source_words::kLayout})
    r.write32(offset, 1024);
  namespace block_reset = wire::block_reset;
  r.write32(block_reset::kPipeResetWord,
            block_reset::kPipeResetBit.with(r.read32(block_reset::kPipeResetWord), false));
  Pulse(r, kEncoderControl, 4);
  if (bFastPFrame_ || bLightReset_) {
    r.write32(wire::pipe_geometry::kRestartRow, 0);
    if (!lrme_enabled_) Pulse(r, kEncoderControl, 3);
    return;
  }
  for (uint32_t k = 0; k < wire::md_stage::kResetWordCount; ++k)
    r.write32(wire::md_stage::kResetWords + 4 * k, 0x100000);
  for (const uint32_t offset : {motion_est::kReferenceValues, motion_est::kReferenceValues + 4,
                                motion_est::kReferenceValues + motion_est::kListStride,
                                motion_est::kReferenceValues + motion_est::kListStride + 4})
    r.write32(offset, 0);
  for (uint32_t i = 0; i < 4; ++i) {
    r.write32(motion_est::kReferenceConstants + 4 * i, 0);
    r.write32(motion_est::kReferenceConstants + motion_est::kListStride + 4 * i, 0);
  }
  r.write32(motion_est::kListZeroCount, 0);
  r.write32(motion_est::kColocated, 0);
  r.write32(wire::picture_channels::kSourceChroma, 0);
  for (uint32_t k = 0; k < 4; ++k) {
    const uint32_t s = 4 * k;
    for (const uint32_t unit :
         {wire::pipe_geometry::kSelectors, slot_words::kResetOnly[0], slot_words::kParameters,
          slot_words::kModeDecision, slot_words::kResetOnly[1], slot_words::kResetOnly[2],
          slot_words::kResetOnly[3]})
      r.write32(unit + s, 0);
    r.write32(wire::picture_channels::kReferenceLuma + wire::dma_channel::kStride * k,
              kIdleChannel);
    r.write32(wire::picture_channels::kReferenceChroma + wire::dma_channel::kStride * k,
              kIdleChannel);
    for (const uint32_t unit :
         {motion_est::kSlotWords, fetch::kSlotWords, fetch::kMotionWords, fetch::kSearchSlotWords,
          fetch::SearchUnit(fetch::kSearchSlotWords, 1), wire::mb_input::kSlotWords})
      r.write32(unit + s, 0);
    if (second_engine_) {
      r.write32(fetch::SecondSet(fetch::kSlotWords) + s, 0);
      r.write32(fetch::SecondSet(fetch::kMotionWords) + s, 0);
    }
  }
  r.write32(wire::pipe_geometry::kRestartRow, 0);
  if (!lrme_enabled_) {
    Pulse(r, kEncoderControl, 3);
    namespace low_res = wire::low_res_channels;
    for (uint32_t k = 0; k < low_res::kReferenceCount; ++k) {
      r.write32(wire::lrme::kSelectors + 4 * k, 0);
      r.write32(low_res::Reference(k), kIdleChannel);
      // A slot's two result channels, and the pipe's reads of them.
      for (const uint32_t channel : {low_res::ResultInput(2 * k), low_res::ResultInput(2 * k + 1),
                                     low_res::Result(2 * k), low_res::Result(2 * k + 1)})
        r.write32(channel, 0);
    }
  }
  if (large_all_intra_) ResetLargeAllIntra();
}

void CHEVCController::ResetLargeAllIntra() {
  const hal::Window r = registers();
  if (compressed_pictures_) r.write32(recon::kLumaMode, 0x102 | uint32_t{compressed_option_} << 9);
  r.write32(recon::kLuma, 0);
  if (enc_.chroma_format_idc != 0) r.write32(recon::kChroma, 0);
  r.write32(wire::low_res_channels::kScaledLuma, 0);
  r.write32(wire::pipe_control::kOptionBits,
            r.read32(wire::pipe_control::kOptionBits) & ~(1u << 1));
  r.write32(wire::bef_stage::kSetUp, 0);
  r.write32(wire::bef_stage::kSaoEnable, 0);
}

int CHEVCController::ProcessTranscodeReset() {
  CLogger::Print(" + CCENDROCommonController::ProcessTranscodeReset thread:%ld codec_type %d\n", 0L,
                 enc_.codec_type);
  const hal::Window r = registers();
  Pulse(r, kEncoderControl, 6);
  Pulse(r, kEncoderControl, 11);
  for (const wire::HevcCoder& coder : wire::kHevcCoders) r.write32(coder.bytes(), 0);
  CLogger::Print(" - CCENDROCommonController::ProcessTranscodeReset\n");
  return 0;
}

// Every pipe start runs in the other context, so a frame resumed at its restart row finds the
// picture's earlier pass in the other context: its references, buffers, register image, QP and
// the slice record with the types and references decided for the picture come from there (the
// command's copy of the record has none of them). A restart that is neither on a context nor on
// a segment bound begins a slice of its own at the restart row, and so does one inside a slice
// when the picture may have no dependent segments.
void CHEVCController::ResumePicture(const wire::CCENDROControllerHevcEncodeCmd& command,
                                    HevcPipeContext& current) {
  const HevcPipeContext& earlier = context(enc_.pipe_context_id ^ 1);
  const HevcPipeContext resumed = current;
  current = earlier;
  current.restarted = resumed.restarted;
  current.reset_request = resumed.reset_request;
  current.mid_frame_switch = resumed.mid_frame_switch;
  current.frame_done = false;
  const uint32_t first_ctu_row = enc_.encode_row_init / 2;  // 32-pixel coding-tree rows.
  const bool on_bound = base::Remainder(enc_.encode_row_init, enc_.context_height_in_mb) == 0 ||
                        command.slice.segment_rows != 0;
  // Inside a slice the resumed run goes on in a dependent segment, which a parameter set without
  // them cannot code: there the run begins a slice of its own as well.
  const uint8_t* map = current.slice.slice_map;
  const bool slice_starts = first_ctu_row > 0 && first_ctu_row < sizeof current.slice.slice_map &&
                            map[first_ctu_row] != map[first_ctu_row - 1];
  const bool continues = records_->pps.dependent_slice_segments_enabled_flag != 0 || slice_starts;
  if (!on_bound || !continues) {
    for (uint32_t row = first_ctu_row; row < sizeof current.slice.slice_map; ++row)
      current.slice.slice_map[row] = static_cast<uint8_t>(enc_.num_slices);
    ++enc_.num_slices;
  }
  current.slice.multi_slice = 0;
  for (const uint8_t entry : current.slice.slice_map)
    current.slice.multi_slice |= entry != 0 ? 1u : 0u;
}

}  // namespace cendro
