// The stages of an HEVC picture: the picture order count and the reference set at the start of
// the pipe, the DMA channels' base alignment, the pipe and transcode resets, and the reports that
// end each stage.
#include "cendro2/hevc/CHEVCController.h"
#include "cendro2/hevc/hevc_geometry.h"
#include "cendro2/pipe/CCENDROPipeMcpuController.h"
#include "cendro2/wire/encoder_registers.h"
#include "vrn/core/CLogger.h"

namespace cendro {
namespace {

/// Where an HEVC ENCODE's blocks lie.
constexpr size_t kSliceRecordInEncode = 24;
constexpr size_t kPictureRecordInEncode = 20'864;
constexpr size_t kFrameInfoInPicture = 0x8C0;
constexpr size_t kDmaBasesInPicture = 0x8A0;
constexpr uint32_t kEncoderControl = 0x1050000;
constexpr uint32_t kIdleChannel = 0x80000000;
constexpr uint32_t kChannelAlignment = 64;

template <typename T>
T Field(const void* base, size_t offset) {
  T value;
  std::memcpy(&value, static_cast<const std::byte*>(base) + offset, sizeof value);
  return value;
}

void Pulse(hal::Window r, uint32_t offset, unsigned bit) {
  const uint32_t value = r.read32(offset);
  r.write32(offset, value | 1u << bit);
  r.write32(offset, value & ~(1u << bit));
}

SliceType SliceOf(FrameType type) {
  if (IsIntra(type)) return SliceType::kI;
  return IsB(type) ? SliceType::kB : SliceType::kP;
}

}  // namespace

int CHEVCController::ProcessLRMEStart(void* argument) {
  const auto& job = *static_cast<sCmdInformation*>(argument);
  frame_numbers_[kLrme] =
      Field<uint32_t>(job.command, kPictureRecordInEncode + kFrameInfoInPicture);
  enc_.lrme_context_id = job.context_id & 1;
  registers().write32(wire::lrme::kSourceGo, wire::lrme::kStart);
  return 0;
}

int CHEVCController::ProcessLRMEDone() {
  Report(kLrme, NOTIFICATION_GET_LRME_STATS_DONE, wire::kDone);
  return 0;
}

int CHEVCController::ProcessPipeStart(void* argument) {
  const auto& job = *static_cast<sCmdInformation*>(argument);
  enc_.pipe_context_id = job.pipe_context_id & 1;
  CLogger::Print(" + CHEVCController::ProcessPipeStart thread :%ld pipe_context_id %d\n", 0L,
                 enc_.pipe_context_id);
  const auto* picture = static_cast<const std::byte*>(job.command) + kPictureRecordInEncode;
  frame_numbers_[kPipe] = Field<uint32_t>(picture, kFrameInfoInPicture);
  const auto type = static_cast<FrameType>(Field<uint32_t>(picture, kFrameInfoInPicture + 4));
  const uint32_t poc_lsb =
      Field<uint32_t>(job.command, kSliceRecordInEncode +
                                       offsetof(HEVC_SLICE_HEADER_PARAMS, slice_pic_order_cnt_lsb));
  if (ready_) {
    UpdatePoc(type, poc_lsb % max_poc_lsb_);
    if (idr_period_ != 1) ChooseReferenceSet(job, type, poc_lsb % max_poc_lsb_);
  }
  ProgramDmaChannels(picture);
  const bool drive_units = mcpu_ != nullptr;
  if (drive_units) mcpu_->WriteMCPUCtrl(false, 0);
  ProcessPipeReset();
  if (drive_units) mcpu_->WriteMCPUCtrl(false, 3);
  if (drive_units) mcpu_->Start(false, 0, 0);
  registers().write32(wire::pipe_control::kControl,
                      enc_.pipe_context_id << 2 | wire::pipe_control::kStart.mask());
  CLogger::Print(" - CHEVCController::ProcessPipeStart\n");
  return 0;
}

void CHEVCController::UpdatePoc(FrameType type, uint32_t poc_lsb) {
  if (IsIdr(type)) {
    poc_msb_ = last_poc_lsb_ = current_poc_ = 0;
    return;
  }
  if (poc_lsb < last_poc_lsb_ && last_poc_lsb_ - poc_lsb >= max_poc_lsb_ / 2)
    poc_msb_ += max_poc_lsb_;
  else if (poc_lsb > last_poc_lsb_ && poc_lsb - last_poc_lsb_ > max_poc_lsb_ / 2)
    poc_msb_ -= max_poc_lsb_;
  last_poc_lsb_ = poc_lsb;
  current_poc_ = poc_msb_ + poc_lsb;
}

void CHEVCController::ChooseReferenceSet(const sCmdInformation& job, FrameType type,
                                         uint32_t poc_lsb) {
  const RpsPicture picture{.poc = current_poc_,
                           .poc_lsb = poc_lsb,
                           .type = type,
                           .temporal_id = job.ordering_a,
                           .layer = job.ordering_b,
                           .single_ref_per_pass = job.closing_frame != 0};
  reference_sets_.SetRpsVars(picture, records_->rps);
  reference_sets_.calc_rps(picture, SliceOf(type), records_->rps, nullptr);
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
    dma_bases_[k] = Field<uint32_t>(picture, kDmaBasesInPicture + 4 * k) + (k % 2 ? odd : even);
}

int CHEVCController::ProcessPipeReset() {
  const hal::Window r = registers();
  for (const uint32_t offset : {0x1120120u, 0x1120020u, 0x11200A0u}) r.write32(offset, 1024);
  r.write32(0x1050004, r.read32(0x1050004) & ~(1u << 5));
  Pulse(r, kEncoderControl, 4);
  for (uint32_t offset = 0x13305D4; offset <= 0x13305E4; offset += 4) r.write32(offset, 0x100000);
  for (const uint32_t offset : {0x1190110u, 0x1190114u, 0x1190150u, 0x1190154u})
    r.write32(offset, 0);
  for (uint32_t i = 0; i < 4; ++i) {
    r.write32(0x1190190 + 4 * i, 0);
    r.write32(0x11901D0 + 4 * i, 0);
  }
  r.write32(0x1190250, 0);
  r.write32(0x119025C, 0);
  r.write32(0x1120080, 0);
  for (uint32_t k = 0; k < 4; ++k) {
    const uint32_t s = 4 * k;
    for (const uint32_t unit :
         {0x111000Cu, 0x135003Cu, 0x131003Cu, 0x133003Cu, 0x137003Cu, 0x139003Cu, 0x13D003Cu})
      r.write32(unit + s, 0);
    r.write32(0x1120180 + 0x40 * k, kIdleChannel);
    r.write32(0x11203C0 + 0x40 * k, kIdleChannel);
    for (const uint32_t unit :
         {0x119000Cu, 0x11E000Cu, 0x11E4118u, 0x11E400Cu, 0x11E800Cu, 0x117000Cu})
      r.write32(unit + s, 0);
    if (second_engine_) {
      r.write32(0x11F000C + s, 0);
      r.write32(0x11F4118 + s, 0);
    }
  }
  r.write32(0x1110114, 0);
  if (!lrme_enabled_) {
    Pulse(r, kEncoderControl, 3);
    for (uint32_t k = 0; k < 4; ++k) {
      r.write32(0x1150114 + 4 * k, 0);
      r.write32(0x11205C0 + 0x40 * k, kIdleChannel);
      for (const uint32_t channel : {0x11206C0u, 0x1120700u, 0x1130040u, 0x1130080u})
        r.write32(channel + 0x80 * k, 0);
    }
  }
  return 0;
}

int CHEVCController::ProcessTranscodeReset() {
  const hal::Window r = registers();
  Pulse(r, kEncoderControl, 6);
  Pulse(r, kEncoderControl, 11);
  r.write32(0x13F0220, 0);
  r.write32(0x13F0620, 0);
  return 0;
}

int CHEVCController::ProcessPipeDone() {
  Report(kPipe, NOTIFICATION_GET_PIPE_STATS_DONE, wire::kDone);
  return 0;
}

int CHEVCController::ProcessTranscodeStart(void* argument) {
  const auto& job = *static_cast<sCmdInformation*>(argument);
  frame_numbers_[kTranscode] =
      Field<uint32_t>(job.command, kPictureRecordInEncode + kFrameInfoInPicture);
  transcode_error_ = false;
  for (const wire::HevcCoder& coder : wire::kHevcCoders)
    registers().write32(coder.start, wire::kHevcCoderGo);
  return 0;
}

int CHEVCController::ProcessTranscodeDone(void*) {
  Report(kTranscode, NOTIFICATION_GET_TRANSCODE_STATS_DONE,
         transcode_error_ ? wire::kTranscoderError : wire::kDone);
  return 0;
}

}  // namespace cendro
