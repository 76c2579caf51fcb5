// The simulated frame timing: see CImageSensorDummy.h. The core's task waits on its wake
// semaphore, which the one-shot timer signals; each wake while streaming is one step, a frame
// start on even phases and a frame end on odd ones.
#include "q6isp/drivers/SENSOR/CImageSensorDummy.h"
#include "rtxc/rtxc.h"
#include "vrn/os/os.h"
#include "vrn/os/pools.h"

namespace {

constexpr sCImageSensorConfig kModes[CImageSensorSimulated::kModeCount] = {
    {.sensorId = 0x3650,
     .width = 640,
     .height = 480,
     .hBinning = 1,
     .vBinning = 1,
     .modeBytes = {0, 1},
     .maxFrameRate = 512,
     .minFrameRate = 256,
     .lineLength = 2348,
     .frameLength = 3264,
     .pixelClock = 7'663'872,
     .settingsIndex = 0,
     .blackLevel = 16,
     .secondModeWord = 2,
     .modeFlags = 0,
     .readoutX = 0,
     .readoutY = 0,
     .masterClock = 0x12,
     .pixelFormat = kFEPixelFormatRaw10},
    {.sensorId = 0x3650,
     .width = 1280,
     .height = 960,
     .hBinning = 1,
     .vBinning = 1,
     .modeBytes = {0, 1},
     .maxFrameRate = 512,
     .minFrameRate = 256,
     .lineLength = 4696,
     .frameLength = 6528,
     .pixelClock = 15'327'744,
     .settingsIndex = 0,
     .blackLevel = 16,
     .secondModeWord = 2,
     .modeFlags = 0,
     .readoutX = 0,
     .readoutY = 0,
     .masterClock = 0x12,
     .pixelFormat = kFEPixelFormatRaw10},
    {.sensorId = 0xBEEF,
     .width = 4032,
     .height = 3024,
     .hBinning = 0,
     .vBinning = 0,
     .modeBytes = {0, 1},
     .maxFrameRate = 7672,
     .minFrameRate = 256,
     .lineLength = 4416,
     .frameLength = 5124,
     .pixelClock = 678'857'143,
     .settingsIndex = 1,
     .blackLevel = 64,
     .secondModeWord = 21,
     .modeFlags = 3,
     .readoutX = 32,
     .readoutY = 0,
     .masterClock = 0x528,
     .pixelFormat = kFEPixelFormatRaw10},
};

void SignalIfAttached(intptr_t semaphore) {
  if (semaphore != 0) KS_signal(semaphore);
}

}  // namespace

CImageSensorDummyCore::CImageSensorDummyCore(const char* name, CObject* parent)
    : CImageSensorSimulated(name, parent, false, kModes) {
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
    const sCImageSensorConfig& mode = kModes[currentConfig >= 0 ? currentConfig : 0];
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
