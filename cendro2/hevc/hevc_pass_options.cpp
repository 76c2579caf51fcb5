// What the start of a pipe pass decides besides the references: the picture's regions of interest
// in 16-pixel blocks, whether the pass may take the short P programming and the short reset, the
// frame-kind hints that the LRME mode word carries, the periodic long-term reference and the
// frames that sample CBP-zero flags for static areas.
#include <algorithm>
#include <cmath>
#include <cstring>

#include "base/arithmetic.h"
#include "cendro2/hevc/CHEVCController.h"
#include "vrn/core/CLogger.h"

namespace cendro {
namespace {

/// The frame-kind hint that keeps the LRME hint and vetoes the short P programming.
constexpr int32_t kKeptHint = 7;
/// The hint that asks for four references, and what it becomes with fewer.
constexpr int32_t kFourReferenceHint = 6;
constexpr uint32_t kConfidenceScale = 100;

/// A region record as the host gives it: a rectangle in pixels and a confidence of 0 to 1.
struct RegionRecord {
  float x, y, width, height;
  float confidence;
};

uint32_t BlockOf(float pixels) { return base::SaturateCast<uint32_t>(std::round(pixels)) >> 4; }

}  // namespace

void CHEVCController::TakeRegions(const wire::CENDRO_PICMGMT_PARAMS& picture) {
  // Only the first records fit the controller's area; the rest are not looked at.
  region_count_ = std::min<uint32_t>(picture.region_count, wire::kRegionRecords);
  for (uint32_t i = 0; i < region_count_; ++i) {
    RegionRecord record;
    std::memcpy(&record, picture.regions[i], sizeof record);
    std::memcpy(regions_[i].record.data(), picture.regions[i], regions_[i].record.size());
    HevcRegion& region = regions_[i];
    region.x0 = BlockOf(record.x);
    region.y0 = BlockOf(record.y);
    const uint32_t x1 = BlockOf(record.x + record.width);
    const uint32_t y1 = BlockOf(record.y + record.height);
    region.width = x1 >= region.x0 ? x1 - region.x0 + 1 : 0;
    region.height = y1 >= region.y0 ? y1 - region.y0 + 1 : 0;
    region.confidence = base::SaturateCast<uint32_t>(record.confidence * kConfidenceScale);
    CLogger::Print("roi %d: mb x %d y %d w %d h %d confidence %d\n", i, region.x0, region.y0,
                   region.width, region.height, region.confidence);
  }
}

void CHEVCController::DecidePassKind(const sCmdInformation& job, const HevcPipeContext& current) {
  const wire::CCENDROControllerHevcEncodeCmd& command = CommandOf(job);
  const wire::CENDRO_PICMGMT_PARAMS& picture = command.picture;
  const uint32_t source_id = picture.rc_update.source_id;
  const auto type = static_cast<FrameType>(picture.frame.frame_type.get());
  bFastPFrame_ =
      enc_.mcpu_enable && picture.fast_p_allowed != 0 && type == FrameType::kP &&
      last_frame_type_ == static_cast<uint32_t>(FrameType::kP) &&
      static_cast<uint32_t>(command.slice.num_ref_idx_active_minus1[0] + 1) == l0_count_ &&
      !current.restarted && job.same_client != 0 && !lrme_enabled_ && source_id == last_source_id_;
  if (kind_hint_ == kKeptHint || global_motion_) bFastPFrame_ = false;
  bLightReset_ = idr_period_ == 1 && job.same_client != 0 && picture.light_reset_veto == 0;
  last_frame_type_ = static_cast<uint32_t>(type);
  last_source_id_ = source_id;
}

void CHEVCController::RestartHints() {
  kind_hint_ = kind_hint_initial_;
  lrme_hint_ = kind_hint_initial_ == kKeptHint ? kKeptHint : -1;
}

void CHEVCController::SettleHints(HEVC_SLICE_HEADER_PARAMS& slice) {
  int32_t& l0 = slice.num_ref_idx_active_minus1[0];
  int32_t& l1 = slice.num_ref_idx_active_minus1[1];
  if (kind_hint_ == kFourReferenceHint && (l0 + 1) + std::max(l1 + 1, 0) < 4) {
    kind_hint_ = 0;
    if (l0 + 1 == 3) {
      l0 = 1;
    } else if (l0 + 1 >= 1 && l1 + 1 >= 1) {
      l0 = l1 = 0;
    }
  }
  if (lrme_hint_ == kKeptHint) return;
  if (lrme_hint_ == -1) lrme_hint_ = kind_hint_;
  if (kind_hint_ != kind_hint_initial_) lrme_hint_ = std::clamp(lrme_hint_, 0, 3);
}

void CHEVCController::MarkLongTermReference(const HEVC_SLICE_HEADER_PARAMS& slice) {
  if (ltrPeriod_ != 0 && slice.slice_pic_order_cnt_lsb % ltrPeriod_ == 0)
    reference_sets_.set_ltr_poc_lsb(slice.slice_pic_order_cnt_lsb);
}

void CHEVCController::ScheduleCbp0Samples() {
  const uint32_t gop_m = gop_m_;
  cbp0_schedule_ = StaticAreaSampling(hierarchical_mode_ != HIERARCHICAL_MODE::kNone, gop_m,
                                      enc_.eStaticAreasLowQpSel, expected_frame_rate_);
  CLogger::Print("IBDebug GOP_M %d ibPeriod %d ibStartIdx %d ibSampleTwo %d ibSampleThree %d\n",
                 gop_m, cbp0_schedule_.period, cbp0_schedule_.start, cbp0_schedule_.second,
                 cbp0_schedule_.third);
}

}  // namespace cendro
