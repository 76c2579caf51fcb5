#include "cendro2/pipe/CFlowController.h"

#include "cendro2/avc/CAVCController.h"
#include "cendro2/flow/CStageController.h"
#include "cendro2/pipe/CCENDROPipeMcpuController.h"
#include "cendro2/wire/encoder_registers.h"
#include "vrn/core/CLogger.h"
#include "vrn/os/mmu.h"

namespace cendro {

CCENDROControllerBase* CFlowController::ControllerCreate(const char* name, int priority,
                                                         uint32_t codec) {
  // The HEVC controller takes the stage controller's place in its turn.
  switch (codec) {
    case wire::kCodecH264:
      return new CAVCController(name, this, priority, verbose());
    case wire::kCodecHevc:
      return new CStageController(name, this, priority, verbose(), codec);
    default:
      return nullptr;
  }
}

CCENDROPipeISRManager* CFlowController::PipeISRManagerCreate(const char* name, int priority,
                                                             const PipeEventSemaphores& semaphores,
                                                             _sStitchingFlagsType* flags) {
  return new CCENDROPipeISRManager(name, this, priority, verbose(), semaphores, flags);
}

CCENDROPipeMcpuController* CFlowController::McpuControllerCreate(const char* name, int priority) {
  return new CCENDROPipeMcpuController(name, this, priority, verbose());
}

void CFlowController::PipeISRManagerDelete(CCENDROPipeISRManager* manager) { delete manager; }

void CFlowController::McpuControllerDelete(CCENDROPipeMcpuController* controller) {
  delete controller;
}

void CFlowController::SetPipeClockGating(uint32_t address, bool gate) {
  namespace gating = wire::clock_gating;
  if (!clock_gating_enabled_) return;
  if (!gating_ || gating_address_ != address) {
    gating_ = hal::Window(CMMU::instance->MapDevice(hal::BusAddress(address), gating::kSpan));
    gating_address_ = address;
  }
  if (gate && !clock_gated_) {
    for (const uint32_t offset : gating::kGateOrder) gating_.write32(offset, gating::kGated);
    CLogger::Log("CFlowController::SetPipeClockGating 0x304\n");
    clock_gated_ = true;
  } else if (!gate && clock_gated_) {
    for (const uint32_t offset : gating::kUngateOrder) gating_.write32(offset, gating::kUngated);
    CLogger::Log("CFlowController::SetPipeClockGating 0x3FF\n");
    clock_gated_ = false;
  }
}

}  // namespace cendro
