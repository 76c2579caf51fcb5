// The LRME stage of an HEVC picture: the low-resolution pass over the source, as a stage of its own
// or inside the pipe run, and its report to the flow controller.
#include <algorithm>

#include "cendro2/hevc/CHEVCController.h"
#include "cendro2/hevc/hevc_lrme_words.h"
#include "vrn/core/CLogger.h"

namespace cendro {
namespace {

/// Where the picture parameters hold the pass's eight DMA channel bases.
constexpr size_t kLrmeDmaBases = 0x8A0;
/// The LRME's statistics block, then its global-motion words; the first word's sum in 20 bits.
constexpr uint32_t kLrmeStatistics = 0x115019C;
constexpr uint32_t kLrmeSumMask = 0xFFFFF;

}  // namespace

int CHEVCController::ProcessLRMEStart(void* argument) {
  auto& job = *static_cast<sCmdInformation*>(argument);
  wire::CCENDROControllerHevcEncodeCmd& command = CommandOf(job);
  CLogger::Print(" + CCENDROController::ProcessLRMEStart thread :%ld pipe_context_id %d, %d\n", 0L,
                 enc_.pipe_context_id, lrme_enabled_);
  frame_numbers_[kLrme] = command.picture.frame.frame_number;
  const uint32_t b = large_all_intra_ ? 8 : uint32_t{lrme_enabled_} << 3;
  registers().write32(0x1110120,
                      (enc_.lrme_context_id & 1) << 1 | (enc_.pipe_context_id & 1) << 2 | b);
  if (lrme_enabled_) {
    if (!global_motion_) global_motion_ = command.picture.rc_update.low_res_marker != 0;
    enc_.lrme_context_id = job.context_id & 1;
    setLRME(command, 1);
  }
  CLogger::Print(" - CCENDROController::ProcessLRMEStart\n");
  return 1;
}

void CHEVCController::setLRME(wire::CCENDROControllerHevcEncodeCmd& command, int start) {
  const hal::Window r = registers();
  const wire::CENDRO_PICMGMT_PARAMS& picture = command.picture;
  Print("+ CHEVCController::setLRME\n");
  enc_.pass_two = picture.rc_update.pass_word == 2;
  Print("CENDROCOMMON_LOWRESMECONFIG_SOURCEGO = %x\n", r.read32(0x1150100));
  r.write32(0x1150174, 1);
  if (!lrme_enabled_) enc_.lrme_context_id = enc_.pipe_context_id;
  ResetLrmeChannels();
  if (large_all_intra_) PrepareLrmeLargeAllIntra();
  const uint32_t w = enc_.width, h = enc_.height;
  r.write32(0x1110008, (((h << 12) + 0xF000) & 0x1FF0000) | (((w + 15) >> 4) & 0x1FF));
  TakeLrmeSlice(command);
  TakeLrmeContext(command);
  const uint32_t size = (((h << 12) + 0xF000) & 0x1FFF0000) | (((w + 15) >> 4) & 0x1FFF);
  r.write32(0x11E0008, size);
  if (second_engine_) r.write32(0x11F0008, size);
  r.write32(0x115010C, size);
  ProgramLrmeResults();
  ProgramLrmeReferences(picture);
  ProgramLrmeRows();
  ProgramLrmeWeights();
  ProgramLrmeSource(picture);
  ProgramLrmeScaledPicture(picture);
  ProgramLrmeSearch();
  if (lrme_enabled_) {
    r.write32(0x1110138, r.read32(0x1110138) | 2);
    const uint32_t control = r.read32(0x1050000);
    r.write32(0x1050000, control | 8);
    r.write32(0x1050000, control & ~8u);
  }
  if (start != 0) {
    r.write32(0x111011C, (enc_.lrme_context_id & 1) << 1 | 1);
    r.write32(0x1150100, 3);
  }
  Print("- CHEVCController::setLRME\n");
}

void CHEVCController::PrepareLrmeLargeAllIntra() {
  const hal::Window r = registers();
  if (compressed_pictures_) r.write32(0x113026C, 0x103 | uint32_t{compressed_option_} << 9);
  r.write32(0x1130240, uint32_t{reference_attribute_} << 16);
  if (enc_.chroma_format_idc != 0) r.write32(0x1130300, 0);
  r.write32(0x1130000, uint32_t{low_res_attribute_} << 16);
  r.write32(0x1110138, r.read32(0x1110138) & ~2u);
  r.write32(0x13B020C, 0);
  r.write32(0x1390264, 0);
}

void CHEVCController::TakeLrmeSlice(wire::CCENDROControllerHevcEncodeCmd& command) {
  HevcPipeContext& lrme = context(enc_.lrme_context_id);
  if (default_slice_map_) {
    const HevcPipeContext& other = context(enc_.lrme_context_id ^ 1);
    std::memcpy(&lrme.slice, &other.slice, offsetof(HEVC_SLICE_HEADER_PARAMS, header));
    lrme.rps = other.rps;
  } else {
    std::memcpy(&lrme.slice, &command.slice, offsetof(HEVC_SLICE_HEADER_PARAMS, header));
    lrme.rps = command.rps;
  }
  if (!lrme_enabled_) return;
  lrme.slice.multi_slice = 0;
  for (const uint8_t entry : lrme.slice.slice_map) lrme.slice.multi_slice |= entry != 0 ? 1u : 0u;
  if (enc_.rate_control_flag != CENDRO_RC_OFF && lrme_dpb_ != nullptr) {
    lrme.frame_number = command.picture.frame.frame_number;
    lrme.frame_type = static_cast<FrameType>(command.picture.frame.frame_type.get());
    (void)ManageLrmeDPB(command.picture);
  }
}

void CHEVCController::TakeLrmeContext(const wire::CCENDROControllerHevcEncodeCmd& command) {
  const auto* picture = reinterpret_cast<const std::byte*>(&command.picture);
  for (uint32_t k = 0; k < dma_bases_.size(); ++k)
    std::memcpy(&dma_bases_[k], picture + kLrmeDmaBases + 4 * k, sizeof dma_bases_[k]);
  if (!default_slice_map_) enc_.context_height_in_mb = command.context.context_height_in_mb;
  Print("setLRME EncCommParams.context_height_in_mb = %d \n", enc_.context_height_in_mb);
  const HEVC_SLICE_HEADER_PARAMS& slice = context(enc_.lrme_context_id).slice;
  const int32_t qp = slice.slice_qp_delta + records_->pps.init_qp_minus26 +
                     static_cast<int32_t>(qp_bit_depth_offset_) + 26;
  enc_.qp[enc_.lookAheadPassRcIndex != 0] = static_cast<uint8_t>(std::clamp(qp, 0, 63));
}

void CHEVCController::ProgramLrmeWeights() {
  const HEVC_SLICE_HEADER_PARAMS& slice = context(enc_.lrme_context_id).slice;
  const CENDRO_PRED_WEIGHT_TABLE& table = slice.wp;
  const hal::Window r = registers();
  weighted_slots_ = 0;
  for (uint32_t s = 0; s < 4; ++s) {
    const uint32_t word = slot_words_[s];
    if ((word >> 31) == 0) continue;
    ++weighted_slots_;
    const unsigned list = word & 1, index = word >> 16 & 0xF;
    const int32_t w = table.luma_weight[list][index], o = table.luma_offset[list][index];
    const int32_t inverse = InverseLumaWeight(w, table.luma_log2_weight_denom);
    r.write32(0x1150124 + 4 * s,
              (static_cast<uint32_t>(inverse) & 0x3FFF) | (static_cast<uint32_t>(-o) & 0xFF) << 16);
  }
}

int CHEVCController::ProcessLRMEDone() {
  CLogger::Print("+ CCENDROCommonController::ProcessLRMEDone thread:%ld\n", 0L);
  const uint32_t row = registers().read32(0x1120128) >> 16;
  const uint32_t last = ((enc_.pic_height_in_mbs + 3) & ~3u) - 1;
  const bool complete = row == last;
  if (lrme_enabled_) {
    AccumulateLrmeResults(complete, row);
    processLowResMeStats(enc_.width, enc_.height);
  }
  const uint32_t ctb_row = complete ? enc_.pic_height_in_mbs / 2 - 1 : row / 2;
  const uint32_t slice_number =
      context(enc_.lrme_context_id).slice.slice_map[std::min(ctb_row, kSliceMapRows - 1)];
  CLogger::Print("lrmddone: currCtuRow = %d, curr_slice_number = %d \n", ctb_row, slice_number);
  Notify(NOTIFICATION_GET_LRME_STATS_DONE, frame_numbers_[kLrme], complete, wire::kDone, 0,
         slice_number);
  return 1;
}

void CHEVCController::AccumulateLrmeResults(bool complete, uint32_t row) {
  const hal::Window r = registers();
  std::array<uint32_t, 8>& results = lrme_results_[lrme_slot_];
  for (uint32_t k = 0; k < results.size(); ++k)
    results[k] += r.read32(0x1130054 + 4 * enc_.lrme_context_id + 64 * k);
  // A pass stopped early goes on from the next row into the same slot.
  if (complete) {
    lrme_slot_ = (lrme_slot_ + 1) % lrme_results_.size();
    enc_.lrme_restart_row = 0;
  } else {
    enc_.lrme_restart_row = row + 1;
  }
}

void CHEVCController::processLowResMeStats(uint32_t width, uint32_t height) {
  const hal::Window r = registers();
  for (uint32_t k = 0; k < lrme_statistics_.size(); ++k)
    lrme_statistics_[k] = r.read32(kLrmeStatistics + 4 * k);
  // The first word's sum runs over the quarter-resolution picture padded to 16: take the padding
  // out.
  const uint32_t w = width / 4, h = height / 4;
  const uint32_t padding = ((h + 15) & ~15u) * ((w + 15) & ~15u) - h * w;
  const uint32_t sum = lrme_statistics_[0] & kLrmeSumMask;
  if (sum >= padding) lrme_statistics_[0] = (lrme_statistics_[0] & ~kLrmeSumMask) | (sum - padding);
  if (!global_motion_) return;
  for (uint32_t k = 0; k < lrme_global_motion_.size(); ++k)
    lrme_global_motion_[k] = r.read32(kLrmeStatistics + 4 * (lrme_statistics_.size() + k));
}

void CHEVCController::Notify(NotificationId id, uint32_t frame_number, bool done, uint32_t status,
                             uint32_t word12, uint32_t slice_number) {
  const sCCendroGetStatsDoneInternal statistics{.frame_number = frame_number,
                                                .frame_done = done ? 1u : 0u,
                                                .status = status,
                                                .lrme_mode = word12,
                                                .slice_number = slice_number};
  (void)SendNotification(0, id, &statistics, sizeof statistics);
}

}  // namespace cendro
