// What each frame of either codec takes from its picture-management parameters, asks of rate
// control and hands to the picture buffer, and how each stage's end is reported.
#include <algorithm>

#include "base/arithmetic.h"
#include "cendro2/flow/CCENDROCommonController.h"
#include "cendro2/pipe/CCENDROPipeMcpuController.h"
#include "cendro2/wire/mcpu_units.h"

namespace cendro {
namespace {

/// The encoder CPUs' control values around the pipe reset: 0 before it, and after it the value
/// that holds them.
constexpr uint32_t kUnitsBeforeReset = wire::mcpu_control::kIdle,
                   kUnitsAfterReset = wire::mcpu_control::kHold;

}  // namespace

void CCENDROCommonController::Notify(NotificationId id, uint32_t frame_number, bool done,
                                     uint32_t status, uint32_t lrme_mode, uint32_t slice_number) {
  const sCCendroGetStatsDoneInternal statistics{.frame_number = frame_number,
                                                .frame_done = done ? 1u : 0u,
                                                .status = status,
                                                .lrme_mode = lrme_mode,
                                                .slice_number = slice_number};
  (void)SendNotification(0, id, &statistics, sizeof statistics);
}

void CCENDROCommonController::TakePass(const wire::CENDRO_PICMGMT_PARAMS& picture) {
  const uint32_t pass = picture.rc_update.pass_word;
  enc_.pass_two = pass == 2;
  if (pass == 1) enc_.lookAheadPassRcIndex = 1;
}

void CCENDROCommonController::SwitchFlatAreasForSnrMode(int32_t snr_mode) {
  const bool restore = snr_mode < 1;
  enc_.bFlatAreaLowQpEn = restore && enc_.bFlatAreaLowQpEnCopy;
  enc_.bExtremeLumaQPModEn = restore && enc_.bPerceptualFlatArea;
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

_sCENDROFrameInfo CCENDROCommonController::DpbFrameOf(const wire::CENDRO_PICMGMT_PARAMS& picture,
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

void CCENDROCommonController::ResetPipeHoldingUnits(bool h264_units, bool drive_units) {
  if (drive_units) mcpu_->WriteMCPUCtrl(h264_units, kUnitsBeforeReset);
  ProcessPipeReset();
  if (drive_units) mcpu_->WriteMCPUCtrl(h264_units, kUnitsAfterReset);
}

uint32_t CCENDROCommonController::SliceCount(uint32_t blocks, uint32_t blocks_per_slice,
                                             uint32_t rows,
                                             std::span<const uint8_t, kSliceMapRows> slice_map) {
  if (blocks_per_slice != 0) return base::DivideRoundingUp(blocks, blocks_per_slice);
  return slice_map[std::min(rows, kSliceMapRows) - 1] + 1u;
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

}  // namespace cendro
