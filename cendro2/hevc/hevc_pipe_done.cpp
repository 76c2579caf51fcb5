// The end of an HEVC pipe run: whether the context finished the picture or stopped at a row, what
// the micro-processors left for the coded-data header, and the report to the flow controller.
#include <algorithm>
#include <iterator>
#include <utility>

#include "base/arithmetic.h"
#include "cendro2/hevc/CHEVCController.h"
#include "cendro2/wire/encoder_registers.h"
#include "cendro2/wire/hevc_mcpu_images.h"
#include "cendro2/wire/mcpu_units.h"
#include "vrn/core/CLogger.h"

namespace cendro {
namespace {

constexpr uint32_t kPipeProgress = wire::pipe_progress::kProgress;
/// SEB5's statistics words: the frame's bits and counts.
constexpr uint32_t kSeb5Words = 30;
/// RCR5's words: the frame's bits, a word kept in the controller, a statistic, and the two counts
/// that steer its offset, of a subset of the blocks and of all of them.
constexpr uint32_t kRcr5FrameBits = 0x14, kRcr5Kept = 0x20, kRcr5Statistic = 0x24,
                   kRcr5SubsetCount = 0x28, kRcr5TotalCount = 0x2C;
/// RCR5's CBP0 flags of the frame, one bit a macroblock.
constexpr uint32_t kRcr5Cbp0Flags = 0xD00;
/// The adaptive RCR5 offset, in sixteenths of a QP step.
constexpr int32_t kOffsetStep = 4, kOffsetCap = 80, kOffsetFloor8Bit = -144,
                  kOffsetFloor10Bit = -48;
// AdaptRcr5Offset takes kOffsetCap outright from this rise in QP on. Below it the cap is 16 a
// step, so a rise of 5 already gives 5 * 16 = 80 and the cap never passes that value.
constexpr uint32_t kOffsetQpJump = 6;

}  // namespace

// Closes one pipe run in a fixed order. frame_done is settled first because CollectDataFromCpus
// tests it. The collecting steps then read encode_row_init and the frame counters as they stood
// during the run, and only afterwards do these move on; advancing them earlier would book the run
// under the next frame or stitch at the wrong row.
int CHEVCController::ProcessPipeDone() {
  HevcPipeContext& current = context(enc_.pipe_context_id);
  CLogger::Print("+ CHEVCController::ProcessPipeDone thread:%ld, contextID:%d\n", 0L,
                 enc_.pipe_context_id);
  // A refused run leaves the registers unread and the rows, counters and sums unchanged; its
  // status goes out through the notification, not the return value.
  if (refused_[enc_.pipe_context_id] != 0) {
    // A low-resolution pass that would have run inside the pipe never started: this report
    // ends its stage as well.
    Notify(NOTIFICATION_GET_PIPE_STATS_DONE, current.frame_number, true,
           refused_[enc_.pipe_context_id], large_all_intra_ || !lrme_enabled_, 0);
    return 0;
  }
  const uint32_t row = registers().read32(kPipeProgress) >> 16;
  // Rows are coded in pairs, so next is the first row after the pair that holds row. Rows 66 and
  // 67 both give 68, which completes a picture of 1088 lines. As next is even, the comparison
  // needs an even height in macroblocks.
  const uint32_t next = (row | 1) + 1;
  current.frame_done = next == enc_.pic_height_in_mbs;
  CLogger::Print("ProcessPipeDone currMbRow %d pic_height_in_mbs %d frame_done %d\n", row,
                 enc_.pic_height_in_mbs, current.frame_done);
  compressed_restart_words_ = {registers().read32(wire::recon_channels::kLumaProgress),
                               registers().read32(wire::recon_channels::kLumaProgress + 4)};
  CollectDataFromCpus();
  // Has to run while encode_row_init still names the row at which this run began; both branches
  // below overwrite it.
  if (current.restarted) stitchColoData(current);
  if (!current.frame_done) {
    CLogger::Print("frame not done!\n");
    // first_row keeps where this run began and encode_row_init becomes where the next one resumes.
    // Its unit follows row_limit: with next at 34 it becomes 17 if a limit is set and 34
    // otherwise.
    current.first_row = enc_.encode_row_init;
    enc_.encode_row_init = current.row_limit != 0 ? next / 2 : next;
  } else {
    CLogger::Print("frame done!\n");
    // Clears the slot of the frame just finished, so it comes before frame_counter_ moves on.
    if (lrme_enabled_) lrme_results_[frame_counter_ % lrme_results_.size()] = {};
    ++frame_counter_;
    ++pipe_frames_[enc_.lookAheadPassRcIndex != 0];
    current.first_row = enc_.encode_row_init;
    enc_.encode_row_init = 0;
    // The finished frame's sum becomes the previous frame's; the next frame counts afresh.
    const unsigned pass = enc_.lookAheadPassRcIndex != 0;
    enc_.prev_frame_sum_of_variance[pass] = std::exchange(enc_.variance_sum[pass], 0);
    enc_.previous_variance_minimum = enc_.variance_minimum;
    enc_.previous_variance_maximum = enc_.variance_maximum;
  }
  // Comes after pipe_frames_ has advanced, because the accumulating step takes the finished
  // frame's number as the counter less one.
  if (enc_.rate_control_flag != CENDRO_RC_OFF && use_cavlc_bits_)
    ProcessRateControlAccumulateBits();
  // The last CTB row coded: next at 34 gives 17 - 1 = 16. The limits here and in the next line
  // keep the lookup inside slice_map for taller pictures.
  const uint32_t ctb_row = std::min<uint32_t>(next / 2, kSliceMapRows) - (next >= 2 ? 1 : 0);
  const uint32_t slice_number = current.slice.slice_map[std::min(ctb_row, kSliceMapRows - 1)];
  CLogger::Print("PipeDone: currCtuRow = %d, curr_slice_number = %d \n", ctb_row, slice_number);
  Notify(NOTIFICATION_GET_PIPE_STATS_DONE, current.frame_number, current.frame_done, wire::kDone,
         large_all_intra_, slice_number);
  CLogger::Print("- CHEVCController::ProcessPipeDone thread:%ld\n", 0L);
  return 0;
}

// Moves one run's results from the units' data windows into the header, the controller's fields
// and, with rate control on, its statistics. If the header cannot be mapped, the whole step is
// left out, including the variance sum and the booking. Most header counts and variance_sum are
// added to, so a picture coded in several runs totals them.
void CHEVCController::CollectDataFromCpus() {
  HevcPipeContext& current = context(enc_.pipe_context_id);
  MappedMemory mapped(current.coded_data_header, sizeof(wire::CODED_DATA_HDR));
  if (!mapped.mapped()) return;
  CLogger::Print(
      "+ CHEVCController::hevcCollectDataFromCpus pipe_context_id %d coded_data_hdr "
      "0x%llx\n",
      enc_.pipe_context_id, static_cast<unsigned long long>(current.coded_data_header));
  auto& header = *reinterpret_cast<wire::CODED_DATA_HDR*>(mapped.bytes().data());
  const hal::Window r = registers();
  const uint32_t mb_input = wire::LayoutOf(wire::McpuUnit::kMbInput).data_window;
  const uint32_t seb5 = wire::LayoutOf(wire::McpuUnit::kSeb5).data_window;
  const unsigned pass = enc_.lookAheadPassRcIndex != 0;
  enc_.variance_sum[pass] += r.read32(mb_input + offsetof(wire::HevcMbInputImage, variance_sum));
  CLogger::Print("VarSum %d VarMax %d VarMin %d\n", static_cast<int>(enc_.variance_sum[pass]),
                 enc_.variance_maximum, enc_.variance_minimum);
  // The divisor is the whole picture even after a run that stopped at a row, so the mean is
  // complete only once the frame is done. A picture size of zero gives 0 instead of a division by
  // zero.
  const uint32_t mbs = enc_.pic_width_in_mbs * enc_.pic_height_in_mbs;
  header.average_variance = mbs != 0 ? static_cast<uint32_t>(enc_.variance_sum[pass] / mbs) : 0;
  header.minimum_variance = enc_.variance_minimum;
  header.maximum_variance = enc_.variance_maximum;
  AdaptRcr5Offset();
  if (enc_.eStaticAreasLowQpSel != 0) {
    // These globals name the last encoder to pass here and borrow its buffer, which block_ssd_
    // still owns.
    g_LastBlkSSDClientID = static_cast<int32_t>(enc_.encoder_id);
    g_LastBlkSSDBuffer = block_ssd_ ? block_ssd_->data() : nullptr;
  }
  rcr5_kept_word_ = r.read32(wire::LayoutOf(wire::McpuUnit::kRcr5).data_window + kRcr5Kept);
  std::array<uint32_t, kSeb5Words> w{};
  for (uint32_t k = 0; k < kSeb5Words; ++k) w[k] = r.read32(seb5 + 4 * k);
  header.ui16_I_MbCnt += w[9];
  header.ui16_Inter_MbCnt += w[10];
  header.ui16_Skipped_MbCnt += w[15];
  header.ui32_BestInterSumSatd += w[12];
  header.ui32_BestIntraSumSatd += w[11];
  header.ui32_InterSumSatd += w[8];
  header.ui32_IntraSumSatd += w[7];
  // Replaced, not added: after a resumed picture this is the last run's count, while the header
  // holds the total.
  intra_count_[pass] = w[9];
  CLogger::Print("Droppable P Measure: residualBits = %d, intraCount = %d\n", w[1], w[9]);
  header.residual_bits += w[1];
  header.header_bits = enc_.header_bits;
  header.frame_number = current.frame_number;
  header.frame_type = static_cast<uint32_t>(current.frame_type);
  header.non_reference = current.references.IsThisFrameNonReference ? 1 : 0;
  if (enc_.eStaticAreasLowQpSel != 0) LowerStaticAreaQp(current, header);
  AverageStatistics(current, w);
  if (enc_.rate_control_flag != CENDRO_RC_OFF) BookPipeStatistics(w);
  if (enc_.bFlatAreaLowQpEn && current.frame_done) flat_area_measure_[pass] = w[23];
  CLogger::Print("- CHEVCController::hevcCollectDataFromCpus\n");
}

// Swaps, in place, the 32 bytes before the seam with the 32 after it. With encode_row_init at 34
// and 120 macroblocks across, p is 17 * 60 * 32 = 32640, so bytes 32608 to 32639 trade places with
// 32640 to 32671. A second call for the same run would undo the first.
void CHEVCController::stitchColoData(const HevcPipeContext& current) {
  constexpr uint32_t kHalf = 32;
  if (current.colocated_destination == 0) return;
  CLogger::Print("- CHEVCController::stitchColoData\n");
  const uint32_t size = ColocatedSize();
  // The run that resumed at a row wrote its first 32 bytes where the earlier run's last ones lie.
  const uint32_t p = (enc_.encode_row_init / 2) * (enc_.pic_width_in_mbs / 2) * kHalf;
  MappedMemory mapped(current.colocated_destination, size);
  // A start at row 0 gives p = 0, with nothing in front of it to swap.
  if (mapped.mapped() && p >= kHalf && p + kHalf <= size) {
    std::byte* at = mapped.bytes().data() + p;
    std::swap_ranges(at - kHalf, at, at);
  }
  CLogger::Print("- CHEVCController::stitchColoData\n");
}

// Acts on the mode word m left by the motion-estimation unit: 2 reports the counts in the header,
// 1 may raise lower_delta_qp_, and other values do neither. The CBP0 flags are handled in each
// case.
void CHEVCController::LowerStaticAreaQp(const HevcPipeContext& current,
                                        wire::CODED_DATA_HDR& header) {
  const hal::Window r = registers();
  const uint32_t m = r.read32(wire::LayoutOf(wire::McpuUnit::kMotionEst).data_window + 0x58);
  const uint32_t h = r.read32(wire::LayoutOf(wire::McpuUnit::kRcr5).data_window + 0x10);
  const uint32_t t = enc_.static_area.low_qp_mb_count;
  const bool intra = current.frame_type == FrameType::kI || current.frame_type == FrameType::kIdr;
  if (m == 2) {
    header.static_mb_count = t;
    if (!intra) header.low_qp_mb_count = h;
  } else if (m == 1 && base::Remainder(frame_counter_, idr_period_) >= 2 && !intra &&
             enc_.static_area.mode_word == 2) {
    // Percentages of t; the first one that h stays under sets the raise, from 4 for 15 down to 1
    // for 75. With t = 1000 and h = 200, the 150 fails and the 250 holds, so 3 is added. With t =
    // 0 nothing is.
    static constexpr uint32_t kShares[] = {15, 25, 50, 75};
    for (uint32_t i = 0; i < std::size(kShares); ++i) {
      if (uint64_t{h} < uint64_t{t} * kShares[i] / 100) {
        lower_delta_qp_ += static_cast<int32_t>(std::size(kShares) - i);
        break;
      }
    }
    // Applies even when no share matched, so a cap that has fallen pulls an older value down.
    lower_delta_qp_ = std::clamp(lower_delta_qp_, 0, data_rate_limit_ ? LowerQpCap() : 12);
  }
  const unsigned pass = enc_.lookAheadPassRcIndex != 0;
  CLogger::Print(
      "F %d SliceType %d qp %d prevqp %d LowerDeltaQP %d totalLowQPMB %d totalLowQPMBHasCBP %d\n",
      current.frame_number, static_cast<int>(current.slice.slice_type), enc_.qp[pass],
      enc_.previous_qp[pass], lower_delta_qp_, t, h);
  CollectCbp0Flags(current, header);
}

// Takes the CBP0 flags at up to three positions of a repeating window. Selection 2 hands them to
// the static-area task; the others count them here at once. count_reset says that the next set
// taken begins a new window, and it stays pending until a set is taken.
void CHEVCController::CollectCbp0Flags(const HevcPipeContext& current,
                                       wire::CODED_DATA_HDR& header) {
  StaticAreaState& area = enc_.static_area;
  const bool halved = enc_.width > 1920 || enc_.height > 1088;
  const uint32_t rows = halved ? enc_.pic_height_in_mbs / 2 : enc_.pic_height_in_mbs;
  // A 1920x1088 picture has 68 rows of 4 words, so 272 before the limit.
  const uint32_t n = std::min<uint32_t>(rows * area.words_per_row[2], kCbp0FlagWords);
  const StaticAreaSchedule& window = cbp0_schedule_;
  const uint32_t position = base::Remainder(cbp0_window_counter_, window.period);
  const bool sampled =
      position == window.start || position == window.second || position == window.third;
  const uint32_t flags = wire::LayoutOf(wire::McpuUnit::kRcr5).data_window + kRcr5Cbp0Flags;
  const hal::Window r = registers();
  const uint8_t non_reference = current.references.IsThisFrameNonReference ? 1 : 0;
  if (sampled && position == window.start) area.count_reset = true;  // A window begins.
  if (sampled && enc_.eStaticAreasLowQpSel == 2) {
    CLogger::Print(
        "IBDebug F %d process cbp0Cnt, IsThisFrameMarkedAsNonReferenceReturned = %d "
        "EncCommParams.bCbp0CntBufReset %d\n",
        current.frame_number, non_reference, area.count_reset);
    QueueCbp0Flags(current, n);
    // A repeated second sample stands for the third as well: the window still holds three.
    if (window.repeat && position == window.second && position != window.start)
      QueueCbp0Flags(current, n);
  } else if (sampled && cbp0_storage_) {
    CLogger::Print(
        "F %d process cbp0Cnt, bCbp0CntBufReset = %d IsThisFrameMarkedAsNonReferenceReturned = "
        "%d\n",
        current.frame_number, area.count_reset, non_reference);
    // The ring's first buffer serves as the scratch copy: it is idle on this path.
    const std::span<uint32_t> words(cbp0_storage_->data(), n);
    for (uint32_t i = 0; i < n; ++i) words[i] = r.read32(flags + 4 * i);
    StaticAreaGrid grid = StaticGrid();
    // The first set of a window passes 0 as the last argument, later ones 1. The frame count
    // restarts at 0 and the increment below then includes this set.
    if (area.count_reset) {
      CLogger::Print("IBDebug: ACCUMULATE RESET\n");
      AccumulateCbp0Cnts(grid, words, 0);
      area.count_reset = false;
      accumulated_cbp0_frames_ = 0;
    } else {
      CLogger::Print("IBDebug: ACCUMULATE NORMAL\n");
      AccumulateCbp0Cnts(grid, words, 1);
    }
    ++accumulated_cbp0_frames_;
    if (enc_.eStaticAreasLowQpSel == 3) header.cbp0_count = CalcAccumCPB0CntNMbs(enc_);
  }
  ++cbp0_window_counter_;
}

// Fills a free buffer from the registers before handing it over together with count_reset, which
// is cleared only after that; both early returns therefore leave the reset pending. The caller has
// limited count to kCbp0FlagWords.
void CHEVCController::QueueCbp0Flags(const HevcPipeContext& current, uint32_t count) {
  StaticAreaState& area = enc_.static_area;
  if (!static_task_) return;
  Cbp0FlagBuffer* buffer = static_task_->NextBuffer();
  // A full ring skips the frame; a window that was to begin here begins with the next buffer.
  if (buffer == nullptr) return;
  const hal::Window r = registers();
  const uint32_t flags = wire::LayoutOf(wire::McpuUnit::kRcr5).data_window + kRcr5Cbp0Flags;
  for (uint32_t i = 0; i < count; ++i) buffer->flags[i] = r.read32(flags + 4 * i);
  static_task_->Hand(*buffer, area.count_reset, current.frame_number);
  area.count_reset = false;
}

int32_t CHEVCController::LowerQpCap() const {
  const HevcPipeContext& current = context(enc_.pipe_context_id);
  // The QP includes the bit-depth extension: a 10-bit slice with init_qp_minus26 at 0 and
  // slice_qp_delta at 2 has 26 + 2 + 12 = 40, and the cap becomes 5 - 12 / 4 = 2.
  const int32_t qp = 26 + records_->pps.init_qp_minus26 + current.slice.slice_qp_delta +
                     6 * static_cast<int32_t>(records_->sps.bit_depth_luma_minus8);
  // Six steps up to QP 27, then one fewer every four QPs; none from 48.
  if (qp <= 27) return 6;
  if (qp >= 48) return 0;
  return 5 - (qp - 28) / 4;
}

// Moves rcr5_offset_ by a quarter of a QP step per run to bring the subset's share of the total
// between 75 and 85 percent: under that range it falls, above it rises, inside it holds. The
// limits are then applied from the current change in QP.
void CHEVCController::AdaptRcr5Offset() {
  const uint32_t rcr5 = wire::LayoutOf(wire::McpuUnit::kRcr5).data_window;
  const uint32_t total = registers().read32(rcr5 + kRcr5TotalCount);
  const uint32_t subset = registers().read32(rcr5 + kRcr5SubsetCount);
  const uint32_t blocks = enc_.pic_width_in_mbs * enc_.pic_height_in_mbs;
  // Counted blocks per 400 of the picture, rounded down. With 8160 blocks, 61 counted give 24400 /
  // 8160 = 2 and reset the offset, while 62 give 3 and do not.
  const uint64_t share = blocks != 0 ? uint64_t{total} * 400 / blocks : 0;
  int32_t& t = rcr5_offset_;
  if (frame_counter_ != 0 && share <= 2) {
    t = 0;
  } else if (uint64_t{subset} * 100 < uint64_t{total} * 75) {
    t -= kOffsetStep;
  } else if (uint64_t{subset} * 100 > uint64_t{total} * 85) {
    t += kOffsetStep;
  }
  const unsigned pass = enc_.lookAheadPassRcIndex != 0;
  const int32_t d = int32_t{enc_.qp[pass]} - int32_t{enc_.previous_qp[pass]};
  // A rise of 2 steps allows an offset of up to 32. An unchanged or falling QP allows 0, so the
  // offset cannot then stay positive.
  const int32_t cap = std::max(d >= static_cast<int32_t>(kOffsetQpJump) ? kOffsetCap : d * 16, 0);
  const int32_t floor = enc_.bit_depth == 10 ? kOffsetFloor10Bit : kOffsetFloor8Bit;
  t = std::min(cap, std::max(floor, t));
}

// Keeps running means in which the newest value weighs half. Frame 0 or a reset request starts
// them afresh, and the third statistic is replaced on every call. The span holds 30 words and
// reading starts at 24, so kAveragedStatistics may be at most 6.
void CHEVCController::AverageStatistics(const HevcPipeContext& current,
                                        std::span<const uint32_t> w) {
  constexpr unsigned kFirst = 24;
  const unsigned pass = enc_.lookAheadPassRcIndex != 0;
  std::array<int32_t, kAveragedStatistics>& kept = averaged_statistics_[pass];
  const bool restart = current.frame_number == 0 || current.reset_request;
  for (unsigned i = 0; i < kAveragedStatistics; ++i) {
    const auto value = static_cast<int32_t>(w[kFirst + i]);
    if (restart || i == 2) {
      kept[i] = value;
    } else if (i < 2) {
      // Signed halves, each rounded toward zero.
      kept[i] = value / 2 + kept[i] / 2;
    } else {
      // Halving before adding keeps the sum within 32 bits, at the price of the odd units: 5 and 7
      // give 2 + 3 = 5.
      kept[i] = static_cast<int32_t>((static_cast<uint32_t>(value) >> 1) +
                                     (static_cast<uint32_t>(kept[i]) >> 1));
    }
  }
}

// Bits and complexities add up over runs; the other statistics are replaced by the latest run's.
// pipe_frames_ has not advanced yet, so UpdateBits gets the index that
// ProcessRateControlAccumulateBits later uses for the finished frame.
void CHEVCController::BookPipeStatistics(std::span<const uint32_t> w) {
  const unsigned pass = enc_.lookAheadPassRcIndex != 0;
  const uint32_t rcr5 = wire::LayoutOf(wire::McpuUnit::kRcr5).data_window;
  if (use_cavlc_bits_) {
    rc_stats_.bitsFromCAVLC += w[0] + w[1];
    rate_control_->UpdateBits(pipe_frames_[pass], rc_stats_, Engine::kEntropyCoder, pass);
    CLogger::Print("CHEVCController:: Pipe frame_num = %d rcStatsParam.bitsFromCAVLC = %d\n",
                   pipe_frames_[pass], rc_stats_.bitsFromCAVLC);
  }
  CLogger::Print("shareMemSeb5.SATDIntraCodedLumaSum=%x\n", w[7]);
  rc_stats_.complexityIntra += w[7];
  rc_stats_.complexityInter += w[8];
  rc_stats_.statistic4 = w[10];
  rc_stats_.statistic5 = w[9];
  rc_stats_.frameBits = registers().read32(rcr5 + kRcr5FrameBits);
  rc_stats_.statistic7 = registers().read32(rcr5 + kRcr5Statistic);
}

}  // namespace cendro
