// Adaptive QP of an H.264 frame, as the encoder CPUs take it: static areas (MBs that stayed
// without coefficients get LowerDeltaQP less, from a map in MotionEst memory), the per-MB QP
// offsets by luma variance, and flat areas. Each frame's parameter blocks are decided from what
// the units reported for the frames before; after the pipe, the reports are booked here.
//
// Without the frame-distance state the CBP0 flags of every frame are counted, three frames to a
// map (the counters hold 0 to 3): a map is made at the pipe start of every third frame from the
// three frames before it, and the counts then start again. With it (fewer non-droppable frames a
// second than frames) only the last frame before each reference frame is sampled, and each
// reference frame may take a map; it gets one, with its lower QP, once three sampled frames
// stand behind it.
#include <algorithm>
#include <array>
#include <bit>
#include <cstring>

#include "base/arithmetic.h"
#include "cendro2/avc/CAVCController.h"
#include "cendro2/avc/adaptive_qp_rules.h"
#include "cendro2/pipe/static_area.h"
#include "vrn/core/CLogger.h"

namespace cendro {
namespace {

namespace avc = wire::avc;

/// Frames whose CBP0 flags make one map.
constexpr uint32_t kCountedFrames = 3;
// Values of map_mode in the MotionEst block. 0 marks a frame without a map, whose counts
// CollectStaticAreas does not store.
constexpr uint32_t kMapModeComputed = 1, kMapModeHost = 2;
// With selection 3, this mode word ends the counting of CBP0 flags in CollectStaticAreas.
constexpr uint32_t kStaticModeWordDone = 3;

/// The QP cap of extreme-luma modulation for QP 0 to 51.
constexpr uint32_t LumaQpCap(uint32_t qp) {
  // Below 20 the QP is its own cap. From 20 to 26 the cap is flat at 20, then it gains one for
  // each band of five QPs: 33 gives 22, and 47 to 51 give 25.
  if (qp < 20) return qp;
  if (qp <= 26) return 20;
  if (qp <= 31) return 21;
  if (qp <= 36) return 22;
  if (qp <= 41) return 23;
  if (qp <= 46) return 24;
  return 25;
}
static_assert(LumaQpCap(19) == 19 && LumaQpCap(27) == 21 && LumaQpCap(51) == 25);

bool IsIntraType(FrameType type) { return type == FrameType::kI || type == FrameType::kIdr; }

}  // namespace

StaticAreaGrid CAVCController::StaticGrid() {
  return StaticGridOf(enc_.pic_width_in_mbs, enc_.pic_height_in_mbs, Codec::kH264);
}

// Words of one bit map of the picture. At half resolution an odd row count rounds up, so 45 MB
// rows need 23 map rows. The cap at kStaticMapWords is what lets CountCbp0Flags read this many
// words into a fixed array on the stack.
uint32_t CAVCController::StaticMapWords() const {
  const StaticAreaState& area = enc_.static_area;
  const uint32_t rows =
      area.half_resolution ? (enc_.pic_height_in_mbs + 1) / 2 : enc_.pic_height_in_mbs;
  return std::min<uint32_t>(rows * area.words_per_row[0], kStaticMapWords);
}

// Chooses lower_delta_qp_ and the map fields of the MotionEst block for this frame. FillQpTables
// and FillFlatAreas read lower_delta_qp_, so this must run before them. A restarted frame returns
// at once and leaves the member and the block as they are, since the choice belongs to the frame's
// first run.
void CAVCController::ModulateStaticAreas(const wire::CENDRO_PICMGMT_PARAMS& picture,
                                         avc::MotionEstBlock& me) {
  const FrameRecord& frame = enc_.frames[enc_.pipe_context_id];
  if (!enc_.qp_modulation_enable || frame.restarted) return;
  const uint32_t select = enc_.eStaticAreasLowQpSel;
  if (select == 0) {
    lower_delta_qp_ = 0;
    return;
  }
  if (select == 3) {
    ModulateHostStaticAreas(picture, me);
    return;
  }
  StaticAreaState& area = enc_.static_area;
  // Any non-zero pass index becomes slot 1. The two slots hold separate QP histories, so the
  // difference from previous_qp compares frames of the same slot.
  const unsigned slot = enc_.lookAheadPassRcIndex != 0;
  const auto qp = static_cast<int32_t>(enc_.qp[slot]);
  const auto previous_qp = static_cast<int32_t>(enc_.previous_qp[slot]);
  const uint32_t N = enc_.pic_width_in_mbs * enc_.pic_height_in_mbs;
  const bool non_reference = enc_.references[enc_.pipe_context_id].non_reference != 0;
  CLogger::Log(
      "------ pipeDoneFrmNumWrap = %d, lowerMbQpFrmNum = %d , eFrmType = %d, fnumdrv = %d\n",
      pipe_done_frames_, lower_qp_frame_, static_cast<int>(frame.frame_type), frame.frame_number);
  // With the frame-distance state each reference frame except number 0 may take a map. Otherwise
  // pipe_done_frames_, which runs 0, 1, 2 and round again, has to meet lower_qp_frame_, and that
  // happens for one frame in three.
  const bool new_map = area.active ? !non_reference && frame.frame_number != 0
                                   : pipe_done_frames_ == lower_qp_frame_;
  // More than half of the picture is static. With 8160 MBs a count of 4080 is still accepted and
  // 4081 is not. The product is formed in 64 bits, so it cannot wrap.
  const bool too_static = uint64_t{area.static_mb_count} * 2 > N;
  if (!new_map) {
    // An intra frame between two maps uses the last map again, with the bare step as its offset.
    // Frame 0 is left out, as no frame before it has been counted.
    if (IsIntraType(frame.frame_type) && frame.frame_number != 0) {
      me.map_mode = kMapModeComputed;
      WriteLowerQpMap(StaticGrid(), registers().at(avc::kLowerQpMap));
      if (select == 1) me.map_valid = 1;
      lower_delta_qp_ = too_static ? 0 : static_cast<int32_t>(area.step);
      CLogger::Log(
          "F %d qp %d prevqp %d LowerDeltaQP %d totalLowQPMB %d mbinputMem.qpModData.LowerDeltaQP "
          "%d\n",
          frame.frame_number, qp, previous_qp, lower_delta_qp_, area.static_mb_count,
          lower_delta_qp_);
    } else {
      lower_delta_qp_ = 0;
    }
    return;
  }
  const bool intra_slice = slice_->slice_type == SliceType::kI;
  // An inter frame's offset is measured from the previous frame's QP. With qp 30, previous_qp 27
  // and step 4 it is 30 - 27 + 4 = 7, so static MBs get 23, which is 4 under the previous QP
  // whatever the frame's own QP did. An intra slice takes the step alone.
  lower_delta_qp_ = intra_slice && frame.frame_number != 0
                        ? static_cast<int32_t>(area.step)
                        : qp - previous_qp + static_cast<int32_t>(area.step);
  // With the frame-distance state a reference frame comes every period but a window every three
  // sampled frames: a map is sent only for a full window, and a frame before it gets none.
  bool answered = !area.active;
  if (select == 1 && (answered || window_frames_ == kCountedFrames)) {
    StaticAreaGrid grid = StaticGrid();
    (void)CalculateLowerMbQpFlag(grid, registers());
    me.map_valid = 1;
    // Tells CountCbp0Flags to start the counts again with the next sampled frame instead of adding
    // to those that made this map.
    area.count_reset = true;
    answered = true;
  }
  // The selection is tested first because TakeTaskMap drops the mark of a full window, which
  // another selection must not use up.
  if (select == 2 && TakeTaskMap()) {
    WriteLowerQpMap(StaticGrid(), registers().at(avc::kLowerQpMap));
    answered = true;
  }
  // One map answers all the requests raised since the last decision, however many frames were
  // sampled.
  if (answered) area.answers = area.requests;
  // Read afresh from the state, since too_static was taken before the map calls above.
  if (uint64_t{area.static_mb_count} * 2 > N) lower_delta_qp_ = 0;
  CLogger::Log(
      "F %d qp %d prevqp %d LowerDeltaQP %d totalLowQPMB %d meMem.LowerDeltaQP %d "
      "IsThisFrameMarkedAsNonReference=%d\n",
      frame.frame_number, qp, previous_qp, lower_delta_qp_, area.static_mb_count, lower_delta_qp_,
      non_reference ? 1 : 0);
  if (answered) me.map_mode = kMapModeComputed;
  // Without a new map the offset would apply to MBs chosen from old counts, so it is dropped. This
  // concerns the frame-distance state alone: without it, answered is true from the start.
  if (area.active && (!answered || area.answers < area.requests)) lower_delta_qp_ = 0;
  // Both counters cover the time from one decision to the next. CountCbp0Flags and
  // HandCbp0FlagsToTask raise the requests again.
  area.requests = 0;
  area.answers = 0;
}

// Selection 3, where the host steers the feature through mode_word. Word 2 takes the offset, the
// share limit and the map option from the ENCODE. Word 1 sets the map mode and returns before any
// of these are read.
void CAVCController::ModulateHostStaticAreas(const wire::CENDRO_PICMGMT_PARAMS& picture,
                                             avc::MotionEstBlock& me) {
  StaticAreaState& area = enc_.static_area;
  const wire::CENDRO_PICMGMT_RC_UPDATE_DATA& rc = picture.rc_update;
  const uint32_t N = enc_.pic_width_in_mbs * enc_.pic_height_in_mbs;
  if (area.mode_word == 1) {
    me.map_mode = kMapModeComputed;
    return;
  }
  if (area.mode_word != 2) {
    lower_delta_qp_ = 0;
    return;
  }
  // The present flag chooses between writing the map as it stands and first computing one from the
  // counted flags.
  if (rc.static_map_present != 0) {
    WriteLowerQpMap(StaticGrid(), registers().at(avc::kLowerQpMap));
  } else {
    StaticAreaGrid grid = StaticGrid();
    (void)CalculateLowerMbQpFlag(grid, registers());
  }
  me.map_mode = kMapModeHost;
  // The limit is a percentage of the picture. With 8160 MBs and a limit of 60 it lies at 4896 MBs,
  // and one static MB more turns the offset to 0. Both products are 64 bits wide.
  lower_delta_qp_ = uint64_t{area.static_mb_count} * 100 > uint64_t{N} * rc.static_share_limit
                        ? 0
                        : static_cast<int32_t>(rc.static_lower_delta_qp);
  me.map_option = rc.static_map_option;
}

// Fills the variance tables and moves the flat areas' offset along with the frame QP. It needs
// lower_delta_qp_ from ModulateStaticAreas and must itself run before FillFlatAreas, which reads
// table_a and FlatAreasDeltaQP.
void CAVCController::FillQpTables(const wire::CENDRO_PICMGMT_PARAMS& picture,
                                  avc::QpModulationData& data) {
  const FrameRecord& frame = enc_.frames[enc_.pipe_context_id];
  const uint32_t N = enc_.pic_width_in_mbs * enc_.pic_height_in_mbs;
  const unsigned slot = enc_.lookAheadPassRcIndex != 0;
  const auto qp = static_cast<int32_t>(enc_.qp[slot]);
  const auto previous_qp = static_cast<int32_t>(enc_.previous_qp[slot]);
  data.LowerDeltaQP = lower_delta_qp_;
  data.avg_var_filtered = enc_.avg_var_filtered;
  if (enc_.host_qp_lut_this_frame) {
    std::memcpy(data.table_a, picture.rc_update.host_qp_table_a, sizeof data.table_a);
    std::memcpy(data.table_b, picture.rc_update.host_qp_table_b, sizeof data.table_b);
  } else {
    const uint32_t v = enc_.avg_var_filtered;
    // Twice the QP decrease averaged over the picture, rounded to nearest. An offset of 4 on 3000
    // static MBs of 8160 gives (24000 + 4080) / 8160 = 3. A negative offset becomes 0 before the
    // unsigned division, and a picture without MBs gives row 0.
    const int64_t lowered = int64_t{lower_delta_qp_} * enc_.static_area.static_mb_count * 2 + N / 2;
    const auto row = static_cast<uint32_t>(
        base::DivideOrZero(static_cast<uint64_t>(std::max<int64_t>(lowered, 0)), uint64_t{N}));
    const bool typed = frame.frame_type != FrameType::kI;
    // v / 14 rounded to nearest and held at 7: v = 50 gives 57 / 14 = 4, and from 105 on the cap
    // applies. A kI frame takes the fixed counts 4 and 6 instead.
    const uint32_t count_a = typed ? (v + 7 < 112 ? (v + 7) / 14 : 7) : 4;
    const uint32_t count_b = typed ? 8 : 6;
    std::array<int32_t, 16> a;
    std::array<uint32_t, 8> b;
    generateQpLut(v, a, b, row, count_a, count_b);
    std::ranges::copy(a, data.table_a);
    std::ranges::copy(b, data.table_b);
  }
  FlatAreaState& flat = enc_.flat_area;
  // Uses the last report of CollectFlatAreas. While flat MBs take a smaller share of the bits,
  // weighted by 1.1, than of the MBs, and no decrease is pending, their offset follows the frame
  // QP: from 28 to 30 it grows by 2. The tests on cavlc_bits and N guard the two divisions.
  if (enc_.bFlatAreaLowQpEn && flat.decFlatAreasDeltaQP == 0 && flat.cavlc_bits != 0 && N != 0) {
    const double bits_share = flat.FlatMBBits * 1.1 / flat.cavlc_bits;
    const double mb_share = static_cast<double>(flat.FlatMBCount[slot]) / N;
    if (bits_share < mb_share) flat.FlatAreasDeltaQP += qp - previous_qp;
  }
  // A falling frame QP can push the sum below zero. The offset is a decrease, so it stops at 0.
  flat.FlatAreasDeltaQP = std::max(flat.FlatAreasDeltaQP, 0);
}

// Hands the flat-area offset and the limits derived from table_a to the unit. The table and the
// offset must already be final, so FillQpTables comes first.
void CAVCController::FillFlatAreas(avc::QpModulationData& data) {
  if (!enc_.bFlatAreaLowQpEn) return;
  const FrameRecord& frame = enc_.frames[enc_.pipe_context_id];
  const unsigned slot = enc_.lookAheadPassRcIndex != 0;
  const auto qp = static_cast<int32_t>(enc_.qp[slot]);
  FlatAreaState& flat = enc_.flat_area;
  if (enc_.bExtremeLumaQPModEn) data.luma_qp_cap = LumaQpCap(static_cast<uint32_t>(qp));
  // Counts the entries before the first negative one. The bound of 16 ends the search in a table
  // without negative entries, and j then is 16.
  int32_t j = 0;
  while (j < 16 && data.table_a[j] >= 0) ++j;
  const auto limit =
      static_cast<int32_t>(IsIntraType(frame.frame_type) ? flat.low_limit : flat.high_limit);
  // The QP left after j steps, held between 0 and the frame type's limit. With qp 30, j = 8 and a
  // limit of 15 the floor is 15, not 22.
  const int32_t floor = std::min(std::max(qp - j, 0), limit);
  data.FlatAreasDeltaQP = flat.FlatAreasDeltaQP;
  data.flat_qp_floor = static_cast<uint32_t>(floor);
  // Without an entry before the first negative one the unit gets no threshold.
  if (j > 0) {
    // In that example qp - floor is 15 and j - 1 is 7, so the steps differ and the flag is 1. The
    // flag needs at least two entries. The offset below becomes 30 - (7 + 15) = 8.
    data.flat_step_differs = j - 1 > 0 && qp - floor != j - 1 ? 1 : 0;
    data.flat_threshold = data.table_a[j - 1];
    data.flat_threshold_low = data.table_a[j - 1] - 3;
    data.flat_qp_offset = qp - (j - 1 + floor);
  }
  const uint32_t N = enc_.pic_width_in_mbs * enc_.pic_height_in_mbs;
  CLogger::Log(
      "flatAreaDebug pipe start: F %d qp %d prevqp %d totalLowQPMB %d LowerDeltaQP %d "
      "uAveQPDecrease %d\n",
      frame.frame_number, qp, enc_.previous_qp[slot], enc_.static_area.static_mb_count,
      lower_delta_qp_,
      static_cast<int>(
          base::DivideOrZero(uint64_t{static_cast<uint32_t>(std::max(lower_delta_qp_, 0))} *
                                 enc_.static_area.static_mb_count,
                             uint64_t{N})));
  CLogger::Log("flatAreaDebug pipe start: F %d avg_var_filtered %d decFlatAreasDeltaQP %d\n",
               frame.frame_number, enc_.avg_var_filtered, flat.decFlatAreasDeltaQP);
}

// Books what the MotionEst unit reported. It can run for a part of a frame: the step and counts
// are taken from each run, while the flags and the frame counters wait for frame_done.
void CAVCController::CollectStaticAreas(const avc::MotionEstBlock& me, wire::CODED_DATA_HDR& header,
                                        bool frame_done) {
  const FrameRecord& frame = enc_.frames[enc_.pipe_context_id];
  StaticAreaState& area = enc_.static_area;
  const uint32_t select = enc_.eStaticAreasLowQpSel;
  const uint32_t N = enc_.pic_width_in_mbs * enc_.pic_height_in_mbs;
  const unsigned slot = enc_.lookAheadPassRcIndex != 0;
  const uint32_t s = me.static_mb_count, c = me.low_qp_mb_count;
  const bool intra = IsIntraType(frame.frame_type);
  if (me.map_mode == kMapModeHost) {
    header.static_mb_count = s;
    if (!intra) header.low_qp_mb_count = c;
  } else if (me.map_mode == kMapModeComputed && !intra && uint64_t{s} * 2 <= N) {
    area.step = NextStaticStep(area.step, s, c);
  }
  // The counts describe the map of the frame that had one.
  if (me.map_mode != 0) {
    area.static_mb_count = s;
    area.low_qp_mb_count = c;
  }
  CLogger::Log(
      "F %d SliceType %d qp %d prevqp %d LowerDeltaQP %d totalLowQPMB %d totalLowQPMBHasCBP %d\n",
      frame.frame_number, static_cast<int>(slice_->slice_type), enc_.qp[slot],
      enc_.previous_qp[slot], lower_delta_qp_, s, c);
  // The flags cover the whole picture once its last context is done.
  if (frame_done && (select == 1 || (select == 3 && area.mode_word != kStaticModeWordDone)))
    CountCbp0Flags(header);
  if (frame_done && select == 2) HandCbp0FlagsToTask();
  if (frame_done) {
    // An intra frame starts the distance again at 1. With a ratio of 3 the frames after it get 2,
    // 0, 1 and so on. A ratio of 0 counts as 1, which keeps the divisor from being zero.
    area.distance_counter = intra ? 1
                                  : static_cast<uint32_t>(base::Remainder(
                                        area.distance_counter + 1, std::max(area.ratio, 1u)));
    // Advances once per finished frame, so a frame coded in several runs counts as one in the
    // three-frame cycle.
    pipe_done_frames_ = (pipe_done_frames_ + 1) % kCountedFrames;
  }
}

// Adds the frame's CBP0 flags to the per-MB counters. With the frame-distance state only the last
// frame of a period is read: at a ratio of 2 the period counter goes from 0 to 1 on the first
// frame, and the second one ends the period and is sampled.
void CAVCController::CountCbp0Flags(wire::CODED_DATA_HDR& header) {
  StaticAreaState& area = enc_.static_area;
  const bool period_end = !area.active || area.period_counter + 1 >= area.ratio;
  if (period_end) {
    CLogger::Log("===== process cbp0Cnt, bCbp0CntBufReset = %d \n", area.count_reset ? 1 : 0);
    // Left uninitialised: the loop fills the first words entries, and the span passed on ends
    // there.
    std::array<uint32_t, kStaticMapWords> flags;
    const uint32_t words = StaticMapWords();
    for (uint32_t i = 0; i < words; ++i) flags[i] = registers().read32(avc::kCbp0Flags + 4 * i);
    StaticAreaGrid grid = StaticGrid();
    // Selection 1 counts in windows of three sampled frames, so that no counter passes 3.
    const bool opens = enc_.eStaticAreasLowQpSel == 1 && OpenWindowFrame(area.count_reset);
    // The last argument is 0 for the frame that opens a window and 1 for those added to it.
    // OpenWindowFrame runs for selection 1 alone, so the other selections do not move
    // window_frames_ here.
    AccumulateCbp0Cnts(grid, std::span(flags.data(), words), area.count_reset || opens ? 0 : 1);
    area.count_reset = false;
    if (enc_.eStaticAreasLowQpSel == 3) header.cbp0_count = CalcAccumCPB0CntNMbs(enc_);
    // ModulateStaticAreas has to meet this with a new map before it lowers the QP in the
    // frame-distance state.
    ++area.requests;
  }
  area.period_counter = period_end ? 0 : area.period_counter + 1;
}

// Stores the CAVLC unit's report on flat MBs and derives from it the decrease that stops or
// reverses their offset. The stored values are read again by FillQpTables at the next pipe start.
void CAVCController::CollectFlatAreas(const avc::CavlcBlock& cavlc, bool sps_pps_bits) {
  const FrameRecord& frame = enc_.frames[enc_.pipe_context_id];
  FlatAreaState& flat = enc_.flat_area;
  const unsigned slot = enc_.lookAheadPassRcIndex != 0;
  const uint32_t N = enc_.pic_width_in_mbs * enc_.pic_height_in_mbs;
  const auto qp = static_cast<int32_t>(enc_.qp[slot]);
  const auto type = static_cast<uint32_t>(frame.frame_type);
  flat.MaxSSDYForFlatAreas = cavlc.flat_max_ssd;
  flat.FlatMBBits = cavlc.flat_mb_bits;
  flat.FlatMBCount[slot] = cavlc.flat_mb_count;
  flat.cavlc_bits =
      cavlc.slice_header_bits + cavlc.residual_bits + (sps_pps_bits ? enc_.header_bits : 0);
  // Shifted from the oldest entry down. In the other order the newest value would overwrite the
  // whole history.
  flat.last_delta_qps[2] = flat.last_delta_qps[1];
  flat.last_delta_qps[1] = flat.last_delta_qps[0];
  // The QP taken off over all MBs: 8160 MBs at qp 30 with a sum of 220320 average 27 and give
  // 24480. It is positive when the MBs ran below the frame's QP.
  flat.last_delta_qps[0] = static_cast<int32_t>(int64_t{N} * qp - cavlc.sum_mb_qps);
  const double avgqp = N != 0 ? static_cast<double>(cavlc.sum_mb_qps) / N : 0.0;
  double avgDeltaQps = 0;
  int32_t decrease = 0;
  if (type <= 1) {
    // A kI frame sets the base that GrowFlatAreas compares later distortion with, at 90 per cent
    // of its own maximum: 1000 gives 900.
    if (frame.frame_type == FrameType::kI)
      flat.BaseMaxSSDYForFlatAreas = static_cast<uint32_t>(0.9 * flat.MaxSSDYForFlatAreas);
  } else {
    const int64_t sum =
        int64_t{flat.last_delta_qps[0]} + flat.last_delta_qps[1] + flat.last_delta_qps[2];
    // Average QP decrease per MB over three frames. Three entries of 24480 with 8160 MBs give
    // 73440 / 24480 = 3.0.
    avgDeltaQps = N != 0 ? static_cast<double>(sum) / (3.0 * N) : 0.0;
    decrease = FlatAreaDecrease(flat.avgQpDevThreshold, avgDeltaQps);
  }
  flat.decFlatAreasDeltaQP = decrease;
  CLogger::Log(
      "flatAreaDebug PipeDone: F %d qp %d avgqp %5.2f avgDeltaQps %5.2f decFlatAreasDeltaQP %d\n",
      frame.frame_number, qp, avgqp, avgDeltaQps, decrease);
  if (type >= 2 && flat.FlatMBCount[slot] != 0) GrowFlatAreas(flat, slot, N, decrease);
  CLogger::Log(
      "flatAreaDebug PipeDone: F %d qp %d prevqp %d MaxSSDYForFlatAreas %d "
      "BaseMaxSSDYForFlatAreas %d\n",
      frame.frame_number, qp, enc_.previous_qp[slot], flat.MaxSSDYForFlatAreas,
      flat.BaseMaxSSDYForFlatAreas);
  const double count_share = N != 0 ? 100.0 * flat.FlatMBCount[slot] / N : 0.0;
  const double bits_share = flat.cavlc_bits != 0 ? 100.0 * flat.FlatMBBits / flat.cavlc_bits : 0.0;
  CLogger::Log(
      "flatAreaDebug PipeDone: F %d FlatMBCount (%d/%d=%5.2f%%) FlatMBBits (%d/%d=%5.2f%%) "
      "EncCommParams.FlatAreasDeltaQP %d\n",
      frame.frame_number, flat.FlatMBCount[slot], N, count_share, flat.FlatMBBits, flat.cavlc_bits,
      bits_share, flat.FlatAreasDeltaQP);
  CLogger::Log(
      "flatAreaDebug PipeDone: F %d bitsFromCAVLC %d headerBits %d residualBits %d sumMbQps %d\n",
      frame.frame_number, flat.cavlc_bits, cavlc.slice_header_bits, cavlc.residual_bits,
      cavlc.sum_mb_qps);
  CLogger::Log(
      "flatAreaDebug PipeDone: F %d qp %d avgQpDevThreshold %.4f avgDeltaQps %.4f "
      "decFlatAreasDeltaQP %d\n",
      frame.frame_number, qp, static_cast<double>(flat.avgQpDevThreshold), avgDeltaQps, decrease);
  CLogger::Log(
      "flatAreaDebug PipeDone: F %d %d %d FlatMBCount %d FlatMBBits %d FlatAreasDeltaQP %d\n",
      frame.frame_number, type, qp, flat.FlatMBCount[slot], flat.FlatMBBits, flat.FlatAreasDeltaQP);
}

// Raises the offset while the flat MBs are cheap but distorted, and lowers it by the decrease or
// when their distortion is small. The caller makes sure that there are flat MBs.
void CAVCController::GrowFlatAreas(FlatAreaState& flat, unsigned slot, uint32_t N,
                                   int32_t decrease) {
  const double bits_share = flat.cavlc_bits != 0 ? flat.FlatMBBits * 1.1 / flat.cavlc_bits : 0.0;
  const double mb_share = static_cast<double>(flat.FlatMBCount[slot]) / N;
  const uint64_t ssd = flat.MaxSSDYForFlatAreas, base = flat.BaseMaxSSDYForFlatAreas;
  if (decrease == 0 && bits_share < mb_share) {
    // Each doubling over the base adds one more. With a base of 900, an ssd of 1000 adds 1, 2000
    // adds 2, 4000 adds 3 and 8000 adds 4. The products are 64 bits wide, so 8 * base cannot wrap.
    if (ssd > 8 * base) {
      flat.FlatAreasDeltaQP += 4;
    } else if (ssd > 4 * base) {
      flat.FlatAreasDeltaQP += 3;
    } else if (ssd > 2 * base) {
      flat.FlatAreasDeltaQP += 2;
    } else if (ssd > base) {
      flat.FlatAreasDeltaQP += 1;
    }
  }
  // Stands outside the branch above, so it also applies in a frame with a decrease, and both are
  // then taken off before the result stops at 0.
  if (2 * ssd < base) flat.FlatAreasDeltaQP -= 1;
  flat.FlatAreasDeltaQP = std::max(flat.FlatAreasDeltaQP - decrease, 0);
}

// The window state is cleared before the task starts, so that a window filled earlier is not taken
// for one of the new task. The other selections keep their counters.
void CAVCController::StartStaticAreaTask() {
  if (enc_.eStaticAreasLowQpSel == 2) {
    pipe_done_frames_ = 0;
    window_frames_ = 0;
    task_window_full_ = false;
  }
  StartStaticAreas(StaticGrid());
}

// Selection 2: copies the flags into a buffer and leaves the counting to the task. The period
// counter moves on before any return that follows it, so sampling keeps its rhythm even when a
// frame is not handed over.
void CAVCController::HandCbp0FlagsToTask() {
  if (!static_task_) return;
  StaticAreaState& area = enc_.static_area;
  const FrameRecord& frame = enc_.frames[enc_.pipe_context_id];
  // With the frame-distance state only the last frame of a period is sampled.
  const bool period_end = !area.active || area.period_counter + 1 >= area.ratio;
  area.period_counter = period_end ? 0 : area.period_counter + 1;
  if (!period_end) return;
  CLogger::Log("F %d process cbp0Cnt, IsThisFrameMarkedAsNonReferenceReturned = %d\n",
               frame.frame_number, enc_.references[enc_.pipe_context_id].non_reference);
  Cbp0FlagBuffer* const buffer = static_task_->NextBuffer();
  // With no buffer to be had the sample is dropped before the request and the window are counted,
  // so the window waits for another frame.
  if (buffer == nullptr) return;
  // Bounded by the buffer too, whose size is given in bytes while the flags are words of four.
  const uint32_t words =
      std::min<uint32_t>(StaticMapWords(), _CavlcCbp0FlagBufQueueType::kBufferBytes / 4);
  for (uint32_t i = 0; i < words; ++i)
    buffer->flags[i] = registers().read32(avc::kCbp0Flags + 4 * i);
  ++area.requests;
  const bool opens = OpenWindowFrame(false);
  // Set by the third frame of a window. A further frame opens a new window and clears the mark,
  // even when no frame took the map in between.
  task_window_full_ = window_frames_ == kCountedFrames;
  static_task_->Hand(*buffer, opens, frame.frame_number);
}

// Steps through a window of three sampled frames and tells whether this one opens it:
// window_frames_ goes 0, 1, 2, 3 and then back to 1. With force the window starts again from any
// position.
bool CAVCController::OpenWindowFrame(bool force) {
  const bool opens = force || window_frames_ == 0 || window_frames_ == kCountedFrames;
  window_frames_ = opens ? 1 : window_frames_ + 1;
  return opens;
}

// Gives a map at most once for each full window. The mark is cleared before the map is asked for,
// so a failed attempt is not repeated until another window is full.
bool CAVCController::TakeTaskMap() {
  if (!task_window_full_) return false;
  task_window_full_ = false;
  return TakeStaticAreaTaskMap(enc_.static_area.static_mb_count);
}

}  // namespace cendro
