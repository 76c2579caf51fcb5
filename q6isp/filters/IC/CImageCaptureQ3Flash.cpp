// The classic filter's flash sequence: the machine and actions that both lines run
// (capture_flash_sequence.h) with this line's steps, and the replay machine, which has nothing to
// run on this line.
#include "q6isp/drivers/POWER/CPowerSupply.h"
#include "q6isp/filters/IC/CImageCaptureQ3.h"
#include "q6isp/filters/IC/capture_flash_sequence.h"
#include "rtxc/rtxc.h"
#include "vrn/os/os.h"

const sCFSMElem* const CImageCaptureQ3::icFSMDefinitionFlash =
    capture_flash::FlashSequence<CImageCaptureQ3>::kMachine;

// No replay runs on the classic line: its machine stays idle.
const sCFSMElem CImageCaptureQ3::icFSMDefinitionReplay[] = {
    fsm::Begin("FSMReplay"),
    fsm::State(0, "Idle"),
    fsm::End(),
};

void CImageCaptureQ3::FlashTimerStart(uint32_t ms) {
  if (flashTimer_ == nullptr) return;
  KS_start_timer(flashTimer_, static_cast<TICKS>(os::Milliseconds(static_cast<int>(ms))), 0,
                 SemaphoreGet(eICSemaphore::kFlashTimer));
}

void CImageCaptureQ3::FlashStabiliserSwitch(uint32_t type, bool enter) {
  // The switch checks streaming and its pipe itself.
  if (enter) {
    TriggerOisModeSwitchEnter(type);
  } else {
    TriggerOisModeSwitchExit();
  }
}

void CImageCaptureQ3::FlashIdleFrameTail() {
  if (CPowerSupply::instance != nullptr) {
    CPowerSupply::instance->TurnOnPower(0, kPowerRailPhotometer);
  }
}

uint32_t CImageCaptureQ3::FlashFrameRateGet() const {
  return currentMeta_ != nullptr ? currentMeta_->head.frameRate.get() : 0;
}
