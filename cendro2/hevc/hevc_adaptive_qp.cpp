// The HEVC controller's per-frame adaptive quantisation, decided while the micro-processors'
// images are built: the static-area low-QP map and its send mode, the variance look-ups, the
// flat-area, ultra-flat, low-variance and de-ringing controls. The block counts that steer them
// are those the units reported for the previous frame: the averaged picture statistics (low-
// variance, de-ringing and two further block counts, in that order), the flat-area measure and
// the intra count.
#include <algorithm>
#include <array>
#include <cmath>
#include <cstring>

#include "base/arithmetic.h"
#include "cendro2/hevc/hevc_mcpu_frame.h"
#include "cendro2/hevc/hevc_qp_tables.h"
#include "cendro2/pipe/static_area.h"
#include "cendro2/wire/encoder_registers.h"
#include "cendro2/wire/mcpu_units.h"
#include "vrn/core/CLogger.h"

namespace cendro {
namespace {

/// Flat-area QP (TF) and QP limit (TL), indexed by QP - qpOffset + 12.
constexpr auto kFlatAreaQp = std::to_array<uint8_t>(
    {0,  0,  0,  0,  0,  0,  0,  0,  0,  0,  0,  0,  0,  1,  2,  3,  4,  5,  6,  7,  8,  9,
     10, 11, 12, 13, 14, 14, 15, 15, 16, 16, 17, 17, 18, 18, 19, 19, 20, 20, 21, 21, 21, 21,
     22, 22, 22, 22, 22, 23, 23, 23, 23, 23, 24, 24, 24, 24, 24, 25, 25, 25, 25, 25});
// Pins two entries to their place: index 26 is a QP 14 above the offset, index 39 one 27 above it.
static_assert(kFlatAreaQp.size() == 64 && kFlatAreaQp[26] == 14 && kFlatAreaQp[39] == 20);
constexpr auto kQpLimit = std::to_array<uint8_t>(
    {0,  0,  0,  0,  0,  0,  0,  0,  0,  0,  0,  0,  0,  1,  2,  3,  4,  5,  6,  7,  8,  9,
     10, 11, 12, 13, 14, 15, 15, 16, 17, 18, 18, 19, 20, 21, 21, 22, 22, 23, 24, 24, 25, 25,
     26, 26, 26, 27, 27, 27, 28, 28, 28, 29, 29, 29, 29, 29, 30, 30, 30, 30, 30, 30});
static_assert(kQpLimit.size() == 64 && kQpLimit[27] == 15 && kQpLimit[52] == 28);
/// De-ringing (TD) by unpredictability and de-ringing share.
constexpr uint8_t kDeringing[8][8] = {{2, 2, 2, 2, 2, 2, 2, 2}, {2, 2, 2, 2, 2, 2, 2, 2},
                                      {2, 2, 2, 2, 2, 2, 3, 3}, {2, 2, 2, 2, 2, 3, 4, 5},
                                      {2, 2, 2, 2, 3, 4, 5, 6}, {2, 2, 2, 2, 3, 5, 6, 7},
                                      {2, 2, 2, 3, 4, 6, 7, 8}, {2, 2, 2, 3, 4, 6, 8, 9}};
/// Low variance (TV): 8 on and above the anti-diagonal, falling to 1 at the far corner.
constexpr uint32_t LowVarianceMode(uint32_t i, uint32_t j) {
  // Both indices must be at most 7, or the unsigned subtraction would wrap and the minimum would
  // return 8. The caller caps them.
  return std::min<uint32_t>(8, 15 - i - j);
}
static_assert(LowVarianceMode(7, 7) == 1 && LowVarianceMode(3, 4) == 8);

constexpr uint32_t kQpTableBias = 12;
// Looks up by the distance above the offset and adds the offset back. QP 30 with offset 0 reads
// index 42, which is 21 in the flat-area table. Up to 14 above the offset both tables return the
// QP itself, and a QP below the offset yields the offset. The signed 64-bit index lets the clamp
// catch a negative distance.
uint32_t FromTable(const std::array<uint8_t, 64>& table, uint32_t qp, uint32_t offset) {
  const int64_t index = int64_t{qp} - offset + kQpTableBias;
  return offset + table[std::clamp<int64_t>(index, 0, 63)];
}

}  // namespace

// Settles the mode, derives a starting delta and lets ApplyIbMode refine or replace it, so these
// steps cannot change places. Selection 3 leaves early with the host's map, and selection 0
// touches nothing.
void CHEVCController::ChooseStaticAreaMode(const wire::CENDRO_PICMGMT_PARAMS& picture,
                                           McpuImages& images) {
  const HevcPipeContext& current = context(enc_.pipe_context_id);
  const uint32_t select = enc_.eStaticAreasLowQpSel;
  Print("------ estaticarea low qp sel = %d \n", select);
  if (select == 0) return;
  const wire::CENDRO_PICMGMT_RC_UPDATE_DATA& rc = picture.rc_update;
  if (select == 3) {
    TakeHostStaticMap(rc, images.motion_est);
    return;
  }
  ChooseIbMode(select, rc.reset_request != 0);
  if (enc_.rate_control_flag == CENDRO_RC_ON && rate_control_ != nullptr) {
    // The starting delta grows with the initial I QP, held between 3 and 9: with no bit-depth
    // offset, a QP of 28 gives 7, 20 gives 3 and 40 gives 9.
    const int32_t initial = static_cast<int32_t>(rate_control_->settings().qpInitI);
    lower_delta_qp_ =
        std::min(std::max(initial - static_cast<int32_t>(qp_bit_depth_offset_) - 21, 3), 9);
  }
  Print("IBDebug F %d: IBMODE %d accumCpb0Cnts %d temporalID %d\n", current.frame_number, ib_mode_,
        accumulated_cbp0_frames_, current.slice.TemporalId);
  ApplyIbMode(select, rc.reset_request != 0, images);
  // Written last, because ApplyIbMode still needs to know whether the picture before this one was
  // an IDR.
  previous_idr_ = current.frame_type == FrameType::kIdr;
}

void CHEVCController::TakeHostStaticMap(const wire::CENDRO_PICMGMT_RC_UPDATE_DATA& rc,
                                        wire::HevcMotionEstImage& me) {
  StaticAreaState& area = enc_.static_area;
  if (area.mode_word == 1) ++area.requests;  // Asks the host to send the map again.
  // The rest runs in state 2 alone; in any other state the image's send mode and the delta stay as
  // they were.
  if (area.mode_word != 2) return;
  // Without a map from the host the flags are computed here, and the function ends before it
  // announces a host map to the unit.
  if (rc.static_map_present == 0) {
    StaticAreaGrid grid = StaticGrid();
    (void)CalculateLowerMbQpFlag(grid, registers());
    return;
  }
  const uint32_t words = area.words_per_row[0];
  const uint32_t rows = enc_.pic_height_in_mbs;
  // A large picture has its map at half resolution; the extra row of words covers an odd row
  // count. With 4 words a row and 135 rows this is 4 + 270 = 274 words, enough for the 68 rows
  // needed.
  const uint32_t flag_words =
      enc_.width > 1920 || enc_.height > 1088 ? words + words * rows / 2 : words * rows;
  const uint32_t blocks = enc_.pic_width_in_mbs * enc_.pic_height_in_mbs;
  const uint32_t at =
      wire::LayoutOf(wire::McpuUnit::kMotionEst).data_window + wire::kHevcLowQpFlags;
  for (uint32_t i = 0; i < std::min<uint32_t>(flag_words, area.map.size()); ++i)
    registers().write32(at + 4 * i, area.map[i]);
  // A nonzero send mode also makes FillMotionEstImage pack the border rows and keeps
  // WriteStaticBorder from running.
  me.ib_send_mode = 2;
  // When more than the limit's percentage of blocks is flagged, the QP is not lowered at all. With
  // 8160 blocks and a limit of 50, 4080 flagged blocks keep the delta and 4081 drop it to 0. The
  // products are 64 bits wide so that they cannot overflow on large counts.
  lower_delta_qp_ = uint64_t{area.low_qp_mb_count} * 100 > uint64_t{blocks} * rc.static_share_limit
                        ? 0
                        : static_cast<int32_t>(rc.static_lower_delta_qp);
  me.low_qp_target = rc.static_map_option;
}

void CHEVCController::ChooseIbMode(uint32_t select, bool reset_request) {
  const HevcPipeContext& current = context(enc_.pipe_context_id);
  if (reset_request) {
    ib_mode_ = 0;
    accumulated_cbp0_frames_ = 0;
  } else if (current.frame_number == 0 || current.slice.slice_type == SliceType::kI) {
    ib_mode_ = 0;
  } else if (select == 1) {
    ib_mode_ = accumulated_cbp0_frames_ >= 3 ? 1 : 0;
  } else {
    ib_mode_ = select == 2 ? 2 : 3;
  }
}

void CHEVCController::ApplyIbMode(uint32_t select, bool reset_request, McpuImages& images) {
  const HevcPipeContext& current = context(enc_.pipe_context_id);
  StaticAreaState& area = enc_.static_area;
  const unsigned pass = enc_.lookAheadPassRcIndex != 0;
  const uint32_t qp = enc_.qp[pass], previous_qp = enc_.previous_qp[pass];
  const uint32_t temporal_id = current.slice.TemporalId;
  switch (ib_mode_) {
    case 0:
      // Mode 0 normally sends nothing. After a reset the emptied map is sent once, so that the
      // flags written earlier do not stay in force.
      if (reset_request) {
        area.counts.fill(0);
        area.map.fill(0);
        SendStaticAreaMap(images);
      }
      break;
    case 1:
      SendStaticAreaMap(images);
      // Replaces the delta derived from the initial QP with the static area's own step.
      lower_delta_qp_ = static_cast<int32_t>(area.step);
      Print("F %d qp %d prevqp %d LowerDeltaQP %d totalLowQPMB %d meMem.LowerDeltaQP %d\n",
            current.frame_number, qp, previous_qp, lower_delta_qp_, area.low_qp_mb_count,
            lower_delta_qp_);
      break;
    case 2: {
      Print("IBDebug REFERENCE_LOWERDELTAQP\n");
      const bool reference = !current.references.IsThisFrameNonReference;
      // For a reference picture the delta follows the QP's change since the previous picture: from
      // 28 to 30, a delta of 7 becomes 9. A fall larger than the delta ends at 0. A non-reference
      // picture keeps the delta it came with.
      if (reference)
        lower_delta_qp_ = std::max(
            static_cast<int32_t>(qp) - static_cast<int32_t>(previous_qp) + lower_delta_qp_, 0);
      // With no full window handed to the static-area task, the map is computed here from the
      // counts so far.
      if (select != 2 || !TakeStaticAreaMap()) {
        StaticAreaGrid grid = StaticGrid();
        // The flagged count is taken over only when the calculation reports success; otherwise the
        // previous count stands.
        if (CalculateLowerMbQpFlag(grid, registers())) area.low_qp_mb_count = grid.flagged;
      }
      SendStaticAreaMap(images);
      Print(
          "F %d qp %d prevqp %d LowerDeltaQP %d totalLowQPMB %d meMem.LowerDeltaQP %d "
          "IsThisFrameMarkedAsNonReference=%d\n",
          current.frame_number, qp, previous_qp, lower_delta_qp_, area.low_qp_mb_count,
          lower_delta_qp_, current.references.IsThisFrameNonReference ? 1 : 0);
      break;
    }
    default:
      // Restarts the accumulation at temporal id 0, after an IDR or once three frames are in; a
      // picture at temporal id 1 sends the map once four are in. Other pictures change nothing
      // here.
      if (temporal_id == 0 && (previous_idr_ || accumulated_cbp0_frames_ >= 3)) {
        Print("IBDebug resetting accumCbp0Cnts and previousIsIDR\n");
        accumulated_cbp0_frames_ = 0;
        previous_idr_ = false;
      } else if (temporal_id == 1 && accumulated_cbp0_frames_ >= 4) {
        Print("IBDebug RESET_LOWERDELTAQP SEND DOWN IB MAP\n");
        SendStaticAreaMap(images);
      }
      break;
  }
}

// Halves the height rounding up, so 135 rows become 68, and then limits it to the rows that the
// map array can hold. The lower bound of 1 on the row width prevents a division by zero before the
// width is known.
uint32_t CHEVCController::StaticRows() const {
  const StaticAreaState& area = enc_.static_area;
  const uint32_t height =
      area.half_resolution ? (enc_.pic_height_in_mbs + 1) / 2 : enc_.pic_height_in_mbs;
  return std::min<uint32_t>(height, area.map.size() / std::max(area.words_per_row[0], 1u));
}

StaticAreaGrid CHEVCController::StaticGrid() {
  // The map of a large picture is at half resolution in both directions.
  const uint32_t width =
      enc_.static_area.half_resolution ? (enc_.pic_width_in_mbs + 1) / 2 : enc_.pic_width_in_mbs;
  return StaticGridOf(width, StaticRows(), Codec::kHevc);
}

void CHEVCController::SendStaticAreaMap(McpuImages& images) {
  // The maximum keeps a mode of 2 that was set earlier.
  images.motion_est.ib_send_mode = std::max<uint32_t>(images.motion_est.ib_send_mode, 1);
  const StaticAreaGrid grid = StaticGrid();
  WriteLowerQpMap(grid, registers().at(kLowerQpMapHevc));
}

// Sets the picture's average variance and derives from it the two threshold tables, once for the
// hardware and once for the units' images. It has to run before DecideFlatAreas and
// DecideDeringingAndLowVariance, which read flat_first_frame_, and the former also reads
// variance_lut.
void CHEVCController::ModulateVariance(const wire::CENDRO_PICMGMT_PARAMS& picture,
                                       McpuImages& images) {
  const unsigned pass = enc_.lookAheadPassRcIndex != 0;
  McpuPassState& state = mcpu_pass_[pass];
  const bool first = FirstMcpuFrame(picture);
  const uint32_t blocks = enc_.pic_width_in_mbs * enc_.pic_height_in_mbs;
  const uint32_t frame = context(enc_.pipe_context_id).frame_number;
  // The largest 32-bit value means that the driver gave no average. A given one is taken as it is,
  // without smoothing.
  if (picture.rc_update.average_variance != UINT32_MAX) {
    state.average_variance = picture.rc_update.average_variance;
    Print(
        "prev_frame_sum_of_variance[EncCommParams.lookAheadPassRcIndex] %d avgVar %d from driver\n",
        static_cast<int>(enc_.prev_frame_sum_of_variance[pass]), state.average_variance);
  } else {
    // Averages the last frame's variance per block with the running value, rounding up at one
    // half: 1000 per block and a running 1200 give 1100. The first frame has no measurement and
    // starts from 1000.
    state.average_variance =
        !first ? static_cast<uint32_t>(
                     (base::DivideOrZero(enc_.prev_frame_sum_of_variance[pass], uint64_t{blocks}) +
                      state.average_variance + 1) /
                     2)
               : 1000;
    Print(
        "2 prev_frame_sum_of_variance[EncCommParams.lookAheadPassRcIndex] %d avgVar %d from "
        "driver frame %d\n",
        static_cast<int>(enc_.prev_frame_sum_of_variance[pass]), state.average_variance, frame);
  }
  const uint32_t v = state.average_variance;
  images.mb_input.average_variance = v;
  uint32_t n = 4;
  if (!first) {
    // The number of QP steps below the frame's QP grows by one for every 14 of variance, rounded,
    // up to 7: a variance of 50 gives 57 / 14 = 4.
    n = v + 7 < 112 ? (v + 7) / 14 : 7;
    // After a dropped frame the range shrinks by the limiter's level; the minimum stops the
    // unsigned value at 0.
    if (frame_dropped_ && rate_control_ != nullptr)
      n -= std::min(n, rate_control_->pass().limiter().drlLevel());
  }
  if (rate_control_ != nullptr &&
      rate_control_->settings().rcMode == RateMode::kControlledLowRate) {
    // A frame rate of 0 counts as 1, which avoids dividing by it.
    const double pixels_per_second =
        static_cast<double>(enc_.width) * enc_.height * std::max(expected_frame_rate_, 1u);
    const double b = rate_control_->pass().bitrate() / pixels_per_second;
    // In this mode the bits per pixel replace the variance-based count, including the reduction
    // after a drop. At 1280 x 720 and 30 frames a second, a bitrate of 2,000,000 is about 0.072
    // and gives 1.
    n = b <= 0.05 ? 0 : b <= 0.073 ? 1 : b <= 0.091 ? 2 : 3;
    const auto hundredths = base::SaturateCast<uint32_t>(std::round(b * 100));
    Print("CENDRO_RC_MODE_STREAMING: normalized_bpp %d.%02d, minNegativeRange %d\n",
          hundredths / 100, hundredths % 100, n);
  }
  const uint32_t m = first ? 6 : 8;
  const hal::Window r = registers();
  const uint32_t qp = enc_.qp[pass];
  r.write32(wire::mb_input_control::kControlWordC, 0x8000 | (qp & 63) << 16);
  r.write32(wire::mb_input::kAverageVariance, v & 0xFFFFF);
  // The hardware tables get the same variance and counts as the image tables below, so that both
  // describe one mapping.
  generateQpLutVarForHardware(r.at(kHevcQpTables), v, n, m);
  const uint32_t used = std::min<uint32_t>(n, kQpLutStepsA.size());
  // Thresholds are steps in 1/1024 of the average variance, rounded. The -1 in unused entries
  // matters: DecideFlatAreas finds the number of valid entries by looking for the first negative
  // one.
  for (uint32_t i = 0; i < 16; ++i)
    images.mb_input.variance_lut[i] =
        i < used ? static_cast<int32_t>((kQpLutStepsA[i] * v + 512) >> 10) : -1;
  // Unused entries of this table hold 65535, a high threshold, instead of a negative mark.
  for (uint32_t i = 0; i < 8; ++i)
    images.mb_input.second_lut[i] = i < m ? (kQpLutStepsB[i] * v + 512) >> 10 : 65535;
  const int32_t* a = images.mb_input.variance_lut;
  const uint32_t* b = images.mb_input.second_lut;
  Print(
      "LowVarDebug: [%4d] %2d, %2d, %4d, "
      "%4d\t%4d\t%4d\t%4d\t%4d\t%4d\t%4d\t%4d\t%4d,\t%4d\t%4d\t%4d"
      "\t%4d\n",
      frame, n, m, a[0], a[1], a[2], a[3], a[4], a[5], a[6], b[0], b[1], b[2], b[3], b[4], b[5],
      b[6]);
  flat_first_frame_ = first;
}

void CHEVCController::DecideFlatAreas(McpuImages& images) {
  const unsigned pass = enc_.lookAheadPassRcIndex != 0;
  McpuPassState& state = mcpu_pass_[pass];
  wire::HevcMbInputImage& mbi = images.mb_input;
  wire::HevcMotionEstImage& me = images.motion_est;
  const uint32_t qp = enc_.qp[pass];
  // Stays 16 when no entry is negative, so k is always the number of valid entries.
  int32_t k = 16;
  for (int32_t i = 0; i < 16; ++i) {
    if (mbi.variance_lut[i] < 0) {
      k = i;
      break;
    }
  }
  mbi.last_positive_entry = k - 1;
  // The lowest QP that the variance table can lead to, one step per valid entry: QP 30 with four
  // entries gives 26. It stops at 0.
  const uint32_t zero_variance_qp = qp > static_cast<uint32_t>(k) ? qp - k : 0;
  // The first frame's QP stays as the reference point from which the ultra-flat QP moves in later
  // frames.
  if (flat_first_frame_) state.initial_flat_qp = qp;
  if (!enc_.bFlatAreaLowQpEn) {
    state.flat_mb_min_qp = zero_variance_qp;
  } else {
    int64_t flat = FromTable(kFlatAreaQp, qp, qp_bit_depth_offset_);
    if (frame_dropped_ && rate_control_ != nullptr) {
      const int64_t level = rate_control_->pass().limiter().drlLevel();
      // Moves the table's QP towards the frame's as the limiter level rises. From 21 at QP 30,
      // level 3 gives 21 + 27 / 7 = 24 and level 7 gives the full 30, which leaves flat areas no
      // bonus.
      flat += (int64_t{qp} - flat) * level / 7;
    }
    if (enc_.bExtremeLumaQPModEn) me.flat_area_qp = static_cast<uint32_t>(flat);
    // The lower of the two wins: with 26 from the variance table and 21 from the flat-area table,
    // flat blocks may go down to 21.
    state.flat_mb_min_qp = std::min<uint32_t>(zero_variance_qp, static_cast<uint32_t>(flat));
    mbi.flat_mb_min_qp = state.flat_mb_min_qp;
    const int32_t before = k > 0 ? mbi.variance_lut[k - 1] : 0;
    mbi.lut_entry_before_negative = before;
    // How far flat blocks lie below the frame's QP. In the example above the margin is 9 while the
    // table itself covers k - 1 = 3, so the flag is set and the remaining 6 goes to
    // low_variance_qp.
    const int32_t margin = static_cast<int32_t>(qp) - static_cast<int32_t>(state.flat_mb_min_qp);
    const bool f = k - 1 > 0 && margin != k - 1;
    mbi.flat_flag = f ? 1 : 0;
    mbi.low_variance_qp = margin - (k - 1);  // Scaled by the low-variance mode below.
    const uint32_t blocks = enc_.pic_width_in_mbs * enc_.pic_height_in_mbs;
    const uint32_t low_variance_share = static_cast<uint32_t>(
        base::DivideOrZero(uint64_t{LowVarianceBlocks()} * 100, uint64_t{blocks}));
    mbi.flat_qp_word = f && low_variance_share < 31 && before > 12 ? before - 12 : before - 3;
    if (!flat_first_frame_) {
      const double x = blocks != 0 ? static_cast<double>(flat_area_measure_[pass]) / blocks : 0.0;
      // The factor (2^(6x) - 1) / 63 runs from 0 to 1 as the flat share x does, slowly at first:
      // half the picture gives 7 / 63 = 1/9. With an initial QP of 21 and a current one of 30,
      // that adds 1 and yields 22, still capped by the zero-variance QP.
      const double grown = (std::exp(x * 6 * std::log(2.0)) - 1) / 63 *
                           (static_cast<double>(qp) - static_cast<double>(state.initial_flat_qp));
      me.ultra_flat_qp = std::min<uint32_t>(
          zero_variance_qp, static_cast<uint32_t>(static_cast<int64_t>(state.initial_flat_qp) +
                                                  base::SaturateCast<int32_t>(std::trunc(grown))));
      mbi.variance_class = x < 0.125 ? 0 : x < 0.25 ? 1 : 2;
      images.variance_class_set = true;
    }
  }
  me.flat_mb_min_qp = state.flat_mb_min_qp;
  Print("flatAreaDebug: F %d initFlatAreaQP %d zeroVarianceQP %d flatMbMinQp %d\n",
        context(enc_.pipe_context_id).frame_number, state.initial_flat_qp, zero_variance_qp,
        state.flat_mb_min_qp);
}

// A negative average would become a huge count once unsigned, so it reads as 0.
uint32_t CHEVCController::LowVarianceBlocks() const {
  return static_cast<uint32_t>(
      std::max(averaged_statistics_[enc_.lookAheadPassRcIndex != 0][0], 0));
}

void CHEVCController::DecideDeringingAndLowVariance(McpuImages& images) {
  const unsigned pass = enc_.lookAheadPassRcIndex != 0;
  McpuPassState& state = mcpu_pass_[pass];
  const HevcPipeContext& current = context(enc_.pipe_context_id);
  const uint32_t frame = current.frame_number;
  Print("DeRingingLowVar F %d: previous_slice_type %d\n", frame, state.previous_slice_type);
  const uint32_t blocks = enc_.pic_width_in_mbs * enc_.pic_height_in_mbs;
  if (!flat_first_frame_ && state.previous_slice_type != static_cast<uint32_t>(SliceType::kI) &&
      rate_control_ != nullptr) {
    const uint32_t blocks8 = rate_control_->settings().numBlocksX4();
    const uint32_t intra = intra_count_[pass];
    const double complexity = std::trunc(rate_control_->pass().model().smoothedComplexity());
    // Total blocks over those not coded as intra, truncated: half of them intra gives 2. The lower
    // bound of 1 covers a frame that is entirely intra.
    const double ratio =
        std::trunc(static_cast<double>(blocks8) / std::max<int64_t>(int64_t{blocks8} - intra, 1));
    const auto current_value =
        std::min<uint32_t>(base::SaturateCast<uint32_t>(std::trunc(ratio * complexity)), 1000);
    // Halving each part keeps the value at or below 1000 and lets one unusual frame move it by
    // half its difference at most, apart from rounding.
    state.unpredictability = current_value / 2 + state.unpredictability / 2;
    Print("DeRingingLowVar F %d: nmb8x8 %d current_complexity %d num_intra_blocks %d\n", frame,
          blocks8, static_cast<int>(complexity), intra);
    Print("DeRingingLowVar F %d: currUnpredictability %d unpredictability %d\n", frame,
          current_value, state.unpredictability);
  } else {
    state.unpredictability = 100;
  }
  Print("DeRingingLowVar F %d: slice_type %d\n", frame, static_cast<int>(current.slice.slice_type));
  const auto& counts = averaged_statistics_[pass];
  const double low_variance = std::max(counts[0], 0), deringing = std::max(counts[1], 0);
  const double third = std::max(counts[2], 0), fourth = std::max(counts[3], 0);
  const double total = std::max<uint32_t>(blocks, 1);
  // Steps of 50, so the neutral 100 selects row 2 and values from 350 up share row 7.
  const uint32_t i = std::min<uint32_t>(state.unpredictability / 50, 7);
  // Steps of 5 percent: a tenth of the blocks selects column 2, and 35 percent or more column 7.
  const uint32_t j = std::min<uint32_t>(base::SaturateCast<uint32_t>(20 * deringing / total), 7);
  // A strong combined signal, such as half the blocks in the third count and 8 percent for
  // de-ringing, jumps straight to 9 and then climbs by 1 a frame to 12. Afterwards the value falls
  // by 0.25 a frame until it is back at 9, and from there it follows the table with three quarters
  // of its old value. The table never exceeds 9, so the last branch cannot enter the strong range.
  if ((third / total) * (deringing * 100 / total) >= 4.0) {
    state.deringing = std::clamp(state.deringing + 1, 9.0f, 12.0f);
  } else if (state.deringing > 9) {
    state.deringing -= 0.25f;
  } else {
    state.deringing = 0.75f * state.deringing + 0.25f * kDeringing[i][j];
  }
  deringing_mode_ = base::SaturateCast<uint32_t>(std::round(state.deringing));
  Print("De-ringing-normal [%3d] %5d %5d %5d %5d %5d %5d %5d %5d %5d %5d\n", frame,
        state.unpredictability, i, j, static_cast<int>(deringing), static_cast<int>(third),
        static_cast<int>(low_variance), static_cast<int>(fourth), blocks, deringing_mode_,
        static_cast<int>(state.deringing * 100));
  const double share = low_variance * 100 / total;
  // Above 39 percent of low-variance blocks, or with the switch off, the mode is 0. Otherwise a
  // share of 25 percent gives column 5, and row 4 then gives 15 - 9 = 6.
  low_variance_mode_ =
      share <= 39 && modulation_.low_variance
          ? LowVarianceMode(i, std::min<uint32_t>(base::SaturateCast<uint32_t>(0.2 * share), 7))
          : 0;
  // Applies the mode in eighths to the margin that DecideFlatAreas left here, so it must run after
  // it and once per picture: a margin of 6 under mode 4 becomes 3.
  images.mb_input.low_variance_qp =
      (images.mb_input.low_variance_qp * static_cast<int32_t>(low_variance_mode_)) >> 3;
  const double fourth_share = fourth / total;
  images.motion_est.block_share_class = fourth_share < 0.5 ? 0 : fourth_share < 0.75 ? 2 : 3;
  images.motion_est.deringing_mode = deringing_mode_;
  // Updated at the end, since the test above needs the type of the picture before.
  state.previous_slice_type = static_cast<uint32_t>(current.slice.slice_type);
  Print("DeRingingLowVar F %d: unpredictability %d unpredictabilityIdx %d\n", frame,
        state.unpredictability, i);
  Print("DeRingingLowVar F %d: LowVarMBCount %d DeRingingMBCount %d\n", frame,
        static_cast<int>(low_variance), static_cast<int>(deringing));
  Print("DeRingingLowVar F %d: eLowVarMBQPMode %d eDeRingingMbQPMode %d\n", frame,
        low_variance_mode_, deringing_mode_);
}

void CHEVCController::FillMotionEstImage(const wire::CENDRO_PICMGMT_PARAMS& picture,
                                         McpuImages& images) {
  const unsigned pass = enc_.lookAheadPassRcIndex != 0;
  McpuPassState& state = mcpu_pass_[pass];
  const HevcPipeContext& current = context(enc_.pipe_context_id);
  wire::HevcMotionEstImage& me = images.motion_est;
  const uint32_t qp = enc_.qp[pass];
  // Copied from the other unit's image, which therefore has to hold its feature words by now.
  me.features = images.mb_input.features;
  me.features2 = images.mb_input.features2;
  me.numFPCPUCand = num_fp_cpu_cand_;
  me.hardware_word = enc_.hw_id;
  me.qp_offset = qp_bit_depth_offset_;
  int32_t offset = rcr5_offset_ / 16;
  if (frame_dropped_ && rcr5_offset_ <= -16 && rate_control_ != nullptr) {
    const int32_t level = static_cast<int32_t>(rate_control_->pass().limiter().drlLevel());
    // Shrinks a negative offset as the limiter level rises: -7 at level 3 becomes -28 / 7 = -4,
    // and level 7 removes it.
    offset = offset * (7 - level) / 7;
  }
  // The flat-area words stay 0 without the flat-area switch.
  if (enc_.bFlatAreaLowQpEn) me.rcr5_offset = offset;
  me.qp_limit = FromTable(kQpLimit, qp, qp_bit_depth_offset_);
  me.qp = qp;
  // The base is renewed by intra pictures and kept per pass for those that follow, so the border's
  // QP holds steady between them. The inner bounds ignore a negative delta and stop the
  // subtraction at 0.
  if (current.frame_type == FrameType::kI || current.frame_type == FrameType::kIdr)
    state.static_border_qp_base = qp - std::min<uint32_t>(qp, std::max(lower_delta_qp_, 0));
  me.static_border_qp_base = state.static_border_qp_base;
  me.static_min_qp = min_qp_;
  me.crop_active = crop_.active ? 1 : 0;
  me.crop_bits = crop_.crop_bits;
  me.valid_mb_width = crop_.mb_width;
  me.valid_mb_height = crop_.mb_height;
  // Passes on the previous picture's delta, which is why previous_lower_delta_qp_ is replaced only
  // at the very end.
  me.controller_word = static_cast<uint32_t>(previous_lower_delta_qp_);
  me.half_resolution = enc_.static_area.half_resolution ? 1 : 0;
  me.lower_delta_qp = lower_delta_qp_;
  me.height_in_8 = crop_.height_in_8;
  me.width_in_8 = crop_.width_in_8;
  me.snr_byte = static_cast<uint8_t>(picture.snr_mode) ^ 1u;
  // At most 5 above the base and never above the frame's QP: a base of 23 gives 28 at QP 30, but
  // 25 at QP 25.
  me.border_qp = std::min(state.static_border_qp_base + 5, qp);
  me.small_picture = me.width_in_8 < 481 && me.height_in_8 < 273 ? 1 : 0;
  me.static_flag_words_per_row = enc_.static_area.words_per_row[0];
  // Depends on the send mode, so the static-area decision must come before this function.
  if (me.ib_send_mode != 0) PackBorderRows(me);
  me.static_border_delta_qp = static_border_delta_qp_;
  Print("StaticBorderDebug: F %d StaticBorderDeltaQP %d prevLowerDeltaQP %d mini_gop_qp_scale %d\n",
        current.frame_number, static_border_delta_qp_, previous_lower_delta_qp_, 0);
  previous_lower_delta_qp_ = lower_delta_qp_;
}

// The map's first and last rows, one bit a map word that flags any block.
void CHEVCController::PackBorderRows(wire::HevcMotionEstImage& me) const {
  const StaticAreaState& area = enc_.static_area;
  // The mask has 32 bits, one for each word, so further words of a row are left out.
  const uint32_t words = std::min(area.words_per_row[0], 32u);
  // At least one row, or the index of the last row would wrap below zero.
  const uint32_t rows = std::max(StaticRows(), 1u);
  for (unsigned side = 0; side < 2; ++side) {
    const size_t first = size_t{side == 0 ? 0 : rows - 1} * area.words_per_row[0];
    uint32_t mask = 0;
    // Map words {0, 5, 0, 1} set bits 1 and 3 and give 10. The second test ends the row at the
    // map's end.
    for (uint32_t i = 0; i < words && first + i < area.map.size(); ++i)
      mask |= (area.map[first + i] != 0 ? 1u : 0u) << i;
    me.controller_words[side] = mask;
  }
}

void CHEVCController::CopyRegions(McpuImages& images) {
  wire::HevcMotionEstImage& me = images.motion_est;
  // Bounds in 32-pixel units: the least confidence (per mille), the first column and row, and
  // the last column and row that a copied region reaches.
  me.region_bounds[0] = 600;
  // The first column and row start beyond the picture's middle index and the last ones at 0, so
  // the minimum and maximum below narrow to the regions copied. With none copied, the first lies
  // beyond the last, which describes an empty area.
  me.region_bounds[1] = enc_.pic_width_in_mbs / 2 + 1;
  me.region_bounds[2] = enc_.pic_height_in_mbs / 2 + 1;
  me.region_bounds[3] = me.region_bounds[4] = 0;
  uint32_t copied = 0;
  // The limit applies to regions copied, not to those examined, so a skipped one takes no place
  // and the records stay contiguous.
  for (uint32_t i = 0; i < region_count_ && copied < wire::kHevcRegionImages; ++i) {
    const HevcRegion& region = regions_[i];
    // Percent to per mille: 60 becomes 600 and is refused, 61 passes.
    const uint32_t confidence = region.confidence * 10;
    if (confidence <= 600) continue;
    std::memcpy(me.region_records[copied], region.record.data(), sizeof me.region_records[copied]);
    const uint32_t box[6] = {region.x0, region.y0, region.width, region.height, confidence, 0};
    std::memcpy(me.region_boxes[copied], box, sizeof box);
    me.region_bounds[1] = std::min(me.region_bounds[1], region.x0 / 2);
    me.region_bounds[2] = std::min(me.region_bounds[2], region.y0 / 2);
    // Halving turns the region's units into 32-pixel ones, rounding down: columns from 5 with a
    // width of 6 give a first column of 2 and a last of 11 / 2 = 5.
    me.region_bounds[3] = std::max(me.region_bounds[3], (region.x0 + region.width) / 2);
    me.region_bounds[4] = std::max(me.region_bounds[4], (region.y0 + region.height) / 2);
    ++copied;
  }
  me.region_count = copied;
}

void CHEVCController::WriteStaticBorder(const McpuImages& images) {
  const StaticAreaState& area = enc_.static_area;
  // Complements PackBorderRows: the border state is written out when static areas are in use but
  // no map goes along with this picture.
  if (enc_.eStaticAreasLowQpSel == 0 || images.motion_est.ib_send_mode != 0) return;
  const uint32_t words = std::max(area.words_per_row[0], 1u);
  const uint32_t last_row = (enc_.pic_height_in_mbs > 0 ? enc_.pic_height_in_mbs - 1 : 0) * words;
  // The loop below writes these words one after another, so their order is the layout of the
  // block. Map words past the end of the array read as 0.
  const uint32_t border[wire::kHevcStaticBorderCount] = {
      area.mode_word,
      area.stage_word,
      area.static_mb_count,
      area.low_qp_mb_count,
      last_row < area.map.size() ? area.map[last_row] : 0,
      last_row + 1 < area.map.size() ? area.map[last_row + 1] : 0,
      last_row + 2 < area.map.size() ? area.map[last_row + 2] : 0,
      last_row + 3 < area.map.size() ? area.map[last_row + 3] : 0,
      area.accumulator,
      area.step,
      area.requests,
      area.answers,
      area.period_counter,
      area.distance_counter};
  const uint32_t at =
      wire::LayoutOf(wire::McpuUnit::kMotionEst).data_window + wire::kHevcStaticBorderWords;
  for (uint32_t i = 0; i < wire::kHevcStaticBorderCount; ++i)
    registers().write32(at + 4 * i, border[i]);
}

}  // namespace cendro
