// Notifications from the channels' graphs, and the suspend and resume hook.
#include "q6isp/IspEngine/CISPBESProcDrv.h"
#include "q6isp/IspEngine/CIspHWRegConfigQ8.h"
#include "q6isp/IspEngine/CPIODMA.h"
#include "q6isp/common/misc/CFEStatsDrv.h"
#include "q6isp/common/misc/CIspRTResourceManager.h"
#include "q6isp/common/misc/CSystemConfigurator.h"
#include "q6isp/common/misc/TunableManager.h"
#include "q6isp/controller/CDualStreamControllerBase.h"
#include "q6isp/drivers/FE/Q8/CConfigDrvQ8.h"
#include "q6isp/drivers/I2C/CSMBusController.h"
#include "q6isp/drivers/LPDP/CLPDPQ8.h"
#include "q6isp/drivers/POWER/CPowerSupply.h"
#include "q6isp/drivers/SPMI/CSpmiController.h"
#include "q6isp/filters/LensController/CLensController.h"
#include "q6isp/filters/LensController/CMotionCaptureBase.h"
#include "q6isp/service/PowerControlService/CPowerControlService.h"
#include "vrn/core/CLogger.h"
#include "vrn/os/environment.h"

namespace {

constexpr char kLogSource[] = "q6isp/controller/CDualStreamControllerBase";

using namespace q6isp::wire;

/// The notifications that filters post into a channel's pipe, by the kind word of the message.
enum NotificationKind : uint32_t {
  kFrameDoneTimeout = 0,
  kContextSwitch = 1,
  kFocusDriverInitFailed = 2,
};

/// The scratch register that carries the suspend and resume progress marks.
constexpr size_t kProgressRegister = 6;
constexpr uint32_t kSpmiControllers = 3;
constexpr uint32_t kI2cControllers = 4;
constexpr uint32_t kLensChannels = 4;
/// The channel property that steps the sensors through a resume.
constexpr uint32_t kResumeProperty = 0x541;
/// The time code's mode while running.
constexpr uint32_t kRunMode = 2;

void Mark(uint32_t value) { CEnvironment::instance->LogToGPR(value, kProgressRegister); }

void Sample(const char* label) {
  if (CTimeProfiler::instance != nullptr) CTimeProfiler::instance->Profiling(label);
}

}  // namespace

int CDualStreamControllerBase::SignalProcessor(os::Semaphore semaphore) {
  for (uint32_t n = 0; n < channel_count_; ++n) {
    if (records_[n].semaphore != semaphore) continue;
    vrnMsg message;
    if (records_[n].pipe->Pend(&message, os::kNoWait) != 0) return 0;
    return NotificationProcessor(n, &message);
  }
  return -1;
}

int CDualStreamControllerBase::NotificationProcessor(unsigned long channel, vrnMsg* message) {
  const uint32_t kind = *base::Load<uint32_t>(std::as_bytes(std::span(message->data)));
  switch (kind) {
    case kFrameDoneTimeout:
      VRN_ERROR("%s: Notification (%d) sent back to the host.\n", NameGet(), 0);
      if (back_channel_ != nullptr) {
        back_channel_->ControllerNotification(CISP_CMD_CH_FRAMEDONE_TIMEOUT,
                                              static_cast<uint32_t>(channel));
      }
      return 0;
    case kContextSwitch:
      if (channel_controller_ != nullptr) {
        channel_controller_->ContextSwitchNotificaiton(
            channel, reinterpret_cast<const sContextSwitchParams*>(message->data + sizeof(kind)));
      }
      return 0;
    case kFocusDriverInitFailed:
      VRN_ERROR("%s: Notification (%d) sent back to the host.\n", NameGet(), 2);
      if (back_channel_ != nullptr &&
          back_channel_->ControllerNotification(CISP_CMD_CH_FOCUS_DRIVER_INIT_FAILED,
                                                static_cast<uint32_t>(channel)) != 0) {
        return 1;
      }
      if (channel_controller_ != nullptr) channel_controller_->NotificationAckProcess(channel, 2);
      return 0;
    default:
      return 0;
  }
}

void CDualStreamControllerBase::SuspendHook(int resumed) {
  if (resumed == 0) {
    Suspending();
  } else {
    Resuming();
  }
}

void CDualStreamControllerBase::Suspending() {
  if (channel_controller_ != nullptr) channel_controller_->Reset();
  Mark(0x5A040100);
  if (CPowerSupply::instance != nullptr) CPowerSupply::instance->TurnOffAllRail();
  Mark(0x5A040200);
  if (CSystemConfigurator* configurator = CSystemConfigurator::instance) {
    configurator->GpioSuspend();
    configurator->SaveHWRegConfigs();
    for (uint32_t n = 0; n < kSpmiControllers; ++n) {
      if (CSpmiController* spmi = configurator->SpmiInstanceGet(n)) spmi->Suspend();
    }
  }
  Mark(0x5A040300);
  if (channel_controller_ != nullptr) {
    if (CMotionCaptureBase* motion = channel_controller_->motionCapture)
      motion->AOPRingBufferReset();
    if (CLensController* lens = channel_controller_->lensController) {
      for (uint32_t n = 0; n < kLensChannels; ++n) lens->Suspend(n);
    }
  }
  Mark(0x5A040400);
  if (CISPBESProcDrv::suspendFunc != nullptr) CISPBESProcDrv::suspendFunc();
  Mark(0x5A040500);
  DestroySessions();
  if (CIspRTResourceManager::instance != nullptr) {
    (void)CIspRTResourceManager::instance->DestroySession(nullptr);
  }
  Sample("CISP_CMD_SUSPEND_Done");
}

void CDualStreamControllerBase::Resuming() {
  CConfigDrvQ8* configuration = CConfigDrvQ8::Instance();
  configuration->TimerConfig(true, kRunMode);
  profiler_->ProfilingBegin();
  Sample("RESUME_BEGIN");
  configuration->Reset();
  Mark(0x5A060000);
  Sample("ConfigDrv_Reset_Done");
  for (CPIODMA* dma : {CPIODMA::pInstance, CPIODMA::pInstance2}) {
    if (dma != nullptr) dma->Init(true);
  }
  Mark(0x5A060100);
  Sample("Piodma_Reset_Done");
  CSystemConfigurator* configurator = CSystemConfigurator::instance;
  for (uint32_t n = 0; configurator != nullptr && n < kI2cControllers; ++n) {
    if (CSMBusController* bus = configurator->SMBInstanceGet(n)) {
      bus->Reset();
      bus->SetSMBRegisters(n, false);
      bus->ErrorCountClear();
    }
  }
  Mark(0x5A060500);
  Sample("SMB_Reset_Done");
  if (configurator != nullptr) {
    configurator->GpioReset();
    Mark(0x5A0602FF);
    configurator->LoadHWRegConfigs();
    configurator->ResetParams();
    Mark(0x5A0603FF);
    Sample("HWRegConfig_Reload_Done");
  }
  if (TunableManager* tunables = TunableManager::instance) {
    tunables->ReLoadAllTunables();
    uint32_t words = 0;
    const sTunableEntry* table = tunables->GetTunableTable(words, kTunableModeDefault);
    const size_t count = words / 3;
    for (size_t i = 0; table != nullptr && CIspHWRegConfigQ8::instance != nullptr && i < count;
         ++i) {
      CIspHWRegConfigQ8& shadow = *CIspHWRegConfigQ8::instance;
      const uint32_t old = shadow.ReadRegValue(table[i].offset);
      shadow.WriteRegValue(table[i].offset,
                           (table[i].value & table[i].mask) | (old & ~table[i].mask));
    }
  }
  Mark(0x5A060400);
  Sample("Tunables_Reload_Done");
  for (uint32_t n = 0; channel_controller_ != nullptr && n < channel_count_; ++n) {
    channel_controller_->PropertyWrite(n, kResumeProperty, 1);
  }
  if (CLPDPQ8* lpdp = CLPDPQ8::instance) {
    lpdp->Reset();
    lpdp->ErrorCountClear();
  }
  Mark(0x5A060600);
  Sample("Sensor_Reset_Done");
  if (CPowerSupply::instance != nullptr) CPowerSupply::instance->Reset();
  Mark(0x5A060700);
  Sample("PowerSupply_Reset_Done");
  for (uint32_t n = 0; channel_controller_ != nullptr && n < channel_count_; ++n) {
    channel_controller_->PropertyWrite(n, kResumeProperty, 5);
    channel_controller_->PropertyWrite(n, kResumeProperty, 7);
  }
  if (CFEStatsDrv::resumeFunc != nullptr) CFEStatsDrv::resumeFunc();
  if (CISPBESProcDrv::resumeFunc != nullptr) CISPBESProcDrv::resumeFunc();
  if (CPowerControlService::instance != nullptr) CPowerControlService::instance->Resume();
  if (channel_controller_ != nullptr) channel_controller_->Resume();
  Mark(0x5A060800);
  Sample("CISP_CMD_RESUME_Done");
  profiler_->Show();
  profiler_->ProfilingEnd();
}
