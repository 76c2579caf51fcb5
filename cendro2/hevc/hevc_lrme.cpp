// The LRME stage of an HEVC picture: the low-resolution pass over the source, as a stage of its own
// or inside the pipe run, and its report to the flow controller.
#include <algorithm>

#include "base/arithmetic.h"
#include "cendro2/hevc/CHEVCController.h"
#include "cendro2/hevc/hevc_lrme_words.h"
#include "cendro2/wire/encoder_registers.h"
#include "vrn/core/CLogger.h"

namespace cendro {
namespace {

/// Where the picture parameters hold the pass's eight DMA channel bases.
constexpr size_t kLrmeDmaBases = 0x8A0;
namespace lrme = wire::lrme;
namespace fetch = wire::fetch_units;
namespace recon = wire::recon_channels;
// Word of slot 0; ProgramLrmeDoneWeights reaches slot s at kEngineSlotStride * s beyond it.
constexpr uint32_t kEngineInverseWeights =
    wire::motion_est::kCostGroups + wire::motion_est::kInverseWeight;
constexpr uint32_t kEngineSlotStride = wire::motion_est::kCostGroupStride;
// Consecutive words, one for a slot, that take the reciprocal of the inverse weight instead of the
// inverse weight itself.
constexpr uint32_t kSecondInverseWeights = wire::md_stage::kInverseWeights;
/// The numerator of an inverse weight's reciprocal.
constexpr int32_t kReciprocalScale = 0x40000;

}  // namespace

// Starts the stage for one command. With a separate pass enabled it takes the context from the job
// and has setLRME program and start the search; otherwise it leaves just the frame number and the
// control word. The return value is 1 even for a refused picture, because ProcessLRMEDone delivers
// the refusal.
int CHEVCController::ProcessLRMEStart(void* argument) {
  auto& job = *static_cast<sCmdInformation*>(argument);
  wire::CCENDROControllerHevcEncodeCmd& command = CommandOf(job);
  CLogger::Print(" + CCENDROController::ProcessLRMEStart thread :%ld pipe_context_id %d, %d\n", 0L,
                 enc_.pipe_context_id, lrme_enabled_);
  // Stored before any test, since ProcessLRMEDone reports under this number whether or not a
  // separate pass ran.
  frame_numbers_[kLrme] = command.picture.frame.frame_number;
  const uint32_t b = large_all_intra_ ? 8 : uint32_t{lrme_enabled_} << 3;
  // Bit 1 carries the LRME context, bit 2 the pipe context and bit 3 the flag b. LRME context 1
  // with pipe context 0 and the pass enabled gives 2 | 0 | 8 = 0xA.
  registers().write32(wire::pipe_control::kControl,
                      (enc_.lrme_context_id & 1) << 1 | (enc_.pipe_context_id & 1) << 2 | b);
  // Cleared for each picture, so that an earlier refusal cannot make ProcessLRMEDone skip the
  // results of this one.
  lrme_refused_ = 0;
  if (lrme_enabled_) {
    if (!global_motion_) global_motion_ = command.picture.rc_update.low_res_marker != 0;
    enc_.lrme_context_id = job.context_id & 1;
    // A non-zero restart row was left by AccumulateLrmeResults when the previous pass stopped
    // early, so this pass continues that one rather than beginning a picture.
    context(enc_.lrme_context_id).lrme_restarted = enc_.lrme_restart_row != 0;
    lrme_temporal_id_ = job.ordering_a;
    // A picture that the pipe will refuse is not searched, nor entered in the pass's buffer.
    if (ready_ && SlicesOfWholeRows(command.slice) && SegmentsBeginSlices(command.slice)) {
      setLRME(command, 1);
    } else {
      lrme_refused_ = wire::kInvalidParameters;
    }
  }
  CLogger::Print(" - CCENDROController::ProcessLRMEStart\n");
  return 1;
}

// Programs the pass for the LRME context and starts it if start is non-zero. The order matters:
// TakeLrmeSlice and TakeLrmeContext fill the slice, DMA bases and QP that later steps read, and
// ProgramLrmeReferences sets the slot words and may shorten list 0 before ProgramLrmeWeights uses
// both.
void CHEVCController::setLRME(wire::CCENDROControllerHevcEncodeCmd& command, int start) {
  const hal::Window r = registers();
  const wire::CENDRO_PICMGMT_PARAMS& picture = command.picture;
  Print("+ CHEVCController::setLRME\n");
  enc_.pass_two = picture.rc_update.pass_word == 2;
  Print("CENDROCOMMON_LOWRESMECONFIG_SOURCEGO = %x\n", r.read32(lrme::kSourceGo));
  r.write32(lrme::kSetUpWord, 1);
  // Without a separate pass the search belongs to the pipe run, so it works on the pipe's context.
  if (!lrme_enabled_) enc_.lrme_context_id = enc_.pipe_context_id;
  ResetLrmeChannels();
  if (large_all_intra_) PrepareLrmeLargeAllIntra();
  const uint32_t w = enc_.width, h = enc_.height;
  SizeNeighbourBuffers();
  PrepareLrmeRegisterImages(command.slice.slice_pic_parameter_set_id);
  // Height and width in macroblocks, rounded up, in nine-bit fields at bits 16 and 0. For
  // 1920x1080 the height is (1080 + 15) >> 4 = 68 and the width 120, which gives 0x440078.
  r.write32(wire::lrme::kMbSize, (((h << 12) + 0xF000) & 0x1FF0000) | (((w + 15) >> 4) & 0x1FF));
  TakeLrmeSlice(command);
  TakeLrmeContext(command);
  // The same two counts in 13-bit fields, so a side of 8192, or 512 macroblocks, still fits; nine
  // bits hold no more than 511.
  const uint32_t size = (((h << 12) + 0xF000) & 0x1FFF0000) | (((w + 15) >> 4) & 0x1FFF);
  r.write32(fetch::kLowResPictureSize, size);
  if (second_engine_) r.write32(fetch::SecondSet(fetch::kLowResPictureSize), size);
  r.write32(wire::lrme::kPictureSize, size);
  ProgramLrmeResults();
  ProgramLrmeReferences(picture);
  ProgramLrmeRows();
  ProgramLrmeWeights();
  ProgramLrmeSource(picture);
  ProgramLrmeScaledPicture(picture);
  ProgramLrmeSearch();
  if (lrme_enabled_) {
    r.set32(wire::pipe_control::kOptionBits, 2);
    // Bit 3 is raised and dropped again around the value read, which leaves the other bits of the
    // register as they were.
    const uint32_t control = r.read32(wire::block_reset::kRegister);
    r.write32(wire::block_reset::kRegister, control | 8);
    r.write32(wire::block_reset::kRegister, control & ~8u);
  }
  // The start words come last, once the channels, slots and search words are in place. The pipe
  // start word holds the context in bit 1 and the start in bit 0, so context 1 writes 3.
  if (start != 0) {
    r.write32(wire::lrme::kPipeStart, (enc_.lrme_context_id & 1) << 1 | 1);
    r.write32(lrme::kSourceGo, lrme::kStart);
  }
  Print("- CHEVCController::setLRME\n");
}

// Prepares the channels for the large all-intra mode. The scaled-luma channel gets its attribute
// alone here, and ProgramLrmeScaledPicture later writes it again with the kOn bits, so this must
// run before that.
void CHEVCController::PrepareLrmeLargeAllIntra() {
  const hal::Window r = registers();
  if (compressed_pictures_) r.write32(recon::kLumaMode, 0x103 | uint32_t{compressed_option_} << 9);
  r.write32(recon::kLuma, uint32_t{reference_attribute_} << 16);
  if (enc_.chroma_format_idc != 0) r.write32(recon::kChroma, 0);
  r.write32(wire::low_res_channels::kScaledLuma, uint32_t{low_res_attribute_} << 16);
  r.write32(wire::pipe_control::kOptionBits, r.read32(wire::pipe_control::kOptionBits) & ~2u);
  r.write32(wire::bef_stage::kSetUp, 0);
  r.write32(wire::bef_stage::kSaoEnable, 0);
}

// Fills the LRME context's slice and reference set, from the command or, with the default slice
// map, from the other context. A separate pass also derives multi_slice, and under rate control it
// updates its own picture buffer and prepares the slice header.
void CHEVCController::TakeLrmeSlice(wire::CCENDROControllerHevcEncodeCmd& command) {
  HevcPipeContext& lrme = context(enc_.lrme_context_id);
  if (default_slice_map_) {
    const HevcPipeContext& other = context(enc_.lrme_context_id ^ 1);
    // The copy ends where the header member begins, so the header already held by this context
    // survives. The same bound applies to the copy from the command.
    std::memcpy(&lrme.slice, &other.slice, offsetof(HEVC_SLICE_HEADER_PARAMS, header));
    lrme.rps = other.rps;
  } else {
    std::memcpy(&lrme.slice, &command.slice, offsetof(HEVC_SLICE_HEADER_PARAMS, header));
    lrme.rps = command.rps;
  }
  if (!lrme_enabled_) return;
  lrme.slice.multi_slice = 0;
  // One non-zero entry is enough: a map of 0, 0, 1, 1 gives 1, while a map of zeros means a single
  // slice and gives 0.
  for (const uint8_t entry : lrme.slice.slice_map) lrme.slice.multi_slice |= entry != 0 ? 1u : 0u;
  if (enc_.rate_control_flag != CENDRO_RC_OFF && lrme_dpb_ != nullptr) {
    lrme.frame_number = command.picture.frame.frame_number;
    lrme.frame_type = static_cast<FrameType>(command.picture.frame.frame_type.get());
    (void)ManageLrmeDPB(command.picture);
    PrepareSliceHeader(lrme_slice_setup_, lrme_temporal_id_,
                       command.picture.frame.hierarchical_number, lrme);
  }
}

// Both contexts receive the same two words, so the images agree whichever context the pass runs
// in.
void CHEVCController::PrepareLrmeRegisterImages(uint32_t pps_id) {
  const uint32_t pps_word = PpsImageWord(PpsVariantOf(pps_id));
  for (HevcPipeContext& each : *contexts_) {
    each.image[wire::hevc_parameters::kSps] = sps_word_;
    each.image[wire::hevc_parameters::kPps] = pps_word;
  }
}

void CHEVCController::TakeLrmeContext(const wire::CCENDROControllerHevcEncodeCmd& command) {
  const auto* picture = reinterpret_cast<const std::byte*>(&command.picture);
  // Each base is a 32-bit word at a byte offset, so base 3 comes from 0x8A0 + 12 = 0x8AC.
  // ProgramLrmeResults writes the non-zero ones to the result channels.
  for (uint32_t k = 0; k < dma_bases_.size(); ++k)
    std::memcpy(&dma_bases_[k], picture + kLrmeDmaBases + 4 * k, sizeof dma_bases_[k]);
  context(enc_.lrme_context_id).mid_frame_switch = command.context.force_context_stop != 0;
  // With the default slice map the earlier height stays in force; ProgramLrmeRows replaces a zero
  // by the full picture height.
  if (!default_slice_map_) enc_.context_height_in_mb = command.context.context_height_in_mb;
  Print("setLRME EncCommParams.context_height_in_mb = %d \n", enc_.context_height_in_mb);
  const HEVC_SLICE_HEADER_PARAMS& slice = context(enc_.lrme_context_id).slice;
  // The HEVC slice QP plus the bit-depth offset. A delta of 4, an init_qp_minus26 of 0 and an
  // offset of 12 give 42. The clamp to 0..63 also keeps a negative sum from wrapping in the
  // uint8_t below.
  const int32_t qp = slice.slice_qp_delta + records_->pps.init_qp_minus26 +
                     static_cast<int32_t>(qp_bit_depth_offset_) + 26;
  enc_.qp[enc_.lookAheadPassRcIndex != 0] = static_cast<uint8_t>(std::clamp(qp, 0, 63));
}

bool CHEVCController::SliceIsWeighted(const HEVC_SLICE_HEADER_PARAMS& slice) const {
  const HEVC_PICTURE_HEADER_PARAMS& pps = records_->pps;
  return (slice.slice_type == SliceType::kP && pps.weighted_pred_flag != 0) ||
         (slice.slice_type == SliceType::kB && pps.weighted_bipred_flag != 0);
}

// Writes the inverse weight and negated offset of each taken slot before the search. In the
// adaptive case the table is first initialised, because this picture's own estimate exists only
// after the pass, in ProcessLRMEDone.
void CHEVCController::ProgramLrmeWeights() {
  HEVC_SLICE_HEADER_PARAMS& slice = context(enc_.lrme_context_id).slice;
  CENDRO_PRED_WEIGHT_TABLE& table = slice.wp;
  if (SliceIsWeighted(slice) && adaptive_weights_)
    WeightEstimator::initWeights(&table, slice.num_ref_idx_active_minus1[0],
                                 slice.num_ref_idx_active_minus1[1]);
  const hal::Window r = registers();
  weighted_slots_ = 0;
  for (uint32_t s = 0; s < 4; ++s) {
    // Bit 31 marks a taken slot, bit 0 names the list and bits 16 to 19 the reference index:
    // 0xC0010001 is list 1, index 1.
    const uint32_t word = slot_words_[s];
    if ((word >> 31) == 0) continue;
    ++weighted_slots_;
    const unsigned list = word & 1, index = word >> 16 & 0xF;
    const int32_t w = table.luma_weight[list][index], o = table.luma_offset[list][index];
    const int32_t inverse = InverseLumaWeight(w, table.luma_log2_weight_denom);
    // The inverse takes the low 14 bits and the negated offset eight bits from bit 16, so an
    // offset of 3 is stored there as 0xFD.
    r.write32(lrme::kSlotScales + 4 * s,
              (static_cast<uint32_t>(inverse) & 0x3FFF) | (static_cast<uint32_t>(-o) & 0xFF) << 16);
  }
}

// Ends the stage: it decides whether the pass covered the picture, gathers results and estimates
// weights for a separate pass, writes the weights for the later stages and notifies the flow
// controller. The weights must be final before ProgramLrmeDoneWeights, which reads them from the
// slice.
int CHEVCController::ProcessLRMEDone() {
  CLogger::Print("+ CCENDROCommonController::ProcessLRMEDone thread:%ld\n", 0L);
  if (lrme_refused_ != 0) {
    // No pass ran: the stage ends with the picture, and its results stay as they were.
    Notify(NOTIFICATION_GET_LRME_STATS_DONE, frame_numbers_[kLrme], true, lrme_refused_, 0, 0);
    return 1;
  }
  const uint32_t row = registers().read32(lrme::kProgress) >> 16;
  // The pass works in groups of four macroblock rows, so its last row is the height rounded up to
  // four, less one: 67 for 68 rows and 135 for 135 rows.
  const uint32_t last = ((enc_.pic_height_in_mbs + 3) & ~3u) - 1;
  // A pass inside a pipe run that refused its picture never ran, and the status still holds
  // whatever ran before (nothing at all before the first picture): the picture is done with.
  const bool refused = !lrme_enabled_ && refused_[enc_.lrme_context_id] != 0;
  const bool complete = refused || row == last;
  if (lrme_enabled_) {
    AccumulateLrmeResults(complete, row);
    // The histogram and motion words are read before anything is derived from them; the global
    // motion and weight estimates below depend on this step.
    processLowResMeStats(enc_.width, enc_.height);
    weights_.derive_async_wp_params(frame_numbers_[kLrme], enc_.bit_depth);
    HEVC_SLICE_HEADER_PARAMS& slice = context(enc_.lrme_context_id).slice;
    if (slice.slice_type != SliceType::kI) {
      if (global_motion_) EstimateGlobalMotion();
      if (adaptive_weights_ && SliceIsWeighted(slice)) EstimateWeights();
      WeightEstimator::finalizeWeightsSEs(&slice, 0);
    }
  }
  ProgramLrmeDoneWeights();
  // A slice map entry spans two macroblock rows, so a stop at row 13 looks up entry 6. A complete
  // picture of 68 rows looks up entry 33, and the std::min below keeps the index inside the map.
  const uint32_t ctb_row = complete ? enc_.pic_height_in_mbs / 2 - 1 : row / 2;
  const uint32_t slice_number =
      context(enc_.lrme_context_id).slice.slice_map[std::min(ctb_row, kSliceMapRows - 1)];
  CLogger::Print("lrmddone: currCtuRow = %d, curr_slice_number = %d \n", ctb_row, slice_number);
  Notify(NOTIFICATION_GET_LRME_STATS_DONE, frame_numbers_[kLrme], complete, wire::kDone, 0,
         slice_number);
  return 1;
}

// Adds the counts of the eight result channels to the current slot. Adding instead of storing lets
// a pass that ran in several parts leave one total; the slot moves on, round the ring, when the
// picture is complete.
void CHEVCController::AccumulateLrmeResults(bool complete, uint32_t row) {
  const hal::Window r = registers();
  std::array<uint32_t, 8>& results = lrme_results_[lrme_slot_];
  for (uint32_t k = 0; k < results.size(); ++k)
    results[k] += r.read32(wire::low_res_channels::Result(k) + wire::dma_channel::kProgress +
                           4 * enc_.lrme_context_id);
  // A pass stopped early goes on from the next row into the same slot.
  if (complete) {
    lrme_slot_ = (lrme_slot_ + 1) % lrme_results_.size();
    enc_.lrme_restart_row = 0;
  } else {
    // ProgramLrmeRows writes this as the next start row, so a stop at row 19 resumes at row 20.
    enc_.lrme_restart_row = row + 1;
  }
}

void CHEVCController::processLowResMeStats(uint32_t width, uint32_t height) {
  const hal::Window r = registers();
  std::array<uint32_t, lrme::kHistogramBins>& statistics = weights_.source_histogram();
  for (uint32_t k = 0; k < statistics.size(); ++k)
    statistics[k] = r.read32(lrme::kStatistics + 4 * k);
  // The first word's sum runs over the quarter-resolution picture padded to 16: take the padding
  // out.
  const uint32_t w = width / 4, h = height / 4;
  // For 1920x1080 the quarter picture is 480x270 and its padded form 480x272, so 130560 - 129600 =
  // 960 samples are padding.
  const uint32_t padding = ((h + 15) & ~15u) * ((w + 15) & ~15u) - h * w;
  const auto sum = static_cast<uint32_t>(lrme::kBinCount.in(statistics[0]));
  // A sum smaller than the padding is left alone, since the unsigned subtraction would wrap and
  // spill into the other bits of the word.
  if (sum >= padding)
    statistics[0] =
        (statistics[0] & ~static_cast<uint32_t>(lrme::kBinCount.mask())) | (sum - padding);
  if (!global_motion_) return;
  for (unsigned list = 0; list < kReferenceLists; ++list) {
    auto* words = reinterpret_cast<uint32_t*>(&weights_.motion_words()[list]);
    const uint32_t at = lrme::kMotionWords + list * sizeof(lrme::LrmeMotionWords);
    for (uint32_t k = 0; k < sizeof(lrme::LrmeMotionWords) / 4; ++k)
      words[k] = r.read32(at + 4 * k);
  }
}

// Uses the list number as the slot number. That fits because ProgramLrmeReferences cuts list 0 to
// one entry under global motion, so list 1, if used, starts at slot 1.
void CHEVCController::EstimateGlobalMotion() {
  for (unsigned list = 0; list < kReferenceLists; ++list) {
    if ((slot_words_[list] >> 31) == 0) continue;
    _globalMotionDetector_t& record = weights_.global_motion(list);
    record.width = (enc_.width + 15) & ~15u;
    record.height = (enc_.height + 15) & ~15u;
    record.search_level = static_cast<int32_t>(search_range_);
    weights_.load_parameters(&record, static_cast<int>(list));
    WeightEstimator::get_global_mv_params(&record);
  }
}

// Pictures keep their histograms by display number; the picture buffer of the stage names the
// references, so without firmware rate control the weights stay at their defaults.
void CHEVCController::EstimateWeights() {
  HevcPipeContext& lrme = context(enc_.lrme_context_id);
  if (enc_.rate_control_flag == CENDRO_RC_OFF || lrme_dpb_ == nullptr) return;
  // Starts at zero and is filled within both array limits, so positions without a stored reference
  // keep the number 0.
  WeightEstimator::ReferenceSlots slots{};
  for (unsigned list = 0; list < kReferenceLists; ++list)
    for (unsigned i = 0; i < kMaxWeightedReferences && i < kReferencesPerList; ++i)
      slots[list][i] = lrme.references.references[list][i].number;
  HEVC_SLICE_HEADER_PARAMS& slice = lrme.slice;
  weights_.computeWeights(enc_.bit_depth, exact_offsets_, slots, frame_numbers_[kLrme], &slice.wp,
                          slice.num_ref_idx_active_minus1[0], slice.num_ref_idx_active_minus1[1],
                          slice.slice_type);
}

// Repeats the walk over the taken slots with the table as it stands after the pass. It also runs
// without a separate pass, and then writes the weights that the context's slice already holds.
void CHEVCController::ProgramLrmeDoneWeights() {
  const hal::Window r = registers();
  const CENDRO_PRED_WEIGHT_TABLE& table = context(enc_.lrme_context_id).slice.wp;
  const uint32_t denominator = table.luma_log2_weight_denom;
  WriteWeightedPredictionWord(table);
  for (uint32_t s = 0; s < 4; ++s) {
    const uint32_t word = slot_words_[s];
    if ((word >> 31) == 0) continue;
    const unsigned list = word & 1, index = word >> 16 & 0xF;
    const int32_t w = table.luma_weight[list][index], o = table.luma_offset[list][index];
    WriteSlotWeights(s, table, list, index);
    const int32_t inverse = InverseLumaWeight(w, denominator);
    r.write32(
        kEngineInverseWeights + kEngineSlotStride * s,
        ((static_cast<uint32_t>(-o) << 16) & 0xFF0000) | (static_cast<uint32_t>(inverse) & 0x3FFF));
    // The scale divided by the inverse weight: an inverse of 128 gives 0x40000 / 128 = 2048.
    r.write32(kSecondInverseWeights + 4 * s,
              static_cast<uint32_t>(base::DivideOrZero(kReciprocalScale, inverse)));
  }
}

}  // namespace cendro
