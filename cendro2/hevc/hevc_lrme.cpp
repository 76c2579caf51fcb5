// The LRME stage of an HEVC picture: the low-resolution pass over the source, as a stage of its own
// or inside the pipe run, and its report to the flow controller.
#include "cendro2/hevc/CHEVCController.h"
#include "vrn/core/CLogger.h"

namespace cendro {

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
  Print("+ CHEVCController::setLRME\n");
  enc_.pass_two = command.picture.rc_update.pass_word == 2;
  Print("CENDROCOMMON_LOWRESMECONFIG_SOURCEGO = %x\n", r.read32(0x1150100));
  r.write32(0x1150174, 1);
  HevcPipeContext& lrme = context(enc_.lrme_context_id);
  std::memcpy(&lrme.slice, &command.slice, offsetof(HEVC_SLICE_HEADER_PARAMS, header));
  lrme.rps = command.rps;
  if (lrme_enabled_) {
    lrme.slice.multi_slice = 0;
    for (const uint8_t entry : lrme.slice.slice_map) lrme.slice.multi_slice |= entry != 0 ? 1u : 0u;
    if (enc_.rate_control_flag != CENDRO_RC_OFF && lrme_dpb_ != nullptr) {
      lrme.frame_number = command.picture.frame.frame_number;
      lrme.frame_type = static_cast<FrameType>(command.picture.frame.frame_type.get());
      (void)ManageLrmeDPB(command.picture);
    }
  }
  const uint32_t w = enc_.width, h = enc_.height;
  const uint32_t size = (((h << 12) + 0xF000) & 0x1FFF0000) | (((w + 15) >> 4) & 0x1FFF);
  r.write32(0x11E0008, size);
  if (second_engine_) r.write32(0x11F0008, size);
  r.write32(0x115010C, size);
  r.write32(0x1110108, enc_.lrme_restart_row & 0xFF);
  r.write32(0x1150104, enc_.lrme_restart_row & 0xFF);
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

int CHEVCController::ProcessLRMEDone() {
  CLogger::Print("+ CCENDROCommonController::ProcessLRMEDone thread:%ld\n", 0L);
  const uint32_t row = registers().read32(0x1120128) >> 16;
  const uint32_t last = ((enc_.pic_height_in_mbs + 3) & ~3u) - 1;
  const bool complete = row == last;
  if (lrme_enabled_) enc_.lrme_restart_row = complete ? 0 : row + 1;
  const uint32_t ctb_row = complete ? enc_.pic_height_in_mbs / 2 - 1 : row / 2;
  const uint32_t slice_number =
      context(enc_.lrme_context_id).slice.slice_map[std::min(ctb_row, kSliceMapRows - 1)];
  CLogger::Print("lrmddone: currCtuRow = %d, curr_slice_number = %d \n", ctb_row, slice_number);
  Notify(NOTIFICATION_GET_LRME_STATS_DONE, frame_numbers_[kLrme], complete, wire::kDone, 0,
         slice_number);
  return 1;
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
