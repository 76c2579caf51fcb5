// The filter's two auxiliary tasks. "Capture_start" prepares a capture (sensor configuration, link
// set-up, first exposure) outside the filter's task, which meanwhile keeps serving its semaphores;
// "SensorBootTask" boots the sensor. Each reports back only by signalling its semaphore, which the
// frame path turns into the completion of the command that waits for it.
#include "q6isp/bases/CImageSensor.h"
#include "q6isp/drivers/POWER/CPowerSupply.h"
#include "q6isp/filters/IC/CImageCaptureQ3.h"
#include "vrn/core/CLogger.h"
#include "vrn/os/pools.h"

namespace {
constexpr size_t kAuxiliaryStack = 1536;
}  // namespace

void CImageCaptureQ3::CapturePrepStart(unsigned int argument, bool restart) {
  capturePrep_ = {.filter = this, .argument = argument, .restart = restart};
  CTaskPool* tasks = CTaskPool::instance;
  const int priority = tasks != nullptr ? CTaskPool::PriorityGet(0) : PriorityGet();
  if (capturePrepInTask_ != 0 && tasks != nullptr &&
      tasks->Spawn("Capture_start", priority, kAuxiliaryStack, &CapturePrepTask, &capturePrep_,
                   true) != 0) {
    return;
  }
  // Without the task the preparation runs here, and completes as the task would.
  (void)CaptureDataStartExecute(argument, restart);
  os::Signal(SemaphoreGet(eICSemaphore::kCapturePrepDone));
}

void CImageCaptureQ3::CapturePrepTask() {
  auto& record =
      *static_cast<q6isp::capture::sCapturePrepRecord*>(CTaskPool::instance->InqTaskArg());
  CImageCaptureQ3& filter = *record.filter;
  (void)filter.CaptureDataStartExecute(record.argument, record.restart);
  os::Signal(filter.SemaphoreGet(eICSemaphore::kCapturePrepDone));
  (void)CTaskPool::instance->Terminate(0);
}

void CImageCaptureQ3::SensorBootTask() {
  auto& filter = *static_cast<CImageCaptureQ3*>(CTaskPool::instance->InqTaskArg());
  if (filter.sensorBoot_ != q6isp::capture::eSensorBoot::kNotBooted) {
    CLogger::Print("%s WRN: sensor already booted! %x\n", filter.NameGet(),
                   static_cast<unsigned>(filter.sensorBoot_));
  }
  filter.sensorBoot_ = q6isp::capture::eSensorBoot::kBooting;
  CPowerSupply* supply = CPowerSupply::instance;
  if (supply != nullptr && !supply->IsPowerOn(filter.position_, kPowerRailSensor)) {
    (void)supply->TurnOnPower(filter.position_, kPowerRailSensor);
    (void)supply->WaitHWReady();
  }
  if (filter.sensor_ != nullptr) (void)filter.sensor_->Boot();
  os::Signal(filter.SemaphoreGet(eICSemaphore::kSensorBootDone));
  (void)CTaskPool::instance->Terminate(0);
}
