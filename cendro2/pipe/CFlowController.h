// The encoder's main controller as the image builds it: the flow controller's base with the
// factories of the objects that it creates and the switch of the pipe's clock gating.
#pragma once

#include "cendro2/flow/CFlowControllerBase.h"
#include "hal/registers.h"

namespace cendro {

class CFlowController final : public CFlowControllerBase {
 public:
  static constexpr size_t kStackSize = 0x30000;
  static constexpr size_t kCodecControllerStack = 0x3000;

  CFlowController(const char* name, CObject* parent, int priority, const Channels& channels)
      : CFlowControllerBase(name, parent, priority, kStackSize, channels) {}

 protected:
  CCENDROControllerBase* ControllerCreate(const char* name, int priority, uint32_t codec) override;
  void ControllerDelete(CCENDROControllerBase* controller) override { delete controller; }
  CCENDROPipeISRManager* PipeISRManagerCreate(const char* name, int priority,
                                              const PipeEventSemaphores& semaphores,
                                              _sStitchingFlagsType* flags) override;
  CCENDROPipeMcpuController* McpuControllerCreate(const char* name, int priority) override;
  void PipeISRManagerDelete(CCENDROPipeISRManager* manager) override;
  void McpuControllerDelete(CCENDROPipeMcpuController* controller) override;
  void SetPipeClockGating(uint32_t address, bool gate) override;

 private:
  hal::Window gating_{};
  uint32_t gating_address_ = 0;
};

}  // namespace cendro
