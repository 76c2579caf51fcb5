// The simulated frame timing: see CImageSensorDummy.h. The core's task waits on its wake
// semaphore, which the one-shot timer signals; each wake while streaming is one step, a frame
// start on even phases and a frame end on odd ones.
#include "q6isp/drivers/SENSOR/CImageSensorDummy.h"
#include "rtxc/rtxc.h"
#include "vrn/os/os.h"
#include "vrn/os/pools.h"

namespace {

void SignalIfAttached(intptr_t semaphore) {
  if (semaphore != 0) KS_signal(semaphore);
}

}  // namespace

CImageSensorDummyCore::CImageSensorDummyCore(const char* name, CObject* parent)
    : CImageSensorSimulated(name, parent, false, ModeTable(640, 480)) {
  signalReserved_ = CSignalPool::instance != nullptr && CSignalPool::instance->Acquire();
  if (CSemaphorePool::instance != nullptr) wake_ = CSemaphorePool::instance->ObjectAcquire();
  if (CTimerPool::instance != nullptr) timer_ = CTimerPool::instance->Acquire();
  if (CTaskPool::instance != nullptr) {
    task_ =
        CTaskPool::instance->Spawn(NameGet(), kTaskPriority, kStackBytes, &TaskEntry, this, true);
  }
}

CImageSensorDummyCore::~CImageSensorDummyCore() {
  streaming = 0;
  // A timer handed back while armed would signal a semaphore that is no longer ours.
  if (timer_ != nullptr) {
    KS_stop_timer(timer_);
    CTimerPool::instance->Return(timer_);
  }
  if (task_ != 0) CTaskPool::instance->Terminate(task_);
  if (wake_ != 0) CSemaphorePool::instance->ObjectReturn(wake_);
  if (signalReserved_) CSignalPool::instance->Return();
}

void CImageSensorDummyCore::TaskEntry() {
  static_cast<CImageSensorDummyCore*>(os::TaskArgument())->Task();
}

void CImageSensorDummyCore::Task() {
  for (;;) {
    (void)KS_wait(wake_);
    if (streaming != 0) Step();
  }
}

void CImageSensorDummyCore::Arm(uint32_t milliseconds) {
  if (timer_ == nullptr) return;
  KS_start_timer(timer_, static_cast<TICKS>(os::Milliseconds(static_cast<int>(milliseconds))), 0,
                 wake_);
}

void CImageSensorDummyCore::Step() {
  if ((phase_ & 1) == 0) {
    // The frame period of the core's own mode, in ms, single precision as the timer takes it.
    const sCImageSensorConfig& mode = *ConfigGet(currentConfig >= 0 ? currentConfig : 0);
    const float period = 256000.0F / static_cast<float>(mode.maxFrameRate);
    SignalIfAttached(frameStart_);
    Arm(static_cast<uint32_t>(period - static_cast<float>(kFrameEndMs)));
  } else {
    SignalIfAttached(verticalSync_);
    SignalIfAttached(dmaDone_);
    Arm(kFrameEndMs);
  }
  ++phase_;
}

uint32_t CImageSensorDummyCore::StreamingStart() {
  phase_ = 0;
  Arm(kFirstFrameMs);
  streaming = 1;
  return 0;
}

uint32_t CImageSensorDummyCore::StreamingStop() {
  streaming = 0;
  if (timer_ != nullptr) KS_stop_timer(timer_);
  KS_delay(0, kStopDelayTicks);
  if ((phase_ & 1) != 0) {
    SignalIfAttached(verticalSync_);
    SignalIfAttached(dmaDone_);
  }
  return 0;
}

void CImageSensorDummyCore::AttachSema(long frameStart, long verticalSync, long dmaDone) {
  frameStart_ = frameStart;
  verticalSync_ = verticalSync;
  dmaDone_ = dmaDone;
}
