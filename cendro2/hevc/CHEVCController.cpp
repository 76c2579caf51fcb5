#include "cendro2/hevc/CHEVCController.h"

#include "cendro2/pipe/CCENDROPipeMcpuController.h"
#include "cendro2/wire/encoder_registers.h"
#include "cendro2/wire/video_params.h"
#include "vrn/core/CLogger.h"

namespace cendro {

CHEVCController::CHEVCController(const char* name, CObject* parent, int priority, bool verbose)
    : CCENDROCommonController(name, parent, priority, kStackSize, verbose, 0, 1),
      contexts_(std::make_unique<std::array<HevcPipeContext, 2>>()) {
  enc_.codec_type = wire::kCodecHevc;
}

CHEVCController::~CHEVCController() = default;

int CHEVCController::Init(uint32_t, const sCCendroInitCmdInternalParams& parameters, int mode,
                          uint32_t& result) {
  InitRecord record{.video = parameters.record != nullptr
                                 ? parameters.record + wire::kVideoParamsInInit
                                 : nullptr,
                    .encoder_id = 0,
                    .mcpu_direct_start = parameters.mcpu_direct_start,
                    .mcpu_enable = parameters.mcpu_on,
                    .mcpu = parameters.mcpu,
                    .status = wire::kInvalidParameters};
  if (parameters.record != nullptr)
    std::memcpy(&record.encoder_id, parameters.record + offsetof(wire::CommandHeader, client_id),
                sizeof record.encoder_id);
  const int posted = RunOrPost(kCmdInit, &record, mode);
  result = record.status;
  CLogger::Print(" - CCENDROCommonController::Init:%d\n", posted);
  return posted;
}

int CHEVCController::ProcessInit(void* argument) {
  auto& record = *static_cast<InitRecord*>(argument);
  SetDefaultParameters();
  init_ = &record;
  ready_ = false;
  record.status = static_cast<uint32_t>(InitEncodingParameters(&record));
  ready_ = record.status == wire::kDone;
  mcpu_ = record.mcpu_enable && !record.mcpu_direct_start ? record.mcpu : nullptr;
  init_ = nullptr;
  return 0;
}

int CHEVCController::StartLRME(sCmdInformation* job, int mode) {
  return RunOrPost(kCmdLrmeStart, job, mode);
}
int CHEVCController::StartPipe(sCmdInformation* job, int mode) {
  return RunOrPost(kCmdPipeStart, job, mode);
}
int CHEVCController::StartTranscode(sCmdInformation* job, int mode) {
  return RunOrPost(kCmdTranscodeStart, job, mode);
}
int CHEVCController::PipeDone(sCmdInformation* job, int mode) {
  return RunOrPost(kCmdPipeDone, job, mode);
}
int CHEVCController::TranscodeDone(const sCCendroTranscodeDoneInternal* report, int mode) {
  return RunOrPost(kCmdTranscodeDone, const_cast<sCCendroTranscodeDoneInternal*>(report), mode);
}

int CHEVCController::TranscodeError(int mode) {
  // Latched for the frame's completion, which the transcode's report ends.
  transcode_error_ = true;
  return CCENDROCommonController::TranscodeError(mode);
}

}  // namespace cendro
