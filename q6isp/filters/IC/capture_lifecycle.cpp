// The classic capture filter's life: construction, the kernel objects, queues and machines that
// CommonInitialization creates, the task's start, set-up and tear-down, the sub-machines of
// Initialization, the sensor's power, and destruction in the reverse order.
#include <cstring>
#include <new>

#include "q6isp/bases/CSensorTuningParam.h"
#include "q6isp/bases/CStrobeDriver.h"
#include "q6isp/common/framework/trace_marker.h"
#include "q6isp/common/misc/CSystemConfigurator.h"
#include "q6isp/drivers/FE/CDMADrv.h"
#include "q6isp/drivers/POWER/CPowerSupply.h"
#include "q6isp/drivers/timer/CISPTimer.h"
#include "q6isp/filters/IC/CImageCaptureQ3.h"
#include "q6isp/filters/IC/CImageCaptureQ3FSM.h"
#include "q6isp/filters/IC/capture_build_identity.h"
#include "q6isp/filters/IC/update_queue.h"
#include "q6isp/service/TuningParamService/CTuningParamService.h"
#include "vrn/core/CLogger.h"
#include "vrn/os/environment.h"
#include "vrn/os/pools.h"

using q6isp::capture::eSensorBoot;
using q6isp::capture::kPositionCount;

namespace {
constexpr char kLogSource[] = "q6isp/filters/IC/CImageCaptureQ3";

/// The filter's task.
constexpr size_t kTaskStack = 6144;
/// Boot argument 16, bit 2: replay does not go through the sensor interface's DMA.
constexpr size_t kBootArgCapture = 16;
constexpr uint32_t kReplayNotThroughSifDma = 1U << 2;
/// The replay option word's defaults: bit 0 set, bits 30 and 31 clear.
constexpr uint32_t kReplayOptionsDefault = 1;
/// A projector strobe's kinds, bit 0 apart.
constexpr uint32_t kStrobeKindProjector = 4;

// Allocates without throwing and clears the memory byte by byte, so T has to be a type for which
// all-zero bytes are a valid state. A failed allocation gives nullptr and skips the clearing. The
// caller owns the array and frees it with delete[], as the destructor and DeInitialization do.
template <typename T>
T* ZeroedArray(size_t count) {
  T* array = new (std::nothrow) T[count];
  if (array != nullptr) std::memset(static_cast<void*>(array), 0, sizeof(T) * count);
  return array;
}

std::byte* ZeroedBytes(size_t count) { return ZeroedArray<std::byte>(count); }

}  // namespace

// These statics are shared by all instances and live longer than any one filter. The tables are
// indexed by camera position, which keeps the cameras' entries apart.
sDiscoverIndexTables CImageCaptureQ3::discoverIndex;
uint32_t CImageCaptureQ3::setfileMainVersion[kPositionCount];
uint32_t CImageCaptureQ3::setfileSubVersion[kPositionCount];
char CImageCaptureQ3::fwVersion[32];
char CImageCaptureQ3::fwLinkedTime[32];
char CImageCaptureQ3::fwToolChain[32];
char CImageCaptureQ3::fwRepositories[128];

CImageCaptureQ3::CImageCaptureQ3(CObject* parent, const char* name, int priority,
                                 unsigned long channel)
    : CMultiFilter(name, parent, priority,
                   Layout{.input_channels = 1,
                          .output_channels = 1,
                          .input_ports = 1,
                          .output_ports = 1,
                          .input_pins = 12,
                          .output_pins = 14,
                          .pool_pins = 12}),
      channel_(channel),
      position_(channel),
      firstChannel_(channel) {
  // A scale of 1 is the neutral factor; value-initialised rings would start from 0.
  for (auto& ring : wordRings_) ring.scale = 1.0F;
  for (auto& ring : sampleRings_) {
    ring.entries.fill(1);
    ring.scale = 1.0F;
  }
}

// Order matters here: a running filter is torn down first, then its task is ended, and after that
// the machines, queues and arrays the task works with are freed. Swapping these steps would let
// the task touch freed memory.
CImageCaptureQ3::~CImageCaptureQ3() {
  if (running_ != 0) (void)TearDown();
  EndTask();
  // Undoes Initialization, and only if that ran to its end. The main machine, the queues and the
  // strobe are not part of it and are freed further down.
  if (initialised_ != 0) DeInitialization();
  ReturnSpareSemaphore();
  if (CTimerPool::instance != nullptr) {
    CTimerPool::instance->Return(frameDoneTimer_);
    CTimerPool::instance->Return(flashTimer_);
  }
  // The queue goes before the pool because its entries are blocks of that pool.
  delete pendingFocus_;
  for (CImageCaptureAEMultiQ*& queues : aeQueues_) delete queues;
  delete pendingFocusPool_;
  if (resource_ != 0 && CResourcePool::instance != nullptr) {
    (void)CResourcePool::instance->Return(resource_);
  }
  q6isp::capture::FilterMachineDelete(fsm_);
  delete strobe_;
  delete[] hostMetaSections_;
  delete[] sensorModes_;
  // The channel is unregistered from the tuning service while the object still exists; deleting
  // first would leave the service registered for a dead object.
  if (module_.tuning != nullptr) {
    if (CTuningParamService::instance != nullptr) {
      CTuningParamService::instance->TuningParamUnregister(static_cast<uint32_t>(channel_));
    }
    delete module_.tuning;
  }
}

// The work areas are cleared before the main machine is created, and the queues and semaphores
// exist before FSMPowerUp is called on this filter. Keep new steps in that order. The sub-machines
// are not made here but in Initialization.
void CImageCaptureQ3::CommonInitialization() {
  ClearFrameWork();
  fsm_ = q6isp::capture::FilterMachineCreate(icFSMDefinition, *this, "FSM", this);
  if (CResourcePool::instance != nullptr) resource_ = CResourcePool::instance->Acquire();
  ReadBootArguments();
  CreateCommandQueues();
  AcquireSemaphores();
  CreateUpdateQueues();
  FirmwareStringsFill();
  (void)FSMPowerUp(this, 0);
  sensorBoot_ = eSensorBoot::kNotBooted;
  traceTrigger_ = 0;
  traceTriggerNext_ = 1;
}

// Steps 1 and 4: the work areas and the defaults the other concerns start from.
void CImageCaptureQ3::ClearFrameWork() {
  // Both arrays belong to the filter from here until the destructor deletes them.
  sensorModes_ = ZeroedArray<q6isp::capture::sICSensorModeEntry>(q6isp::capture::kSensorModeCount);
  hostMetaSections_ = ZeroedBytes(q6isp::capture::kHostMetaSectionCount *
                                  q6isp::capture::kHostMetaSectionEntrySize);
  ProjectorReset();
  PropsDefaultsSet();
  lineState_.sdpConfig = sdp_config::kMode;
  watchdogFrames_ = 4;
  sensorTemperature_ = 25.0F;
  moduleTemperature_ = 25.0F;
  std::memset(perFrameProperties_, 0, sizeof(perFrameProperties_));
}

// Step 5: replay's path and where discovery goes on.
void CImageCaptureQ3::ReadBootArguments() {
  uint32_t capture = 0;
  const bool read = CEnvironment::instance != nullptr &&
                    CEnvironment::instance->BootArg(kBootArgCapture, &capture) == 0;
  // Replay uses the DMA unless the argument was read and has bit 2 set. An argument of 4 gives 0,
  // an argument of 3 gives 1, and a missing environment or a failed read also gives 1.
  replayThroughSifDma_ = read && (capture & kReplayNotThroughSifDma) != 0 ? 0 : 1;
  replayOptions_ = kReplayOptionsDefault;
  // The position indexes the static tables here and in SetupExecute, so it is checked before its
  // first use.
  VRN_ASSERT_TEXT(position_ < kPositionCount, "camera position below 6");
  // A restart counter of 0, or no environment at all, counts as a cold start. After a warm restart
  // the indexes are left as they are, so discovery goes on from the entry it had reached instead
  // of from the first one.
  const bool coldStart =
      CEnvironment::instance == nullptr || CEnvironment::instance->RestartCounter() == 0;
  if (!coldStart) return;
  discoverIndex.sensorDiscoverIndex[position_] = 0;
  discoverIndex.fakeSensorDiscoverIndex[position_] = 0;
  discoverIndex.autoFocusDiscoverIndex[position_] = 0;
  discoverIndex.strobeDiscoverIndex[position_] = 0;
  discoverIndex.nvStorageDiscoverIndex[position_] = 0;
  discoverIndex.ledDiscoverIndex[position_] = 0;
}

// Step 6.
void CImageCaptureQ3::CreateCommandQueues() {
  VRN_ASSERT(commands_.Create(this));
  // Without a timer pool both handles keep their earlier value; the destructor likewise returns
  // them only if the pool exists.
  if (CTimerPool::instance != nullptr) {
    frameDoneTimer_ = CTimerPool::instance->Acquire();
    flashTimer_ = CTimerPool::instance->Acquire();
  }
  // A null slot means that no timer is held, which is what DeInitialization tests before it stops
  // and returns one.
  ispTimers_.fill(nullptr);
}

// Step 7: 31 semaphores, each with its signal.
void CImageCaptureQ3::AcquireSemaphores() {
  for (os::Semaphore& semaphore : semaphores_) {
    // Each semaphore is paired with one signal taken from the signal pool, if there is one.
    // ReturnSpareSemaphore gives both back, so the two counts have to move together.
    VRN_ASSERT(CSignalPool::instance == nullptr || CSignalPool::instance->Acquire());
    semaphore = CSemaphorePool::instance->Acquire();
    VRN_ASSERT(semaphore != 0);
  }
}

// Gives back the spare semaphore together with its signal. The handle is set to 0 afterwards, so a
// second call returns at the check and cannot give the same semaphore back twice.
void CImageCaptureQ3::ReturnSpareSemaphore() {
  os::Semaphore& spare = semaphores_[static_cast<size_t>(eICSemaphore::kSpare)];
  if (spare == 0) return;
  (void)CSemaphorePool::instance->Return(spare);
  if (CSignalPool::instance != nullptr) CSignalPool::instance->Return();
  spare = 0;
}

// Step 8.
void CImageCaptureQ3::CreateUpdateQueues() {
  // Pool and queue are created with the same count, so the queue has a place for every block the
  // pool can hand out.
  pendingFocusPool_ = new (std::nothrow)
      CPool(q6isp::capture::kPendingFocusCount, q6isp::capture::kPendingFocusSize, 8);
  pendingFocus_ = new (std::nothrow) CFifo(q6isp::capture::kPendingFocusCount);
  for (CImageCaptureAEMultiQ*& queues : aeQueues_) {
    queues = new (std::nothrow) CImageCaptureAEMultiQ(kUpdateUnitKinds, kUpdateQueueDepth);
  }
  // The allocations above do not throw, so their results are checked here in one go.
  VRN_ASSERT(pendingFocusPool_ != nullptr && pendingFocus_ != nullptr && aeQueues_[0] != nullptr &&
             aeQueues_[1] != nullptr);
}

// Step 9: the toolchain's name with its version appended.
void CImageCaptureQ3::FirmwareStringsFill() {
  // The four strings are static, so every filter that initialises fills the same buffers again.
  q6isp::capture::BuildIdentityFill(fwVersion, fwLinkedTime, fwToolChain, fwRepositories);
}

// The running mark is set before the task is spawned and set-up is requested; the destructor
// relies on it to decide whether a tear-down is needed. The result is 0 whatever Setup returns.
int CImageCaptureQ3::Run() {
  running_ = 1;
  Spawn(kTaskStack, WaitSemaphoresGet());
  (void)Setup();
  return 0;
}

// Power comes first, since the devices installed next need their rails, and the main machine gets
// its set-up event only after the installation.
void CImageCaptureQ3::SetupExecute() {
  CPowerSupply* supply = CPowerSupply::instance;
  // Rails that are already on are left alone, which also skips the wait for the hardware.
  if (supply != nullptr && !supply->IsPowerOn(position_, kPowerRailAll)) {
    (void)supply->TurnOnPower(position_, kPowerRailAll);
    (void)supply->WaitHWReady();
  }
  KTraceMarker(KTRACE_EVENT_IC_POWERON);
  (void)InstallDevices();
  (void)CFSM::PostCallback(fsm_, ic_fsm::kSetUpEvent);
  setfileMainVersion[position_] = 0;
  setfileSubVersion[position_] = 0;
}

// Mirrors SetupExecute: the machine is sent its tear-down event before the rails are switched off.
void CImageCaptureQ3::TearDownExecute() {
  (void)CFSM::PostCallback(fsm_, ic_fsm::kTearDown);
  if (CPowerSupply::instance != nullptr) {
    (void)CPowerSupply::instance->TurnOffPower(position_, kPowerRailAll);
  }
}

void CImageCaptureQ3::Initialization() {
  HostMetadataSectionInit();
  // The multi-step area exists only for a module with a focus device; without one the pointer is
  // left as it is.
  if (focus_ != nullptr) {
    multiStepFocus_ = ZeroedBytes(q6isp::capture::kMultiStepFocusSize);
    AFMultistepVCMReset();
  }
  fsmFlash_ = q6isp::capture::FilterMachineCreate(icFSMDefinitionFlash, *this, "FSMFlash", this);
  fsmFocus_ = q6isp::capture::FilterMachineCreate(icFSMDefinitionFocus, *this, "FSMFocus", this);
  fsmCS_ = q6isp::capture::FilterMachineCreate(icFSMDefinitionCS, *this, "FSMCS", this);
  fsmCSs_ = q6isp::capture::FilterMachineCreate(icFSMDefinitionContexts, *this, "FSMCSs", this);
  fsmOis_ = q6isp::capture::FilterMachineCreate(icFSMDefinitionOIS, *this, "FSMOis", this);
  fsmAps_ = q6isp::capture::FilterMachineCreate(icFSMDefinitionAPS, *this, "FSMAps", this);
  fsmReplay_ = q6isp::capture::FilterMachineCreate(icFSMDefinitionReplay, *this, "FSMReplay", this);
  sequenceArea_ = ZeroedBytes(q6isp::capture::kSequenceAreaSize);
  ProjectorReset();
  // Masking bit 0 lets the kinds 4 and 5 through: 5 & ~1 is 4, while 3 becomes 2 and 6 stays 6.
  // The reset above runs for every module, the projector's initialisation only for these two
  // kinds.
  if (strobe_ != nullptr && (strobeType_ & ~1U) == kStrobeKindProjector) ProjectorInit();
  // Set after everything above has been created, because the destructor takes this mark as the
  // sign that DeInitialization has work to do.
  initialised_ = 1;
  sensorBoot_ = eSensorBoot::kNotBooted;
}

void CImageCaptureQ3::DeInitialization() {
  // The list holds the addresses of the members, so each call is given the member itself and not a
  // copy of the pointer.
  for (fsm::Machine** machine :
       {&fsmFlash_, &fsmFocus_, &fsmCS_, &fsmCSs_, &fsmOis_, &fsmAps_, &fsmReplay_}) {
    q6isp::capture::FilterMachineDelete(*machine);
  }
  delete[] sequenceArea_;
  sequenceArea_ = nullptr;
  delete[] multiStepFocus_;
  multiStepFocus_ = nullptr;
  for (CISPTimer*& timer : ispTimers_) {
    if (timer == nullptr) continue;
    // A timer is stopped before it goes back to the configurator, so that it cannot still run for
    // this filter once another owner has it. Clearing the slot keeps a second pass from returning
    // it again.
    timer->Stop();
    if (CSystemConfigurator::instance != nullptr) {
      CSystemConfigurator::instance->ISPTimerReturn(timer);
    }
    timer = nullptr;
  }
  if (StrobeIsProjector()) ProjectorRelease();
  initialised_ = 0;
  projectorModeWord_ = -1;
}

void CImageCaptureQ3::Started() { CIOObject::Started(); }

// Pending updates and the metadata buffers are given up before the base class is told that the
// filter has stopped.
void CImageCaptureQ3::Stopped() {
  PendingControlFlush();
  MetaBufferRelease();
  CIOObject::Stopped();
}

// Drops focus and exposure updates that were queued but not yet applied. Focus updates are pool
// blocks, so they are returned to the pool and not deleted; the loop ends when the queue yields
// null.
void CImageCaptureQ3::PendingControlFlush() {
  if (pendingFocus_ != nullptr) {
    while (void* update = pendingFocus_->Get()) (void)pendingFocusPool_->Return(update);
  }
  focusSettleCount_ = 0;
  for (CImageCaptureAEMultiQ* queues : aeQueues_) {
    if (queues != nullptr) queues->UpdateFlush();
  }
}

// Unlike SetupExecute, this requests the rails without asking whether they are on. The powered
// mark is set even when no supply object exists.
void CImageCaptureQ3::SensorPowerOn() {
  CPowerSupply* supply = CPowerSupply::instance;
  if (supply != nullptr) {
    (void)supply->TurnOnPower(position_, kPowerRailAll);
    (void)supply->WaitHWReady();
  }
  sensorPowered_ = 1;
}

void CImageCaptureQ3::SensorPowerOff() {
  if (CPowerSupply::instance != nullptr) {
    (void)CPowerSupply::instance->TurnOffPower(position_, kPowerRailAll);
  }
  sensorPowered_ = 0;
}

void CImageCaptureQ3::DMAInfo(unsigned long /*unused*/) const {
  if (sifInputDma_ != nullptr) (void)sifInputDma_->Info();
  if (sifOutputDma_ != nullptr) (void)sifOutputDma_->Info();
}

os::Semaphore CImageCaptureQ3::SemaphoreGet(eICSemaphore role) const {
  return semaphores_[static_cast<size_t>(role)];
}

// The task waits on the first kWaitSemaphoreCount entries, so the order of the eICSemaphore roles
// decides which ones can wake it. A role moved past that limit would no longer be waited for. The
// span refers to the member array and is valid as long as the filter.
std::span<const os::Semaphore> CImageCaptureQ3::WaitSemaphoresGet() const {
  return std::span(semaphores_).first(q6isp::capture::kWaitSemaphoreCount);
}

bool CImageCaptureQ3::PositionPowered() const {
  CPowerSupply* supply = CPowerSupply::instance;
  // With no supply object to ask, the position counts as powered.
  return supply == nullptr || supply->IsPowerOn(position_, kPowerRailAll);
}

bool CImageCaptureQ3::ReplayActive() const {
  // The replay machine exists only after Initialization, hence the null test; state 0 is its idle
  // state.
  return fsmReplay_ != nullptr && CFSM::Get(fsmReplay_) != 0;
}
