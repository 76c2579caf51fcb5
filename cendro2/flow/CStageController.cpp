#include "cendro2/flow/CStageController.h"

#include <cstring>

#include "cendro2/pipe/CCENDROPipeMcpuController.h"
#include "cendro2/wire/encoder_registers.h"

namespace cendro {
namespace {

uint32_t FrameNumberOf(const sCmdInformation& job) {
  wire::CENDRO_PICMGMT_FRAMEINFO_DATA frame;
  std::memcpy(
      &frame,
      static_cast<const std::byte*>(job.command) + wire::EncodeLayoutOf(job.codec).frame_info,
      sizeof frame);
  return frame.frame_number;
}

}  // namespace

CStageController::CStageController(const char* name, CObject* parent, int priority, bool verbose,
                                   uint32_t codec)
    : CCENDROCommonController(name, parent, priority, kStackSize, verbose, 0, 1), codec_(codec) {}

CStageController::~CStageController() = default;

int CStageController::Init(uint32_t, const sCCendroInitCmdInternalParams& parameters, int mode,
                           uint32_t& result) {
  mcpu_ = parameters.mcpu_on && !parameters.mcpu_direct_start ? parameters.mcpu : nullptr;
  result = static_cast<uint32_t>(
      RunOrPost(kCmdInit, const_cast<sCCendroInitCmdInternalParams*>(&parameters), mode));
  return 0;
}

int CStageController::ProcessInit(void*) { return wire::kDone; }

int CStageController::StartLRME(sCmdInformation* job, int mode) {
  return RunOrPost(kCmdLrmeStart, job, mode);
}
int CStageController::StartPipe(sCmdInformation* job, int mode) {
  return RunOrPost(kCmdPipeStart, job, mode);
}
int CStageController::StartTranscode(sCmdInformation* job, int mode) {
  return RunOrPost(kCmdTranscodeStart, job, mode);
}
int CStageController::PipeDone(sCmdInformation* job, int mode) {
  return RunOrPost(kCmdPipeDone, job, mode);
}
int CStageController::TranscodeDone(const sCCendroTranscodeDoneInternal* report, int mode) {
  return RunOrPost(kCmdTranscodeDone, const_cast<sCCendroTranscodeDoneInternal*>(report), mode);
}

int CStageController::TranscodeError(int mode) {
  // Latched for the frame's completion, which the transcode's report ends.
  transcode_error_ = true;
  return CCENDROCommonController::TranscodeError(mode);
}

int CStageController::ProcessLRMEStart(void* argument) {
  const auto& job = *static_cast<sCmdInformation*>(argument);
  frame_numbers_[kLrme] = FrameNumberOf(job);
  contexts_[kLrme] = job.context_id & 1;
  registers().write32(wire::lrme::kSourceGo, wire::lrme::kStart);
  return 0;
}

int CStageController::ProcessLRMEDone() {
  Report(kLrme, NOTIFICATION_GET_LRME_STATS_DONE, wire::kDone);
  return 0;
}

int CStageController::ProcessPipeStart(void* argument) {
  const auto& job = *static_cast<sCmdInformation*>(argument);
  frame_numbers_[kPipe] = FrameNumberOf(job);
  contexts_[kPipe] = job.pipe_context_id & 1;
  if (mcpu_ != nullptr) mcpu_->Start(codec_ == wire::kCodecH264, 0, 0);
  registers().write32(wire::pipe_control::kControl,
                      contexts_[kPipe] << 2 | wire::pipe_control::kStart.mask());
  return 0;
}

int CStageController::ProcessPipeDone() {
  Report(kPipe, NOTIFICATION_GET_PIPE_STATS_DONE, wire::kDone);
  return 0;
}

int CStageController::ProcessTranscodeStart(void* argument) {
  const auto& job = *static_cast<sCmdInformation*>(argument);
  frame_numbers_[kTranscode] = FrameNumberOf(job);
  transcode_error_ = false;
  if (codec_ == wire::kCodecH264) {
    registers().write32(wire::avc_transcoder::kStart, wire::avc_transcoder::kGo);
  } else {
    for (const wire::HevcCoder& coder : wire::kHevcCoders)
      registers().write32(coder.start, wire::kHevcCoderGo);
  }
  return 0;
}

int CStageController::ProcessTranscodeDone(void*) {
  Report(kTranscode, NOTIFICATION_GET_TRANSCODE_STATS_DONE,
         transcode_error_ ? wire::kTranscoderError : wire::kDone);
  return 0;
}

void CStageController::Report(Stage stage, NotificationId id, uint32_t status) {
  const sCCendroGetStatsDoneInternal statistics{.frame_number = frame_numbers_[stage],
                                                .frame_done = 1,
                                                .status = status,
                                                .lrme_mode = 0,
                                                .slice_number = 0};
  (void)SendNotification(0, id, &statistics, sizeof statistics);
}

}  // namespace cendro
