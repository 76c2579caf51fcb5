#include "ombrelfw/bryx/softwareEngine/COmbrelSwEngineJob.h"

#include "ombrelfw/bryx/softwareEngine/COmbrelSwEngineMaster.h"
#include "ombrelfw/bryx/softwareEngine/OpComputeKernelMap.h"
#include "vrn/core/CLogger.h"

namespace ombrel {

COmbrelSwEngineJob::COmbrelSwEngineJob(const char* name, CObject* parent, Completion completion,
                                       void* master, uint32_t index)
    : CJob(name, parent, completion, master, index) {
  config_.name = NameGet();
  config_.index = index;
}

void COmbrelSwEngineJob::Processor() {
  result_ = 0;
  if (config_.opKind >= OpComputeKernelMap::kernels.size()) return;
  const OpComputeKernelMap::Kernel kernel = OpComputeKernelMap::kernels[config_.opKind];
  if (kernel == nullptr) return;
  const char* refusal = nullptr;
  result_ = kernel(config_.operation, &refusal, &COmbrelSwEngineMaster::Phases());
  if (result_ != 0) VRN_ERROR("%s refused: %s\n", config_.name, refusal != nullptr ? refusal : "");
}

}  // namespace ombrel
