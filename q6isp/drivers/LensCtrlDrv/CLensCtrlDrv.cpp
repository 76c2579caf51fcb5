// The lens control driver's object: construction and its defaults, the lifecycle, the 1 kHz
// timer event that starts the devices' position reads, the I2C event dispatch, the frame latch
// and the small pass-through operations and moves.
#include "q6isp/drivers/LensCtrlDrv/CLensCtrlDrv.h"

#include <algorithm>
#include <cstdio>
#include <new>

#include "base/arithmetic.h"
#include "q6isp/bases/CImageSensor.h"
#include "q6isp/bases/COisDevice.h"
#include "q6isp/common/metadata/sMetaData.h"
#include "q6isp/drivers/LensCtrlDrv/Aps/CApsModelDrv.h"
#include "q6isp/drivers/LensCtrlDrv/Ois/COisModelDrv.h"
#include "q6isp/drivers/LensCtrlDrv/Ois/DegradedOISMode.h"
#include "rtxc/rtxc.h"
#include "vrn/core/CFSM.h"
#include "vrn/core/CLogger.h"
#include "vrn/os/pools.h"

namespace {
constexpr char kLogSource[] = "drivers/LensCtrlDrv/CLensCtrlDrv";

/// Re-trigger limits of a pending read: APS while at most 2 misses, combined stabiliser below 3.
constexpr uint16_t kApsRetriggerMisses = 2;
constexpr uint16_t kCombinedOisRetriggerMisses = 3;
constexpr uint32_t kNoFsm = 0x7FFFFFFF;

// The sweep filter of `Convolution`.
constexpr float kSweepFilter[6] = {0.11873F, 0.11874F, 0.05936F, -0.05937F, -0.11873F, -0.11873F};
// This index is both where the search of `Convolution` begins and what it returns when nothing is
// found, so a result of 10 does not tell the two cases apart.
constexpr int kSweepFirst = 10;

// Without a lens service the mode reads 0, which the trigger and event code takes as "APS is not
// running", so no focus read is started then.
uint32_t LensServiceApsMode(uint32_t channel) {
  return CLensService::instance != nullptr ? CLensService::instance->GetApsRunMode(channel) : 0;
}
}  // namespace

CLensCtrlDrv::CLensCtrlDrv(const char* name, CObject* parent, CAutoFocusDevice* afDevice,
                           COisDevice* oisDevice, CImageSensor* imageSensor, void* companionFsm,
                           Semaphores semaphores, uint32_t channel, uint32_t second,
                           _sLensCtrlDrvEventHandler* eventHandler)
    : CObject(name, parent),
      eventHandler(eventHandler),
      afDevice(afDevice),
      oisDevice(oisDevice),
      imageSensor(imageSensor),
      companionFsm(companionFsm),
      channel(channel),
      secondValue(second),
      semaphores(semaphores) {
  if (afDevice != nullptr) afDevice->I2CEventSemaphoreSet(semaphores.i2cEventSem);
  char modelName[32];
  // The APS model exists only for a focus device with a position sensor, so `apsModel` can be null
  // while `afDevice` is not; `MoveToPosition` tests it for that reason.
  if (afDevice != nullptr && afDevice->HasPositionSensor()) {
    snprintf(modelName, sizeof(modelName), "ApsModel%u", channel);
    apsModel = new CApsModelDrv(modelName, this);
  }
  if (oisDevice != nullptr) {
    snprintf(modelName, sizeof(modelName), "OisModel%u", channel);
    oisModel = new COisModelDrv(modelName, this);
  }
  SelectEventMode();
  // The defaults go in before the init calls below, so that whatever those calls set is not
  // overwritten.
  ConstructionDefaults();
  if (afDevice != nullptr) {
    ApsInit();
    ApsInitParameter();
  }
  if (oisDevice != nullptr) {
    OisInit();
    OisInitParameter();
  }
  oisMode = kOisModeOff;
  if (CLensService::instance != nullptr)
    CLensService::instance->SetApsRunMode(channel, kApsModeMeasure);
  // A failed allocation is only logged and construction goes on, so a section pointer may be null
  // for the object's whole life. Users have to test it, as `NewFrame` does with `lensStaging`.
  if (!AllocateBuffers()) VRN_ERROR("%s: %s: buffers not allocated\n", NameGet(), "CLensCtrlDrv");
  lock = os::AcquireMutex();
}

CLensCtrlDrv::~CLensCtrlDrv() {
  if (oisDevice != nullptr) {
    cleanAdaptiveBandwidthControllerWorkers(&abwcWorkers);
    // Zero means that no timer was taken. The timer is stopped before its block goes back to the
    // pool, since a block returned while running could expire under its next owner.
    if (modeSwitchTimer != 0 && CTimerPool::instance != nullptr) {
      KS_stop_timer(reinterpret_cast<_clkblk*>(modeSwitchTimer));
      CTimerPool::instance->Return(reinterpret_cast<_clkblk*>(modeSwitchTimer));
    }
    if (innerLoopFsm != nullptr && CFSM::instance != nullptr) CFSM::instance->Delete(innerLoopFsm);
    delete degraded;
  }
  if (afDevice != nullptr && apsInnerLoop != nullptr && CFSM::instance != nullptr) {
    CFSM::instance->Delete(apsInnerLoop);
  }
  delete[] scriptTable;
  delete apsModel;
  delete oisModel;
  if (lock != 0) os::ReturnMutex(lock);
  FreeBuffers();
}

// The stabiliser device decides whenever there is one. With a stabiliser that has no position
// sensor and is not polled, the result is `kEventOisOnly`, and the timer then starts no focus
// reads even if the focus device has a sensor of its own.
void CLensCtrlDrv::SelectEventMode() {
  if (oisDevice != nullptr) {
    eventMode = oisDevice->HasPositionSensor() ? kEventApsOis
                : oisDevice->IsPolled()        ? kEventPolled
                                               : kEventOisOnly;
  } else if (afDevice != nullptr) {
    eventMode = afDevice->HasPositionSensor() ? kEventApsOnly
                : afDevice->IsPolled()        ? kEventPolled
                                              : kEventNone;
  } else {
    eventMode = kEventNone;
  }
}

void CLensCtrlDrv::ConstructionDefaults() {
  for (auto& history : apsHistory) {
    for (uint16_t& value : history) value = 1;
  }
  apsHistoryCursor[0] = apsHistoryCursor[1] = 0;
  apsHistoryScale = 1.0F;
  if (afDevice != nullptr) {
    apsTarget = static_cast<int32_t>(afDevice->ApsGetNeutralPositionValue(false));
    apsTargetOl = apsTarget;
  }
  ResetAccumulators();
  // 73 um in the x256 scale: 73 * 256 = 18,688 = 0x4900.
  contactStopBuffer = 0x4900;
  apsOffsetLimitDefault = 40.0F;
}

// Each allocation yields null on failure instead of throwing. After a partial failure the buffers
// that were obtained stay in place, and `FreeBuffers` releases them with the rest because deleting
// null does nothing.
bool CLensCtrlDrv::AllocateBuffers() {
  apsLog = new (std::nothrow) q6isp::wire::sApsLogSection{};
  oisLog = new (std::nothrow) q6isp::wire::sOisLogSection{};
  apsStats = new (std::nothrow) q6isp::wire::sApsStatsSection{};
  oisStats = new (std::nothrow) q6isp::wire::sOisStatsSection{};
  motionStats = new (std::nothrow) q6isp::wire::sMotionStatsSection{};
  lensStaging = new (std::nothrow) q6isp::wire::sLensTopWords{};
  apsReducedLog = new (std::nothrow) q6isp::wire::sApsReducedLogSection{};
  return apsLog != nullptr && oisLog != nullptr && apsStats != nullptr && oisStats != nullptr &&
         motionStats != nullptr && lensStaging != nullptr && apsReducedLog != nullptr;
}

void CLensCtrlDrv::FreeBuffers() {
  delete apsLog;
  delete oisLog;
  delete apsStats;
  delete oisStats;
  delete motionStats;
  delete lensStaging;
  delete apsReducedLog;
  apsLog = nullptr;
  oisLog = nullptr;
  apsStats = nullptr;
  oisStats = nullptr;
  motionStats = nullptr;
  lensStaging = nullptr;
  apsReducedLog = nullptr;
}

// Lifecycle.

int CLensCtrlDrv::Start(bool resume) {
  // A resume keeps the frame latch, the log counters and the thermal-shutdown count; only a fresh
  // start clears them.
  if (!resume) {
    frameLatched = 0;
    metaLogCollect = 0;
    oisLogCounters = apsLogCounters = 0;
    oisLogSamples = apsLogSamples = 0;
    tsdCount = 0;
  }
  StartLoops(resume);
  return 0;
}

// The focus device is reset and started before its loop, and the focus half comes up before the
// stabiliser. `StopLoops` takes them down in the opposite order.
void CLensCtrlDrv::StartLoops(bool resume) {
  if (afDevice != nullptr) {
    (void)afDevice->Reset();
    (void)afDevice->Start();
    ApsStart(resume);
  }
  if (oisDevice != nullptr) OisStart(resume);
}

void CLensCtrlDrv::StopLoops() {
  if (oisDevice != nullptr) OisStop();
  if (afDevice != nullptr) {
    ApsStop();
    // `tsdCount` still has to hold its value here, so callers clear it only after `StopLoops`
    // returns. Cleared earlier, the device's thermal shutdown would not be enabled again after a
    // run in the backup modes.
    if (tsdCount != 0) afDevice->ThermalShutdownEnableSet(true);
  }
}

int CLensCtrlDrv::Stop() {
  StopLoops();
  tsdCount = 0;
  tsdReported = 0;
  metaLogCollect = 0;
  return 0;
}

// Puts modes and parameters back to their defaults without stopping the loops; that is left to
// `Stop`. The zeroed times drop the link to the last motion sample handled before the suspend.
void CLensCtrlDrv::Suspend() {
  oisMode = kOisModeOff;
  if (CLensService::instance != nullptr)
    CLensService::instance->SetApsRunMode(channel, kApsModeMeasure);
  if (afDevice != nullptr) ApsInitParameter();
  if (oisDevice != nullptr) OisInitParameter();
  lastMotionTime = 0;
  lastAopTime = 0;
}

void CLensCtrlDrv::RecoverFromSafeMode() {
  StopLoops();
  tsdCount = 0;
  tsdReported = 0;
  // Also drops a request made through `SpecialFn` with a first argument of 0, which would
  // otherwise outlive the recovery.
  tsdForce = 0;
  CLogger::Print("%s ch  recovering\n", NameGet());
  (void)Start(false);
}

// The control tick.

void CLensCtrlDrv::TriggerOisOnly() {
  if (oisMode == kOisModeOff) return;
  // While a read is outstanding, each tick only adds a miss. The next read starts once something
  // outside this method has moved `oisReadPending` off `kReadPending`.
  if (oisReadPending == kReadPending) {
    ++oisReadMisses;
    return;
  }
  (void)oisDevice->OisTriggerPositionRead();
  oisReadPending = kReadPending;
}

void CLensCtrlDrv::TriggerApsOnly() {
  if (LensServiceApsMode(channel) == 0) return;
  if (apsReadPending == kReadPending) {
    ++apsReadMisses;
    // Counting from 0, the first and second miss issue the read again, and from the third on the
    // tick just returns. The counter is not reset here.
    if (apsReadMisses > kApsRetriggerMisses) return;
  }
  afDevice->APSTriggerPositionRead();
  apsReadPending = kReadPending;
}

// One read of the combined device serves both loops, so each loop decides separately whether it
// wants one and a single wish is enough. With the stabiliser at its third miss and no APS read
// pending, the read still goes out on behalf of APS.
void CLensCtrlDrv::TriggerApsOis() {
  bool read = false;
  if (oisMode != kOisModeOff) {
    if (oisReadPending == kReadPending) {
      ++oisReadMisses;
      // Stated as "below 3", this is the same bound as the APS test "at most 2": misses 1 and 2
      // ask again, miss 3 does not.
      read = oisReadMisses < kCombinedOisRetriggerMisses;
    } else {
      read = true;
    }
    if (read) oisReadPending = kReadPending;
  }
  if (LensServiceApsMode(channel) != 0) {
    bool apsRead = true;
    if (apsReadPending == kReadPending) {
      ++apsReadMisses;
      apsRead = apsReadMisses <= kApsRetriggerMisses;
    }
    if (apsRead) {
      apsReadPending = kReadPending;
      read = true;
    }
  }
  if (read) (void)oisDevice->OisTriggerPositionRead();
}

void CLensCtrlDrv::TimerEvent(void*, unsigned) {
  switch (eventMode) {
    case kEventOisOnly:
      if (oisDevice != nullptr) TriggerOisOnly();
      break;
    case kEventApsOnly:
      if (afDevice != nullptr) TriggerApsOnly();
      break;
    case kEventApsOis:
      if (oisDevice != nullptr) TriggerApsOis();
      break;
    case kEventPolled:
      // A polled device gets no read request; the tick signals the I2C-event semaphore itself.
      os::Signal(semaphores.i2cEventSem);
      break;
    default:
      break;
  }
  // Both settle checks run on every tick, whatever the event mode and whether or not a read was
  // started.
  ApsInnerLoopCheckSettle(false);
  OisInnerLoopCheckSettle();
}

void CLensCtrlDrv::I2CEvent(void* event, unsigned value) {
  const bool apsRuns = LensServiceApsMode(channel) != 0;
  if (oisMode == kOisModeOff && !apsRuns) return;
  // The APS-only path needs the stabiliser to be absent, not merely off. A channel that has one
  // takes the combined path even when only APS runs.
  if (oisMode == kOisModeOff && oisDevice == nullptr) {
    I2CEventApsOnly(event, value);
    return;
  }
  I2CEventApsOis(event, value);
}

// The frame latch.

void CLensCtrlDrv::ProcessFVSync() {
  // Only the first call after `ProcessRVSync` latches; repeated calls before the next one are
  // ignored, so one frame's statistics are not latched twice.
  if (frameLatched != 0) return;
  LatchStatistics();
  frameLatched = 1;
}

void CLensCtrlDrv::ProcessRVSync() { frameLatched = 0; }

void CLensCtrlDrv::NewFrame(sMetaData* meta) {
  if (lensStaging != nullptr) {
    lensStaging->frameStatus = 0;
    lensStaging->frameValid = 1;
  }
  // The flag is tested before the metadata can set it, so a switch end marked in this frame's
  // metadata is acted on at the next call, one frame later.
  if (switchEndPending != 0) OisModeSwitchExit();
  if (meta != nullptr && meta->lens.oisSwitchEnd != 0 && switchActive != 0) switchEndPending = 1;
}

void CLensCtrlDrv::TemperatureReadout() {
  if (imageSensor == nullptr) return;
  sensorTemperature = imageSensor->SensorTemperatureGet();
  // The reading is stored whatever its value, but only a positive one marks it valid, and a later
  // reading does not withdraw the mark.
  if (sensorTemperature > 0) sensorTemperatureValid = 1;
}

// Pass-through operations.

int CLensCtrlDrv::LensTemperatureGet(int* out) {
  if (afDevice == nullptr) return 1;
  // The result is in hundredths of a degree: 25.5 gives 2550. Without a focus device `out` stays
  // untouched and the return value is 1.
  if (out != nullptr) *out = base::SaturateCast<int>(afDevice->GetLensTemperture() * 100.0F);
  return 0;
}

void CLensCtrlDrv::PWMModeset(signed char a, signed char b) {
  if (afDevice != nullptr) afDevice->SetPWM(a, b);
}

int CLensCtrlDrv::EnableAFRingingControlSet(unsigned char enable) {
  return afDevice != nullptr ? afDevice->EnableAFRingingControlSet(enable) : 1;
}

int CLensCtrlDrv::EnableAFRingingControlGet(unsigned char* enable) {
  return afDevice != nullptr ? afDevice->EnableAFRingingControlGet(enable) : 1;
}

uint64_t CLensCtrlDrv::getCurret() const {
  // Each value passes through `uint16_t` first, because a negative one would otherwise sign-extend
  // over its neighbours. Currents of 1, -1 and 2 pack to 0x2FFFF0001.
  return static_cast<uint16_t>(coilCurrent[0]) |
         static_cast<uint64_t>(static_cast<uint16_t>(coilCurrent[1])) << 16 |
         static_cast<uint64_t>(static_cast<uint16_t>(coilCurrent[2])) << 32;
}

uint32_t CLensCtrlDrv::InnerLoopState(void* machine) const {
  if (machine == nullptr) return kNoFsm;
  return static_cast<uint32_t>(CFSM::Get(static_cast<const fsm::Machine*>(machine)));
}

// Moves.

void CLensCtrlDrv::MoveToPosition(sLCCmdMoveToPosition* cmd) {
  if (afDevice == nullptr || cmd == nullptr) return;
  const uint32_t mode = LensServiceApsMode(channel);
  int hi = 0;
  int lo = 0;
  afDevice->APSGetLinearEnds(&hi, &lo);
  // Maps 0 to 255 linearly onto low to high, with the product in 64 bits. With ends -1000 and
  // 1550, position 128 gives -1000 + 2550 * 128 / 255 = 280.
  const auto scaled = [](int low, int high, int p) {
    return static_cast<int32_t>(low + static_cast<int64_t>(high - low) * p / 255);
  };
  switch (mode) {
    case kApsModeClosedLoop:
    case kApsModeClosedLoopExplicit:
    case kApsModeOpenLoopGravity:
    case kApsModeOpenLoopVelocity: {
      const int p =
          clToOlFocusPosMapping != 0 ? afDevice->DoZtoOLMapping(cmd->position) : cmd->position;
      apsTarget = scaled(lo, hi, p);
      int hiOl = 0;
      int loOl = 0;
      afDevice->APSGetGCOLLinearEnds(&hiOl, &loOl);
      // The open-loop target uses its own pair of ends and has the offset taken off; the
      // closed-loop target above does not.
      apsTargetOl = scaled(loOl, hiOl, p) - apsOffset;
      if (apsModel != nullptr) {
        const float gain =
            apsModel->ModifyControllerForTemperture(static_cast<float>(apsTarget) / 256.0F);
        // The inner-loop gain is passed as gain x 256, so 1.5 becomes 384.
        ApsILGainSet(base::SaturateCast<unsigned>(gain * 256.0F));
      }
      afDevice->RequestedPositionSet(cmd->position);
      break;
    }
    case kApsModeHoldDrive:
      apsTarget = scaled(lo, hi, cmd->position);
      afDevice->MoveToPositionVelOL(cmd->position);
      break;
    default: {
      if (cmd->hasSecond != 0) {
        afDevice->MoveToPosition(cmd->position, cmd->secondPosition);
      } else {
        (void)afDevice->MoveToPosition(cmd->position);
      }
      // Read back after the move, so `olDacTarget` holds the raw drive the device reports for it
      // and not the logical position.
      short raw = 0;
      afDevice->APSGetRawActuatorValue(&raw);
      olDacTarget = raw;
      break;
    }
  }
}

int CLensCtrlDrv::Convolution(float* samples, int count, float scale) {
  // The search covers indices 10 to n - 4, so 14 samples are the fewest that leave one index to
  // look at.
  if (samples == nullptr || count < 14) return kSweepFirst;
  const int n = std::min(count, static_cast<int>(kConvolutionPoints));
  float largest = -2049.0F;
  float smallest = 2049.0F;
  for (int i = 0; i < n; ++i) {
    // y[i + 3]: the filter over the samples that lie inside the sweep.
    float y = 0;
    // The taps sum to zero and weigh newer samples positively, so a flat stretch gives 0 and a
    // rise of 1 per sample gives about 1.01: the output is a local slope. Samples outside the
    // sweep are left out, which distorts the outputs near both ends.
    for (int j = 0; j < 6; ++j) {
      const int index = i + 3 - j;
      if (index >= 0 && index < n) y += kSweepFilter[j] * samples[index];
    }
    convolutionOut[i] = y / scale;
    // Up to n - 4 the newest sample used, i + 3, is still inside the sweep, so the extremes come
    // from complete filter windows only.
    if (i >= kSweepFirst && i <= n - 4) {
      largest = std::max(largest, convolutionOut[i]);
      smallest = std::min(smallest, convolutionOut[i]);
    }
    // Waits after every point, up to 200 times a sweep, so the caller must be a task that may
    // block.
    KS_delay(0, 1);
  }
  // The threshold is half the midpoint of the extremes. With slopes from 0 to 10 it is 2.5, and
  // the first index at or below 2.5 is returned; from -10 to 0 it is -2.5, and the first at or
  // above it. Slopes between 10 and 12 give 5.5, which none reaches, so the fallback applies.
  const float t = (largest + smallest) * 0.25F;
  for (int i = kSweepFirst; i <= n - 4; ++i) {
    if (t < 0 ? convolutionOut[i] >= t : convolutionOut[i] <= t) return i;
  }
  return kSweepFirst;
}

int CLensCtrlDrv::Info() const { return CObject::Info(); }

uint64_t CLensCtrlDrv::SpecialFn(uint64_t a, uint64_t b, uint64_t c, uint64_t d) {
  if (a == 0) {
    tsdForce = 1;
    return 0;
  }
  // Functions 1 and 2 accept only zero `b` and `c` and a `d` of 0 or 1. Anything else is ignored,
  // and since every path returns 0 the caller cannot tell.
  if (b != 0 || c != 0 || d > 1) return 0;
  const bool on = d == 1;
  if (a == 1) {
    esdRecovery = on ? 1 : 0;
    CLogger::Print(
        on ? "%s: %s ESD Recovery Mode is Enabled. \n" : "%s: %s ESD Recovery Mode is Disabled. \n",
        NameGet(), "SpecialFn");
  } else if (a == 2) {
    electrostaticBuffer = on ? 1 : 0;
    CLogger::Print(on ? "%s: %s Dynamic Electrostatic Buffer is Enabled. \n"
                      : "%s: %s Dynamic Electrostatic Buffer is Disabled. \n",
                   NameGet(), "SpecialFn");
  }
  return 0;
}
