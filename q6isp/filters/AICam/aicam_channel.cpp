// Channel start and stop: counters, the set-up after a lost link, the tracker's restart, and the
// reclaiming of contexts still out at a stop.
#include <cstring>

#include "q6isp/common/misc/CDebugUtility.h"
#include "q6isp/common/misc/SysUtil.h"
#include "q6isp/filters/AICam/CAICamResource.h"
#include "q6isp/filters/AICam/aicam_control_block.h"
#include "q6isp/filters/AICam/cvsrc/modules/aicam/AcAlgorithmContainer.h"
#include "q6isp/filters/Vision/Ombrel/CProfileUtility.h"
#include "vrn/buffer/CBuffer.h"
#include "vrn/core/CFifo.h"
#include "vrn/core/CLogger.h"

namespace {

constexpr char kLogSource[] = "q6isp/filters/AICam/aicam_channel";
constexpr unsigned kSummaryNodes = 50;
constexpr int kDrainTicks = 1000;

}  // namespace

void CAICamProcDervo2::ChannelStarted(size_t channel) {
  if (channel >= channels_) return;
  ControlBlock& control = *control_[channel];
  if (control.startCount == 0) {
    control.ClearCounters();
    control.startTime = IspTimeCodeGet();
    control.processedFrames = 0;
  }
  if (initialised_ != 0) {
    if (connectionLost_ != 0) (void)Enable();
    if (resource_->containers[channel] != nullptr) {
      (void)resource_->containers[channel]->RestartTrk();
    }
  }
  ++control.startCount;
  CMultiFilter::ChannelStarted(channel);
}

void CAICamProcDervo2::ChannelStopped(size_t channel) {
  if (channel >= channels_) return;
  ControlBlock& control = *control_[channel];
  if (control.startCount > 0) --control.startCount;
  if (initialised_ == 0) return;
  if (resource_->profile != nullptr) {
    if (control.privDebug != 0) resource_->profile->summary(kSummaryNodes);
    resource_->profile->clear();
  }
  CIndexPool* pool = resource_->contextPool;
  const size_t outstanding = pool != nullptr ? pool->InUseGet() : 0;
  if (outstanding != 0) {
    VRN_WARNING("AICam Outstanding Ctx %zu", outstanding);
    for (size_t i = 0; i < outstanding; ++i) {
      vrnMsg message;
      if (resource_->postProcPipes[channel]->Pend(&message, kDrainTicks) != 0) continue;
      ++control.drainedContexts;
      uint32_t index = 0;
      std::memcpy(&index, message.data, sizeof(index));
      ProcessingContext& context = resource_->context;
      if (context.busy != 0) {
        DropFrame(context.inputs);
        context.busy = 0;
      }
      (void)pool->Return(index);
    }
  }
  CMultiFilter::ChannelStopped(channel);
}
