// The core filter's three auxiliary tasks. "Capture_start" runs a capture start outside the task
// that serves the filter, which meanwhile keeps serving its events; "SensorBootTask" boots the
// sensor; "TolvaneRecoverTask" re-establishes the time-of-flight module's link after a frame-done
// time-out. Each reports back only by signalling an event, which the frame path turns into the
// completion of the command that waits for it; each ends itself through the task pool.
#include "q6isp/bases/CImageSensor.h"
#include "q6isp/common/misc/SysUtil.h"
#include "q6isp/drivers/LPDP/CLPDPQ8.h"
#include "q6isp/drivers/POWER/CPowerSupply.h"
#include "q6isp/filters/IC/CImageCaptureCore.h"
#include "rtxc/rtxc.h"
#include "vrn/core/CLogger.h"
#include "vrn/os/pools.h"

using q6isp::core::eCoreEvent;
using q6isp::core::eSensorBoot;

namespace {

/// The link recovery's sensor special functions: the module link off and on again.
constexpr uint64_t kSpecialModuleLink = 16;
constexpr uint64_t kModuleLinkDisable = 1;
constexpr uint64_t kModuleLinkEnable = 2;
/// Kernel ticks the recovery waits after the PHY reset and after the link comes back.
constexpr TICKS kPhyResetTicks = 2;
constexpr TICKS kLinkSettleTicks = 20;

/// One above the calling task's priority: the smaller number is the more urgent.
int PriorityAbove() { return CTaskPool::PriorityGet(0) > 0 ? CTaskPool::PriorityGet(0) - 1 : 0; }
}  // namespace

bool CImageCaptureCore::CaptureStartTaskSpawn(unsigned int argument, bool restart) {
  captureStart_ = {.filter = this, .argument = argument, .restart = restart};
  CTaskPool* tasks = CTaskPool::instance;
  return tasks != nullptr &&
         tasks->Spawn("Capture_start", CTaskPool::PriorityGet(0), q6isp::core::kAuxiliaryStackBytes,
                      &CaptureStartTask, &captureStart_, true) != 0;
}

void CImageCaptureCore::CaptureStartTask() {
  auto& record = *static_cast<q6isp::core::sCaptureStartRecord*>(CTaskPool::instance->InqTaskArg());
  CImageCaptureCore& filter = *record.filter;
  (void)filter.CaptureDataStartExecute(record.argument, record.restart);
  os::Signal(filter.EventGet(eCoreEvent::kCaptureStartDone));
  (void)CTaskPool::instance->Terminate(0);
}

bool CImageCaptureCore::SensorBootTaskSpawn() {
  CTaskPool* tasks = CTaskPool::instance;
  return tasks != nullptr &&
         tasks->Spawn("SensorBootTask", PriorityAbove(), q6isp::core::kAuxiliaryStackBytes,
                      &SensorBootTask, this, true) != 0;
}

void CImageCaptureCore::SensorBootTask() {
  auto& filter = *static_cast<CImageCaptureCore*>(CTaskPool::instance->InqTaskArg());
  // A second boot request boots again after the warning.
  if (filter.sensorBoot_ != eSensorBoot::kNotBooted) {
    CLogger::Print("%s WRN: sensor already booted! %x\n", filter.NameGet(),
                   static_cast<unsigned>(filter.sensorBoot_));
  }
  filter.sensorBoot_ = eSensorBoot::kBooting;
  CPowerSupply* supply = CPowerSupply::instance;
  if (supply != nullptr && !supply->IsPowerOn(filter.channel_, kPowerRailSensor)) {
    (void)supply->TurnOnPower(filter.channel_, kPowerRailSensor);
    (void)supply->WaitHWReady();
  }
  if (filter.sensor_ != nullptr) (void)filter.sensor_->Boot();
  os::Signal(filter.EventGet(eCoreEvent::kSensorBootDone));
  (void)CTaskPool::instance->Terminate(0);
}

void CImageCaptureCore::SensorBootDone() {
  sensorBoot_ = eSensorBoot::kBooted;
  CLogger::Print("%s SensorBootDone. ictask %d @ %llu\n", NameGet(),
                 static_cast<int>(CTaskPool::GetCurrentTaskID()),
                 static_cast<unsigned long long>(IspTimeCodeGet() / 6));
  // A wait for the ready sensor first, by its own token; then the reset held for the boot.
  WaitDeviceReadyAcknowledge();
  CmdAcknowledge();
}

bool CImageCaptureCore::RecoverTaskSpawn() {
  CTaskPool* tasks = CTaskPool::instance;
  return tasks != nullptr &&
         tasks->Spawn("TolvaneRecoverTask", PriorityAbove(), q6isp::core::kAuxiliaryStackBytes,
                      &PeriscopRecoverTask, this, true) != 0;
}

void CImageCaptureCore::PeriscopRecoverTask() {
  auto& filter = *static_cast<CImageCaptureCore*>(CTaskPool::instance->InqTaskArg());
  CImageSensor* const sensor = filter.sensor_;
  const int channel = static_cast<int>(filter.channel_);
  const auto configuration = static_cast<uint16_t>(filter.configIndex_);
  CLogger::Print("%s: roradaror link disable\n", filter.NameGet());
  if (sensor != nullptr) (void)sensor->SpecialFn(kSpecialModuleLink, kModuleLinkDisable, 0, 0);
  CLogger::Print("LPDP PHY reset\n");
  if (filter.lpdp_ != nullptr) (void)filter.lpdp_->PowerOnOff(false, channel, configuration);
  KS_delay(0, kPhyResetTicks);
  CLogger::Print("LPDP link training\n");
  if (filter.lpdp_ != nullptr && sensor != nullptr) {
    (void)filter.lpdp_->LinkTraining(channel, configuration,
                                     sensor->GetLPDPChannelAssignment(channel));
  }
  CLogger::Print("roradaror link enable\n");
  if (sensor != nullptr) (void)sensor->SpecialFn(kSpecialModuleLink, kModuleLinkEnable, 0, 0);
  KS_delay(0, kLinkSettleTicks);
  CLogger::Print("roradaror streaming start\n");
  if (sensor != nullptr) {
    (void)sensor->StreamingStart();
    if (sensor->SyncModeGet() == kSyncInternalFrame) filter.TofStartInternalFSyncTimer();
  }
  (void)CTaskPool::instance->Terminate(0);
}
