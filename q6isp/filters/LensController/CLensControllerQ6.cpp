// The lens controller's task: construction and its semaphores, the two interrupt handlers, the
// signals the task serves, the control tick, and the channels' start and stop.
#include "q6isp/filters/LensController/CLensControllerQ6.h"

#include <algorithm>

#include "q6isp/bases/CAutoFocusDevice.h"
#include "q6isp/bases/CImageSensor.h"
#include "q6isp/common/framework/trace_marker.h"
#include "q6isp/common/misc/CSystemConfigurator.h"
#include "q6isp/common/misc/SysUtil.h"
#include "q6isp/drivers/FE/CConfigDrv.h"
#include "q6isp/drivers/LensCtrlDrv/CLensCtrlAfDrv.h"
#include "q6isp/drivers/LensCtrlDrv/CLensCtrlDrv.h"
#include "q6isp/drivers/NVMParser/distortion_calibration.h"
#include "q6isp/drivers/NVMParser/ois_aps_calibration.h"
#include "q6isp/drivers/timer/CISPTimer.h"
#include "vrn/core/CFSM.h"
#include "vrn/core/CLogger.h"
#include "vrn/os/environment.h"

namespace {
/// The task's signal errors name the file without its folder.
constexpr char kLogSource[] = "CLensControllerQ6";

/// Sensor-interface status bits.
constexpr uint32_t kVBlankEnd = 1u << 2;
constexpr uint32_t kVBlankStart = 1u << 3;
/// Channel 1's currents are not the module's on this platform.
constexpr uint32_t kPlatformSingleModule = 161;

// Adapts the enum-typed source of the interrupt registration to the plain number that
// SensorInterfaceISR takes.
int SensorInterfaceThunk(void* context, uint32_t status, eQeltInterruptSource source) {
  return CLensControllerQ6::SensorInterfaceISR(context, status, static_cast<uint32_t>(source));
}
}  // namespace

// Only passes its arguments on. Initialization is left to the derived constructor, because the
// virtual calls it makes would resolve to this class's versions here.
CLensControllerQ6::CLensControllerQ6(const char* name, CObject* parent, int priority,
                                     unsigned reserved, size_t channelCount, size_t inputPorts,
                                     size_t outputPorts, size_t pools)
    : CLensController(name, parent, priority, reserved, channelCount, inputPorts, outputPorts,
                      pools) {}

// The timer is stopped before it is returned, so the configurator never gets back one that still
// calls into this object.
CLensControllerQ6::~CLensControllerQ6() {
  EndTask();
  if (ispTimer != nullptr) {
    ispTimer->Stop();
    if (CSystemConfigurator::instance != nullptr) {
      CSystemConfigurator::instance->ISPTimerReturn(ispTimer);
    }
  }
}

// Calling Initialization in this body, once the base is built, makes its CommonInit call reach the
// Q8 override, which loads the voltage model with the Q8 flag set.
CLensControllerQ8::CLensControllerQ8(const char* name, CObject* parent, int priority,
                                     unsigned reserved, size_t channelCount)
    : CLensControllerQ6(name, parent, priority, reserved, channelCount, kInputPorts, 0, 0) {
  Initialization(nullptr, 0, 0);
  KTraceMarker(KTRACE_EVENT_LC_CREATED);
}

// Fills semList from index on with six semaphores a channel and then the tick's, and spawns the
// task waiting on that stretch. A caller's list needs room for kSemaphoreCount entries after
// index; a null list selects ownSemaphores from 0.
void CLensControllerQ6::Initialization(os::Semaphore* semList, unsigned /*count*/, unsigned index) {
  if (semList == nullptr) {
    semList = ownSemaphores;
    index = 0;
  }
  DbgLevelSet(0);
  tickCount = 0;
  if (CSystemConfigurator::instance != nullptr) {
    ispTimer = CSystemConfigurator::instance->ISPTimerGet();
  }
  for (size_t c = 0; c < kChannels; ++c) {
    ChannelState& s = ch[c];
    // The driver pointers are cleared before the task is spawned, since its signal steps take null
    // to mean that there is nothing to drive.
    s.lensCtrlDrv = nullptr;
    s.afDrv = nullptr;
    s.channelStarted = 0;
    s.apsMotionEnabled = 0;
    s.oisMotionEnabled = 0;
    s.inVerticalBlank = 0;
    // This order is a contract: FindChannelSemaphore lists the same fields in the same order, and
    // SignalProcessor switches on the position.
    os::Semaphore* taken[kSemaphoresPerChannel] = {&s.i2cEventSem,    &s.vblankEndSem,
                                                   &s.vblankStartSem, &s.modeSwitchSem,
                                                   &s.afDrvSem,       &s.prepareToStopSem};
    for (size_t k = 0; k < kSemaphoresPerChannel; ++k) {
      *taken[k] = os::AcquireSemaphore();
      // For example, channel 1's vblankEndSem (k = 1) lands at index + 6 * 1 + 1 = index + 7.
      semList[index + kSemaphoresPerChannel * c + k] = *taken[k];
    }
  }
  tickSem = os::AcquireSemaphore();
  semList[index + kSemaphoresPerChannel * kChannels] = tickSem;
  Spawn(kStackSize, std::span<const os::Semaphore>(semList + index, kSemaphoreCount));
  // Zero means "not registered" to InterruptsUnregister.
  for (ChannelState& s : ch) s.irqHandle = 0;
  (void)CommonInit();
}

// Interrupt context.

void CLensControllerQ6::LensCtrlTimerISRCallBack(uint64_t /*expirations*/, void* context) {
  os::SignalFromInterrupt(static_cast<CLensControllerQ6*>(context)->tickSem);
}

// Maps the source back to a channel, the inverse of InterruptsRegister: with base 2, source 4
// gives channel 2. The base itself and any source outside base + 1 to base + 3 give channel 0.
int CLensControllerQ6::SensorInterfaceISR(void* context, uint32_t status, uint32_t source) {
  auto* self = static_cast<CLensControllerQ6*>(context);
  const uint32_t base = self->SensorSourceBase();
  const size_t channel = source >= base + 1 && source <= base + 3 ? source - base : 0;
  ChannelState& s = self->ch[channel];
  // The end bit is handled before the start bit, so a status carrying both (12) leaves
  // inVerticalBlank at 1.
  if ((status & kVBlankEnd) != 0) {
    s.inVerticalBlank = 0;
    s.frameStartCount = s.frameStartCount + 1;
    // Stored before the semaphore is signalled, so the woken task finds this interrupt's time and
    // not the previous one.
    s.vblankEndTime = IspTimeCodeGet();
    os::SignalFromInterrupt(s.vblankEndSem);
  }
  if ((status & kVBlankStart) != 0) {
    s.inVerticalBlank = 1;
    s.vblankStartTime = IspTimeCodeGet();
    os::SignalFromInterrupt(s.vblankStartSem);
  }
  return 1;
}

// Each channel has its own source, counted from the platform's base: channel 1 is 56 on Q6 and 3
// on Q8. `this` is the context that the handler casts back.
void CLensControllerQ6::InterruptsRegister(size_t channel) {
  CConfigDrv* config = CConfigDrv::Instance(nullptr);
  if (config == nullptr || channel >= kChannels) return;
  const auto source = static_cast<eQeltInterruptSource>(SensorSourceBase() + channel);
  ch[channel].irqHandle =
      static_cast<uint32_t>(config->InterruptRegister(source, SensorInterfaceThunk, this));
}

void CLensControllerQ8::InterruptsRegister(size_t channel) {
  CLensControllerQ6::InterruptsRegister(channel);
}

// Clearing the handle makes a second call for the same channel do nothing.
void CLensControllerQ6::InterruptsUnregister(size_t channel) {
  if (channel >= kChannels || ch[channel].irqHandle == 0) return;
  if (CConfigDrv* config = CConfigDrv::Instance(nullptr)) {
    config->InterruptUnregister(static_cast<int>(ch[channel].irqHandle));
  }
  ch[channel].irqHandle = 0;
}

// The tick's timer.

void CLensControllerQ6::LensCtrlStart(uint32_t rate) {
  // A zero rate is refused because the period is a division by it: 1000 a second gives 1'000'000
  // ns.
  if (ispTimer == nullptr || rate == 0) return;
  if (ispTimer->IsStarted()) {
    // Already ticking at this rate, as when a second channel starts: returning here leaves the
    // running channel's tick undisturbed. A different rate restarts the timer.
    if (tickRate == rate) return;
    ispTimer->Stop();
  }
  tickRate = rate;
  (void)ispTimer->Start(1'000'000'000u / rate, -1, LensCtrlTimerISRCallBack, this, kTriggerSoftware,
                        kExternalTriggerSource0, kExternalTriggerEdge0);
}

void CLensControllerQ6::LensCtrlStop() {
  if (ispTimer != nullptr && ispTimer->IsStarted()) ispTimer->Stop();
  tickRate = 0;
}

// Signals.

bool CLensControllerQ6::FindChannelSemaphore(os::Semaphore semaphore, size_t& channel,
                                             size_t& which) const {
  // On a miss, channel and which keep the caller's values.
  for (size_t c = 0; c < kChannels; ++c) {
    const ChannelState& s = ch[c];
    const os::Semaphore list[kSemaphoresPerChannel] = {s.i2cEventSem,    s.vblankEndSem,
                                                       s.vblankStartSem, s.modeSwitchSem,
                                                       s.afDrvSem,       s.prepareToStopSem};
    for (size_t k = 0; k < kSemaphoresPerChannel; ++k) {
      if (list[k] == semaphore) {
        channel = c;
        which = k;
        return true;
      }
    }
  }
  return false;
}

int CLensControllerQ6::SignalProcessor(os::Semaphore semaphore) {
  // Also drops signals still pending after the last channel stopped, so tickCount advances only
  // while a channel runs.
  if (startedChannels == 0) return 0;
  if (semaphore == tickSem) {
    Tick();
    return 0;
  }
  size_t channel = 0;
  size_t which = 0;
  if (!FindChannelSemaphore(semaphore, channel, which)) return 0;
  ChannelState& s = ch[channel];
  switch (which) {
    case 0:  // I2C event.
      // The count above only says that some channel runs; this one may be stopped, hence its own
      // flag is checked too.
      if (s.channelStarted != 0 && s.lensCtrlDrv != nullptr) s.lensCtrlDrv->I2CEvent(nullptr, 0);
      break;
    case 1:
      VBlankEnd(channel);
      break;
    case 2:
      VBlankStart(channel);
      break;
    case 3:  // The stabiliser's 50 ms mode-switch settling is over.
      if (s.lensCtrlDrv != nullptr) s.lensCtrlDrv->OisModeSwitchSettled();
      break;
    case 4:
      // The elapsed step is posted to the AF driver's state machine as a callback, not carried out
      // here.
      if (s.afDrv != nullptr) {
        (void)CFSM::PostCallback(s.afDrv->FSMGet(), focus_fsm::StepElapsed);
      }
      break;
    case 5:
      if (s.afDrv != nullptr && s.afDrv->PrepareToStop() != 0) {
        VRN_ERROR("%s: %s: %s failed", NameGet(), "SignalProcessor", s.afDrv->NameGet());
      }
      break;
    default:
      break;
  }
  return 0;
}

// Hands the AF driver the time taken in the interrupt, so the task's own delay does not shift it.
// VBlankStart does the same.
void CLensControllerQ6::VBlankEnd(size_t channel) {
  ChannelState& s = ch[channel];
  if (s.lensCtrlDrv != nullptr) {
    s.lensCtrlDrv->ProcessRVSync();
    s.lensCtrlDrv->TemperatureReadout();
  }
  if (s.afDrv != nullptr) s.afDrv->VBlankProcessingSet(false, s.vblankEndTime);
}

void CLensControllerQ6::VBlankStart(size_t channel) {
  ChannelState& s = ch[channel];
  if (s.lensCtrlDrv != nullptr) s.lensCtrlDrv->ProcessFVSync();
  if (s.afDrv != nullptr) s.afDrv->VBlankProcessingSet(true, s.vblankStartTime);
}

void CLensControllerQ6::Tick() {
  for (ChannelState& s : ch) {
    if (s.channelStarted != 0 && s.lensCtrlDrv != nullptr) s.lensCtrlDrv->TimerEvent(nullptr, 0);
  }
  // Tested before the increment, so the model runs on ticks 0, 5, 10 and so on, 200 times a second
  // at kTickRate, and after the drivers have handled the same tick.
  if (tickCount % 5 == 0 && dv.dvEnabled != 0) DynamicVoltageTick();
  ++tickCount;
}

// Without a driver the outputs stay zero, so an absent module adds no current or temperature of
// its own.
void CLensControllerQ6::ModuleLoad(size_t channel, sDynamicVoltageCurrent& current,
                                   float& temperature) const {
  current = {};
  temperature = 0;
  const CLensCtrlDrv* driver = ch[channel].lensCtrlDrv;
  if (driver == nullptr) return;
  const uint64_t coil = driver->getCurret();
  // The two coil currents come packed as signed 16-bit halves: 0x0005FFFE gives -2 in current[0]
  // and 5 in current[1].
  current.current[0] = static_cast<int16_t>(coil & 0xFFFF);
  current.current[1] = static_cast<int16_t>((coil >> 16) & 0xFFFF);
  short raw = 0;
  // The third entry is the focus actuator's raw reading, and stays 0 when there is no focus
  // device.
  if (CAutoFocusDevice* focus = driver->AfDeviceGet()) focus->APSGetRawActuatorValue(&raw);
  current.current[2] = raw;
  temperature = driver->LensTemperatureValue();
}

void CLensControllerQ6::DynamicVoltageTick() {
  sDynamicVoltageCurrent a{};
  sDynamicVoltageCurrent b{};
  float temperatureA = 0;
  float temperatureB = 0;
  ModuleLoad(0, a, temperatureA);
  const bool singleModule = CEnvironment::instance != nullptr &&
                            CEnvironment::instance->PlatformId() == kPlatformSingleModule;
  // When skipped, b and temperatureB keep their zeros, and the model sees channel 0's load alone.
  if (!singleModule) ModuleLoad(1, b, temperatureB);
  // One supply serves both modules, so the higher temperature counts. The virtual call picks the
  // Q6 code or the Q8 millivolt output.
  DynamicVoltage(a, b, std::max(temperatureA, temperatureB), dv.dvMargin, IspTimeCodeGet());
}

// Channels.

void CLensControllerQ6::ChannelStarted(size_t channel) {
  if (channel >= kChannels || ch[channel].lensCtrlDrv == nullptr) return;
  ChannelState& s = ch[channel];
  // A driver's failure to start is logged and the rest still runs, so the channel is counted and
  // ChannelStopped has something to undo.
  if (s.lensCtrlDrv->Start(false) != 0) {
    CLogger::Print("%s: %s: %s start failed\n", NameGet(), "ChannelStarted",
                   s.lensCtrlDrv->NameGet());
  }
  if (s.afDrv != nullptr && s.afDrv->Start() != 0) {
    CLogger::Print("%s: %s: %s start failed\n", NameGet(), "ChannelStarted", s.afDrv->NameGet());
  }
  LensCtrlStart(kTickRate);
  // Registered after the drivers' start calls, so vertical blanks are not delivered to drivers not
  // yet asked to start.
  InterruptsRegister(channel);
  ++startedChannels;
  s.channelStarted = 1;
}

// Undoes ChannelStarted from the outside in: the interrupt goes first, then the tick if unused,
// then the AF driver and the lens driver.
void CLensControllerQ6::ChannelStopped(size_t channel) {
  if (channel >= kChannels || ch[channel].lensCtrlDrv == nullptr) return;
  ChannelState& s = ch[channel];
  if (startedChannels > 0) --startedChannels;
  InterruptsUnregister(channel);
  // The tick is shared: with two channels running, the first stop takes the count from 2 to 1 and
  // the timer goes on.
  if (startedChannels == 0) LensCtrlStop();
  if (s.afDrv != nullptr && s.afDrv->Stop() != 0) {
    CLogger::Print("%s: %s: %s stop failed\n", NameGet(), "ChannelStopped", s.afDrv->NameGet());
  }
  if (s.lensCtrlDrv->Stop() != 0) {
    CLogger::Print("%s: %s: %s stop failed\n", NameGet(), "ChannelStopped",
                   s.lensCtrlDrv->NameGet());
  }
  s.channelStarted = 0;
}

// Caller-task operations.

void CLensControllerQ6::SetAdjacentLensPosition(size_t channel, sLCOISPosition position) {
  if (!ChannelValid(channel, "SetAdjacentLensPosition")) return;
  if (CLensCtrlDrv* driver = ch[channel].lensCtrlDrv) driver->SetAdjacentLensPosition(position);
}

uint64_t CLensControllerQ6::GetLensPosition(size_t channel) {
  // An invalid channel answers all ones, while a valid channel without a driver answers 0.
  if (!ChannelValid(channel, "GetLensPosition")) return static_cast<uint64_t>(-1);
  CLensCtrlDrv* driver = ch[channel].lensCtrlDrv;
  return driver != nullptr ? driver->GetLensPosition() : 0;
}

// Life.

void CLensControllerQ6::NVMDataExchange() {
  // Gives channel 0's sensor the extrinsic calibration of channel 1's when its own is blank. Both
  // drivers and both sensors must exist, otherwise nothing changes.
  CLensCtrlDrv* wide = ch[0].lensCtrlDrv;
  CLensCtrlDrv* tele = ch[1].lensCtrlDrv;
  if (wide == nullptr || tele == nullptr) return;
  CImageSensor* wideSensor = wide->ImageSensorGet();
  CImageSensor* teleSensor = tele->ImageSensorGet();
  if (wideSensor == nullptr || teleSensor == nullptr) return;
  q6isp::sExtBaseCalData extrinsic{};
  // A result of 0 means valid data, which are kept and never overwritten.
  if (wideSensor->ExtBaseCalDataGet(&extrinsic) == 0) {
    CLogger::Print("%s: Valid WIDE Extrinsic Cal data, void exchange\n", "NVMDataExchange");
    return;
  }
  if (teleSensor->ExtBaseCalDataGet(&extrinsic) != 0) {
    CLogger::Print("%s: Blank TELE Extrinsic Cal data, exchange failed\n", "NVMDataExchange");
    return;
  }
  (void)wideSensor->ExtBaseCalDataSet(&extrinsic);
  q6isp::sApsCalData aps{};
  // Reached only after a copy: the wide sensor's own APS calibration is handed to its focus
  // device, and a failed read leaves that device as it was.
  if (wideSensor->ApsCalDataGet(&aps) == 0) {
    if (CAutoFocusDevice* focus = wide->AfDeviceGet()) focus->APSCalibrationDataSet(&aps);
  }
}

// The controller owns both drivers of each channel. Nulling the pointers makes later signals,
// getters and stops take their no-driver path, and a second call deletes nothing.
void CLensControllerQ6::TearDown() {
  for (ChannelState& s : ch) {
    delete s.lensCtrlDrv;
    s.lensCtrlDrv = nullptr;
    delete s.afDrv;
    s.afDrv = nullptr;
  }
  (void)CIOObject::Stop();
}

// Acts only when a, b and c are all zero: d = 1 posts kLCCmdPass71 and d = 2 posts kLCCmdPass70.
// The answer is 0 in every case, so it does not tell whether anything was posted.
uint64_t CLensControllerQ6::SpecialFn(uint64_t a, uint64_t b, uint64_t c, uint64_t d) {
  if (a != 0 || b != 0 || c != 0) return 0;
  if (d == 1) (void)PostNone(kLCCmdPass71, 0);
  if (d == 2) (void)PostNone(kLCCmdPass70, 0);
  return 0;
}
