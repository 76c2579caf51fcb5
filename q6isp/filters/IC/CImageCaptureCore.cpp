// The core capture filter's life: construction and CommonInitialization's kernel objects, queues
// and defaults, the task's start, set-up and tear-down, Initialization's state machines, the
// sensor's power, the channel reset and destruction in the reverse order.
#include "q6isp/filters/IC/CImageCaptureCore.h"

#include <cstring>
#include <new>

#include "q6isp/bases/CImageSensor.h"
#include "q6isp/bases/CSensorTuningParam.h"
#include "q6isp/bases/CStrobeDriver.h"
#include "q6isp/common/framework/trace_marker.h"
#include "q6isp/common/misc/CSystemConfigurator.h"
#include "q6isp/drivers/POWER/CPowerSupply.h"
#include "q6isp/drivers/timer/CISPTimer.h"
#include "q6isp/filters/Algorithm/3A/sAEMetaData.h"
#include "q6isp/filters/IC/CImageCaptureQ3.h"
#include "q6isp/filters/IC/capture_build_identity.h"
#include "q6isp/filters/IC/update_queue.h"
#include "q6isp/service/TuningParamService/CTuningParamService.h"
#include "q6isp/wire/board174_synthetic_data.h"
#include "vrn/buffer/CBufferPool.h"
#include "vrn/core/CLogger.h"
#include "vrn/os/environment.h"
#include "vrn/os/pools.h"

using q6isp::core::eSensorBoot;
using q6isp::core::kPositionCount;

namespace {
constexpr char kLogSource[] = "q6isp/filters/IC/CImageCaptureCore";

/// Boot argument 16, bit 2: a replayed frame does not pass through the sensor interface.
constexpr size_t kBootArgCapture = 16;
constexpr uint32_t kReplayNotThroughSif = 1U << 2;
/// The auxiliary table: 13 entries of 24 bytes.
constexpr size_t kAuxEntries = 13;
/// The further work table freed at destruction, bytes.
constexpr size_t kWorkTableBytes = 16040;
/// The camera module's rail group.
constexpr ePowerRail kCameraRail = kPowerRailAll;
/// A metadata pool's least buffer, in 512-byte units (one record).
constexpr size_t kPoolSizeShift = 9;
constexpr size_t kMetadataPoolUnits = q6isp::core::kMetaRecordBytes >> kPoolSizeShift;
/// Capture properties that the channel reset writes.
constexpr unsigned kPropertySyncMode = 0x533;
constexpr unsigned kPropertyReset540 = 0x540;
constexpr unsigned kSyncModeFree = 2;

constexpr CMultiFilter::Layout kCoreLayout{.input_channels = 1,
                                           .output_channels = 1,
                                           .input_ports = 1,
                                           .output_ports = 1,
                                           .input_pins = q6isp::core::core_input::kCount,
                                           .output_pins = q6isp::core::core_output::kCount,
                                           .pool_pins = q6isp::core::core_pool::kCount};

void SemaphoreReturn(os::Semaphore& semaphore) {
  if (semaphore == 0) return;
  (void)CSemaphorePool::instance->Return(semaphore);
  if (CSignalPool::instance != nullptr) CSignalPool::instance->Return();
  semaphore = 0;
}

os::Semaphore SemaphoreAcquire() {
  // Each semaphore comes with one signal of the signal pool.
  VRN_ASSERT(CSignalPool::instance == nullptr || CSignalPool::instance->Acquire());
  const os::Semaphore semaphore = CSemaphorePool::instance->Acquire();
  VRN_ASSERT(semaphore != 0);
  return semaphore;
}
}  // namespace

sDiscoverIndexTables CImageCaptureCore::discoverIndex;
uint32_t CImageCaptureCore::setfileMainVersion[kPositionCount];
uint32_t CImageCaptureCore::setfileSubVersion[kPositionCount];
char CImageCaptureCore::fwVersion[32];
char CImageCaptureCore::fwLinkedTime[32];
char CImageCaptureCore::fwToolChain[32];
char CImageCaptureCore::fwRepositories[128];

CImageCaptureCore::CImageCaptureCore(const char* name, CObject* parent, int priority,
                                     unsigned long channel, bool run)
    : CMultiFilter(name, parent, priority, kCoreLayout),
      channel_(channel),
      sifIndex_(static_cast<uint32_t>(channel)) {
  // Every per-position table has six entries; no wrapper passes another channel.
  VRN_ASSERT_TEXT(channel < kPositionCount, "camera channel below 6");
  runFlag_ = run ? 1 : 0;
  CommonInitialization();
  if (run) (void)Run();
  KTraceMarker(KTRACE_EVENT_IC_CREATED);
}

CImageCaptureCore::~CImageCaptureCore() {
  if (spawned_ != 0) (void)TearDown();
  EndTask();
  if (initialised_ != 0) DeInitialization();
  for (os::Semaphore& semaphore : extraSemaphores_) SemaphoreReturn(semaphore);
  if (CTimerPool::instance != nullptr) {
    CTimerPool::instance->Return(generalTimer_);
    CTimerPool::instance->Return(frameDoneTimer_);
  }
  for (CImageCaptureAEMultiQ*& queues : aeQueues_) delete queues;
  delete exposureCopies_;
  delete strobe_;
  delete[] auxTable_;
  delete[] workTable_;
  if (module_.tuning != nullptr) {
    if (CTuningParamService::instance != nullptr) {
      CTuningParamService::instance->TuningParamUnregister(static_cast<uint32_t>(channel_));
    }
    delete module_.tuning;
  }
}

void CImageCaptureCore::CommonInitialization() {
  WorkAreasCreate();
  DefaultsSet();
  BootArgumentsRead();
  DiscoveryIndexesClear();
  KernelObjectsCreate();
  QueuesCreate();
  FirmwareStringsFill();
  ProcessPowerUp();
  sensorBoot_ = eSensorBoot::kNotBooted;
}

// Step 1: the zeroed auxiliary table; the section table is the layout member.
void CImageCaptureCore::WorkAreasCreate() {
  auxTable_ = new (std::nothrow) q6isp::capture::sICSensorModeEntry[kAuxEntries]{};
  workTable_ = new (std::nothrow) std::byte[kWorkTableBytes]{};
  VRN_ASSERT(auxTable_ != nullptr && workTable_ != nullptr);
  // The per-mode timing words that section 0 reports, from the board's data; the host's
  // characterisation commands write their rows later.
  namespace timing = q6isp::board174::core_capture;
  static_assert(timing::kPerModeTimingRows == kAuxEntries &&
                timing::kPerModeTimingWords * sizeof(uint32_t) ==
                    sizeof(q6isp::capture::sICSensorModeEntry));
  std::memcpy(auxTable_, timing::kPerModeTiming, sizeof(timing::kPerModeTiming));
  ProjectorReset();
}

// Step 2.
void CImageCaptureCore::DefaultsSet() {
  sensorTemperature_ = 25.0F;
  asyncStart_ = 1;
  pendingZoomForSif_ = 1;
  lineState_.sdpConfig = sdp_config::kMode;
  mipiRecoveryWord_ = 1;
  held_ = {};
  counters_ = {};
  frameTimes_ = {};
  stopState_ = q6isp::core::eStopState::kNone;
  streaming_ = 0;
  captureFlag_ = 0;
  frameSending_ = 0;
  sensorArmed_ = 0;
}

// Step 3: boot argument 16 bit 2 takes a replayed frame past the sensor interface.
void CImageCaptureCore::BootArgumentsRead() {
  uint32_t capture = 0;
  const bool read = CEnvironment::instance != nullptr &&
                    CEnvironment::instance->BootArg(kBootArgCapture, &capture) == 0;
  replayThroughSif_ = read && (capture & kReplayNotThroughSif) != 0 ? 0 : 1;
}

// Step 4: a cold start begins discovery at the head of each probe table; a warm restart keeps
// where each device was found. All six tables of the channel.
void CImageCaptureCore::DiscoveryIndexesClear() {
  const bool coldStart =
      CEnvironment::instance == nullptr || CEnvironment::instance->RestartCounter() == 0;
  if (!coldStart) return;
  discoverIndex.sensorDiscoverIndex[channel_] = 0;
  discoverIndex.fakeSensorDiscoverIndex[channel_] = 0;
  discoverIndex.autoFocusDiscoverIndex[channel_] = 0;
  discoverIndex.strobeDiscoverIndex[channel_] = 0;
  discoverIndex.nvStorageDiscoverIndex[channel_] = 0;
  discoverIndex.ledDiscoverIndex[channel_] = 0;
}

// Step 5, first half: the command pool and queues, the two timers, the 30 events and the two
// further semaphores.
void CImageCaptureCore::KernelObjectsCreate() {
  VRN_ASSERT(commands_.Create(this));
  if (CTimerPool::instance != nullptr) {
    generalTimer_ = CTimerPool::instance->Acquire();
    frameDoneTimer_ = CTimerPool::instance->Acquire();
  }
  for (os::Semaphore& semaphore : events_) semaphore = SemaphoreAcquire();
  for (os::Semaphore& semaphore : extraSemaphores_) semaphore = SemaphoreAcquire();
}

// Step 5, second half: the exposure-result copies and the two update-queue sets.
void CImageCaptureCore::QueuesCreate() {
  exposureCopies_ = new (std::nothrow)
      CPool(static_cast<int>(q6isp::core::kExposureCopies), sizeof(q6isp::sAEMetaData), 8);
  for (CImageCaptureAEMultiQ*& queues : aeQueues_) {
    queues = new (std::nothrow) CImageCaptureAEMultiQ(kUpdateUnitKinds, kUpdateQueueDepth);
  }
  VRN_ASSERT(exposureCopies_ != nullptr && aeQueues_[0] != nullptr && aeQueues_[1] != nullptr);
}

// Step 6: the tool-chain's name with its version appended, within its 32 characters.
void CImageCaptureCore::FirmwareStringsFill() {
  q6isp::capture::BuildIdentityFill(fwVersion, fwLinkedTime, fwToolChain, fwRepositories);
}

int CImageCaptureCore::Run() {
  spawned_ = 1;
  Spawn(q6isp::core::kFilterStackBytes, std::span<const os::Semaphore>(events_));
  (void)Setup();
  return 0;
}

void CImageCaptureCore::SetupExecute() {
  CPowerSupply* supply = CPowerSupply::instance;
  if (supply != nullptr && !supply->IsPowerOn(channel_, kCameraRail)) {
    (void)supply->TurnOnPower(channel_, kCameraRail);
    (void)supply->WaitHWReady();
  }
  KTraceMarker(KTRACE_EVENT_IC_POWERON);
  (void)InstallDevices();
  if (sensor_ != nullptr && sensor_->TofCapableGet() && tofHeap_ == nullptr) {
    tofHeap_ = new (std::nothrow) std::byte[q6isp::core::kTofHeapBytes];
    CLogger::Print("%s: TOF heap mem allocated - %p, size %u\n", NameGet(),
                   static_cast<void*>(tofHeap_), static_cast<unsigned>(q6isp::core::kTofHeapBytes));
  }
  (void)ProcessReset();
  setfileMainVersion[channel_] = 0;
  setfileSubVersion[channel_] = 0;
}

void CImageCaptureCore::TearDownExecute() {
  ProcessTearDown();
  if (CPowerSupply::instance != nullptr) {
    (void)CPowerSupply::instance->TurnOffPower(channel_, kCameraRail);
  }
  delete[] tofHeap_;
  tofHeap_ = nullptr;
}

void CImageCaptureCore::Initialization() {
  HostMetadataSectionInit();
  fsmFlash_ =
      q6isp::capture::FilterMachineCreate(icFSMDefinitionFlash, *this, "FSMFlashCore", this);
  fsmReplay_ = q6isp::capture::FilterMachineCreate(icFSMDefinitionReplay, *this, "FSMReplay", this);
  ProjectorReset();
  if (StrobeIsProjector()) ProjectorInit();
  if (sensor_ != nullptr && sensor_->TofCapableGet()) TofFrameSeqInit();
  manualExposureFlag = 0;
  initialised_ = 1;
  sensorBoot_ = eSensorBoot::kNotBooted;
}

void CImageCaptureCore::DeInitialization() {
  if (ispTimer_ != nullptr) {
    ispTimer_->Stop();
    if (CSystemConfigurator::instance != nullptr) {
      CSystemConfigurator::instance->ISPTimerReturn(ispTimer_);
    }
    ispTimer_ = nullptr;
  }
  if (StrobeIsProjector()) ProjectorRelease();
  q6isp::capture::FilterMachineDelete(fsmFlash_);
  initialised_ = 0;
}

void CImageCaptureCore::Started() { CIOObject::Started(); }

void CImageCaptureCore::Stopped() {
  PendingControlFlush();
  MetaBufferRelease();
  CIOObject::Stopped();
}

void CImageCaptureCore::PendingControlFlush() {
  for (CImageCaptureAEMultiQ* queues : aeQueues_) {
    if (queues != nullptr) queues->UpdateFlush();
  }
}

void CImageCaptureCore::SensorPowerOn() {
  if (CPowerSupply* supply = CPowerSupply::instance; supply != nullptr) {
    (void)supply->TurnOnPower(channel_, kCameraRail);
    (void)supply->WaitHWReady();
  }
  sensorPowered_ = 1;
}

void CImageCaptureCore::SensorPowerOff() {
  if (CPowerSupply::instance != nullptr) {
    (void)CPowerSupply::instance->TurnOffPower(channel_, kCameraRail);
  }
  sensorPowered_ = 0;
}

int CImageCaptureCore::ChannelReset() {
  (void)PropertyWrite(channel_, kPropertySyncMode, kSyncModeFree);
  (void)PropertyWrite(channel_, kPropertyReset540, 0);
  const int result = Reset(channel_, true);
  if (sensor_ != nullptr) sensor_->SetSyncMode(kSyncFreeRunning);
  return result;
}

int CImageCaptureCore::BufferPool(size_t index, CBufferPool* pool) {
  // A metadata buffer holds one whole record.
  if (index == q6isp::core::core_pool::kMetadata && pool != nullptr) {
    const vrn::Geometry geometry = pool->GeometryGet();
    const size_t bytes = geometry.empty() ? 0 : geometry[0].size;
    if ((bytes >> kPoolSizeShift) < kMetadataPoolUnits) return -1;
  }
  return CMultiFilter::BufferPool(index, pool);
}

const SEMA* CImageCaptureCore::SignalListGet(uint32_t* count) const {
  if (count != nullptr) *count = static_cast<uint32_t>(q6isp::core::kEventCount);
  return events_.data();
}

std::span<const os::Semaphore> CImageCaptureCore::SignalListGet() const { return events_; }

uint32_t CImageCaptureCore::SensorBootInProgressGet() const {
  return sensorBoot_ == eSensorBoot::kBooting ? 1 : 0;
}
