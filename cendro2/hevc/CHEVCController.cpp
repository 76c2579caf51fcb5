/*
 * Carries one HEVC client's INIT and stage commands from the public operations to the Process
 * handlers. A negative mode makes a stage start call its handler directly, so the caller gets the
 * refusal as the result; otherwise the command goes through RunOrPost, which may queue a copy.
 * INIT must finish with status kDone before the controller counts as ready. The static block-SSD
 * owner and buffer are shared by all clients, so destruction has to release them.
 */
#include "cendro2/hevc/CHEVCController.h"

#include "cendro2/hevc/hevc_mcpu_frame.h"
#include "cendro2/pipe/CCENDROPipeMcpuController.h"
#include "cendro2/pipe/stitching.h"
#include "cendro2/wire/encoder_registers.h"
#include "cendro2/wire/video_params.h"
#include "vrn/core/CLogger.h"
#include "vrn/os/pools.h"

namespace cendro {

CHEVCController::CHEVCController(const char* name, CObject* parent, int priority, bool verbose)
    : CCENDROCommonController(name, parent, priority, kStackSize, verbose, 0, 1),
      contexts_(std::make_unique<std::array<HevcPipeContext, 2>>()) {
  enc_.codec_type = wire::kCodecHevc;
}

int32_t CHEVCController::g_LastBlkSSDClientID = -1;
std::byte* CHEVCController::g_LastBlkSSDBuffer = nullptr;

CHEVCController::~CHEVCController() {
  // The last block-SSD data was this client's: nobody holds it any more.
  if (g_LastBlkSSDClientID == static_cast<int32_t>(enc_.encoder_id)) {
    // The buffer is this client's own and receives the area when another client takes over; a
    // pointer left here would outlive its storage.
    g_LastBlkSSDClientID = -1;
    g_LastBlkSSDBuffer = nullptr;
  }
}

int CHEVCController::Init(uint32_t, const sCCendroInitCmdInternalParams& parameters, int mode,
                          uint32_t& result) {
  const int posted = RunInit(parameters, mode, result);
  CLogger::Print(" - CCENDROCommonController::Init:%d\n", posted);
  return posted;
}

int CHEVCController::ProcessInit(void* argument) {
  auto& record = *static_cast<InitRecord*>(argument);
  SetDefaultParameters();
  // Borrowed from the caller for the length of this call and cleared before returning, so no later
  // code can reach an expired record.
  init_ = &record;
  ready_ = false;
  record.status = static_cast<uint32_t>(InitEncodingParameters(&record));
  ready_ = record.status == wire::kDone;
  // Stays null when the units are disabled or started directly, even if the record names one.
  mcpu_ = record.mcpu_enable && !record.mcpu_direct_start ? record.mcpu : nullptr;
  if (enc_.verbose != 0) DebugInit();
  // The stitching of this client's rows by the PIO DMA waits for the engine's interrupts.
  InitPIODMA();
  init_ = nullptr;
  // The return value is 0 even for a failed INIT; the outcome travels in record.status and ready_.
  return 0;
}

int CHEVCController::RunStage(const char* name, const char* banner, int code, void* argument,
                              int mode, size_t record_size) {
  CLogger::Print(" + CCENDROCommonController::%s thread:%ld codec_type %d\n", name, 0L,
                 enc_.codec_type);
  if (mode < 0) CLogger::Print("%s", banner);
  // A stage start that runs here answers whether it refused the picture and started nothing, so
  // that the flow controller ends the stage itself.
  int result = 0;
  if (mode < 0 && code == kCmdLrmeStart) {
    (void)ProcessLRMEStart(argument);
    // The handler's own return value is dropped; a nonzero lrme_refused_ becomes 1.
    result = lrme_refused_ != 0 ? 1 : 0;
  } else if (mode < 0 && code == kCmdPipeStart) {
    result = ProcessPipeStart(argument);
  } else if (mode < 0 && code == kCmdTranscodeStart) {
    result = ProcessTranscodeStart(argument);
  } else {
    result = RunOrPost(code, argument, mode, record_size);
  }
  CLogger::Print(" - CCENDROCommonController::%s\n", name);
  return result;
}

int CHEVCController::StartLRME(sCmdInformation* job, int mode) {
  return RunStage("StartLRME", "=====start lrme=====\n", kCmdLrmeStart, job, mode, sizeof *job);
}
int CHEVCController::StartPipe(sCmdInformation* job, int mode) {
  return RunStage("StartPipe", "=====start pipe=====\n", kCmdPipeStart, job, mode, sizeof *job);
}
int CHEVCController::StartTranscode(sCmdInformation* job, int mode) {
  return RunStage("StartTranscode", "=====start transcode=====\n", kCmdTranscodeStart, job, mode,
                  sizeof *job);
}
int CHEVCController::PipeDone(sCmdInformation* job, int mode) {
  // Size 0 means a posted command carries no bytes of the job.
  return RunStage("PipeDone", "=====pipe done=====\n", kCmdPipeDone, job, mode, 0);
}
int CHEVCController::TranscodeDone(const sCCendroTranscodeDoneInternal* report, int mode) {
  // This command lives on the stack, so a post depends on the copy of its full size.
  CENDROControllerTranscodeDoneCmd command = CENDROControllerTranscodeDoneCmd::Of(*report);
  return RunStage("TranscodeDone", "=====transcode done=====\n", kCmdTranscodeDone, &command, mode,
                  sizeof command);
}

}  // namespace cendro
