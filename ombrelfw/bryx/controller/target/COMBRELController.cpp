// The controller's life: construction of every service in order, the state machines and their
// actions, properties and the description.
#include "ombrelfw/bryx/controller/target/COMBRELController.h"

#include <cstdarg>
#include <cstring>

#include "ombrelfw/bryx/Service/PowerControlService/CPowerControlService.h"
#include "ombrelfw/bryx/common/Debug/CDebugUtility.h"
#include "ombrelfw/bryx/common/Debug/CTraceBuffer.h"
#include "ombrelfw/bryx/common/framework/CRPCClient.h"
#include "ombrelfw/bryx/common/misc/CTimeProfiler.h"
#include "ombrelfw/bryx/common/misc/SysUtil.h"
#include "ombrelfw/bryx/ombrelEngine/callManager/COmbrelCallManagerQ7.h"
#include "ombrelfw/bryx/ombrelEngine/common/COmbrelHWState.h"
#include "ombrelfw/bryx/ombrelEngine/exeLoop/COmbrelEngineExeLoop.h"
#include "ombrelfw/bryx/ombrelEngine/exeLoop/COmbrelEngineExeLoopQ7.h"
#include "ombrelfw/bryx/ombrelEngine/progManager/COmbrelProgramManagerQ7.h"
#include "ombrelfw/bryx/server/ombrelServer/COmbrelServer.h"
#include "ombrelfw/bryx/softwareEngine/COmbrelSwEngineMaster.h"
#include "ombrelfw/bryx/ssi/src/rtxc/vrnCommon.h"
#include "ombrelfw/wire/property.h"
#include "vrn/link/CBufferPoolDynamicManagerSynch.h"
#include "vrn/link/CDMediaBusManager.h"
#include "vrn/link/CSharedMemory.h"
#include "vrn/os/environment.h"
#include "vrn/os/pools.h"

namespace ombrel {
namespace {

namespace property = wire::property;
namespace trace = wire::trace;

constexpr char kLogSource[] = "./bryx/controller/target/COMBRELController";

constexpr uint32_t kCommandBlockTag = 0x43434D44;  // 'CCMD'
constexpr int kNotificationDepth = 10;
constexpr size_t kMachineRing = 32;
constexpr int kMachineDebugLevel = 10;
constexpr int kPoolManagerPriorityDrop = 16;
constexpr size_t kPoolsPerStream = 20;
constexpr uint32_t kHardwareBanks = 2, kHardwareSections = 1;
constexpr int kEnginePriority = 12;
constexpr uint32_t kProgramManagerDepth = 20, kProgramManagerPriority = 100;
constexpr int kCallManagerPriority = 24;
constexpr uint32_t kCallRecords = 120;
/// Workers, the depth of each one's input pipe, and its job slots.
constexpr COmbrelSwEngineMaster::Config kSoftwareEngine{
    .numWorkers = 8, .pipeDepth = 8, .jobSlots = 8};
constexpr size_t kBusCommandDepth = 80;
constexpr uint32_t kNotificationKinds = 3;  // NOTIFICATION_TOT
constexpr uint32_t kTraceItems = 1024;
constexpr int kPausePropertyValue = 2;
constexpr int kPauseMilliseconds = 10000;
constexpr uint32_t kMicrosecondsPerSecond = 1000000;
/// The level of the controller's own lines in the trace buffer.
constexpr uint32_t kPrintTraceLevel = 255;

using Controller = COMBRELController;

}  // namespace

constinit const sCFSMElem COMBRELController::fsmMain[] = {
    fsm::Begin("fsmMain"),
    fsm::State(kOff, "off"),
    fsm::On(kEventPowerOn, "power on", kOn, "on", fsm::Action<&Controller::PowerOnEvent>),
    fsm::State(kOn, "on"),
    fsm::On(kReset, "reset", kOn, "on", fsm::Action<&Controller::ResetEvent>),
    fsm::On(kStop, "stop", kOn, "on"),
    fsm::On(kStart, "start", kStarted, "started", fsm::Action<&Controller::StartEvent>),
    fsm::On(kEventPowerOff, "power off", kOff, "off", fsm::Action<&Controller::PowerOffEvent>),
    // No other state leads here.
    fsm::State(kStopped, "stopped"),
    fsm::On(kReset, "reset", kOn, "on", fsm::Action<&Controller::ResetEvent>),
    fsm::On(kStop, "stop", kStopped, "stopped"),
    fsm::On(kStart, "start", kStarted, "started", fsm::Action<&Controller::StartEvent>),
    fsm::On(kEventPowerOff, "power off", kOff, "off", fsm::Action<&Controller::PowerOffEvent>),
    // A reset has no row here: it is refused.
    fsm::State(kStarted, "started"),
    fsm::On(kStart, "start", kStarted, "started", fsm::Action<&Controller::StartEvent>),
    fsm::On(kStop, "stop", kStarted, "started", fsm::Action<&Controller::StopEvent>),
    fsm::On(kEventPowerOff, "power off", kOff, "off", fsm::Action<&Controller::ForcePowerOffEvent>),
    fsm::End(),
};

// No command of this firmware reaches the channel machines: they stay idle.
namespace {
/// The events of a channel's machine.
namespace event {
enum : int {
  kStart = 0,
  kStop = 1,
  kStandby = 2,
  kReset = 3,
  kCommand = 4,
  kAnyStateCommand = 5,
  kSetup = 6,
  kTeardown = 7,
};
}  // namespace event
/// The states of a channel's machine.
namespace state {
enum : int { kIdle = 0, kSetUp = 1, kConfigured = 2, kStandby = 3, kStreaming = 4 };
}  // namespace state
}  // namespace

constinit const sCFSMElem COMBRELController::fsmChannel[] = {
    fsm::Begin("fsmChannel"),
    fsm::State(state::kIdle, "idle"),
    fsm::On(event::kAnyStateCommand, "any-state command", state::kIdle, "idle", ChannelCmd),
    fsm::On(event::kCommand, "command", state::kIdle, "idle", ChannelCmdInvalid),
    fsm::On(event::kStop, "stop", state::kIdle, "idle"),
    fsm::On(event::kSetup, "setup", state::kSetUp, "set up", ChannelSetup),
    fsm::State(state::kSetUp, "set up"),
    fsm::On(event::kReset, "reset", state::kSetUp, "set up", ChannelReset),
    fsm::On(event::kAnyStateCommand, "any-state command", state::kConfigured, "configured",
            ChannelCmd),
    fsm::On(event::kCommand, "command", state::kConfigured, "configured", ChannelCmd),
    fsm::On(event::kStop, "stop", state::kSetUp, "set up"),
    fsm::On(event::kStart, "start", state::kStreaming, "streaming", ChannelStart),
    fsm::On(event::kTeardown, "teardown", state::kIdle, "idle", ChannelTearDown),
    fsm::State(state::kConfigured, "configured"),
    fsm::On(event::kReset, "reset", state::kSetUp, "set up", ChannelReset),
    fsm::On(event::kAnyStateCommand, "any-state command", state::kConfigured, "configured",
            ChannelCmd),
    fsm::On(event::kCommand, "command", state::kConfigured, "configured", ChannelCmd),
    fsm::On(event::kStop, "stop", state::kConfigured, "configured"),
    fsm::On(event::kStart, "start", state::kStreaming, "streaming", ChannelStart),
    fsm::On(event::kTeardown, "teardown", state::kIdle, "idle", ChannelTearDown),
    fsm::State(state::kStandby, "standby"),
    fsm::On(event::kStop, "stop", state::kConfigured, "configured", ChannelStop),
    fsm::On(event::kStart, "start", state::kStreaming, "streaming", ChannelStart),
    fsm::On(event::kAnyStateCommand, "any-state command", state::kStandby, "standby", ChannelCmd),
    fsm::On(event::kCommand, "command", state::kStandby, "standby", ChannelCmd),
    fsm::State(state::kStreaming, "streaming"),
    fsm::On(event::kStart, "start", state::kStreaming, "streaming"),
    fsm::On(event::kAnyStateCommand, "any-state command", state::kStreaming, "streaming",
            ChannelCmd),
    fsm::On(event::kCommand, "command", state::kStreaming, "streaming", ChannelCmd),
    fsm::On(event::kStandby, "standby", state::kStandby, "standby", ChannelStandby),
    fsm::On(event::kStop, "stop", state::kConfigured, "configured", ChannelStop),
    fsm::End(),
};

COMBRELController::COMBRELController(const char* name, CObject* parent, int priority,
                                     size_t stack_size, const Channels& channels, bool flag0,
                                     bool flag1, uint32_t streams, bool flag2)
    : CController(name, parent, priority, /*internal_first=*/true, channels.io),
      flag0_(flag0),
      flag1_(flag1),
      flag2_(flag2),
      channels_(channels),
      streams_(streams) {
  CEnvironment::instance->SuspendHookSet(&suspendWrapper, this);
  commandBlock_ = CSharedMemory::instance->Malloc(kLargestCommand, kCommandBlockTag);
  signalArray_ = new os::Semaphore[streams_]{};
  VRN_ASSERT_TEXT(signalArray_ != nullptr, "signalArray != 0");
  chDescr_ = new ChannelDescriptor[streams_]{};
  VRN_ASSERT_TEXT(chDescr_ != nullptr, "chDescr != 0");
  fsm_ = CFSM::instance->Create(fsmMain, NameAppend("FSM"), this, kOff, kMachineRing,
                                kMachineDebugLevel);
  VRN_ASSERT_TEXT(fsm_ != nullptr, "fsm != 0");
  CreateChannels();
  Spawn(stack_size, std::span(signalArray_, streams_));
  CreateServices();
}

void COMBRELController::CreateChannels() {
  for (uint32_t i = 0; i < streams_; ++i) {
    ChannelDescriptor& channel = chDescr_[i];
    channel.fsm = CFSM::instance->Create(fsmChannel, NameAppend("FSMCh", i), &channel, state::kIdle,
                                         kMachineRing, kMachineDebugLevel);
    VRN_ASSERT_TEXT(chDescr_[i].fsm != nullptr, "chDescr[i].fsm != 0");
    VRN_ASSERT_TEXT(CSignalPool::instance->Acquire(), "signalAvail == true");
    channel.notificationSema = os::AcquireSemaphore();
    VRN_ASSERT_TEXT(chDescr_[i].notificationSema != (os::Semaphore)0,
                    "chDescr[i].notificationSema != (SEMA)0");
    channel.notificationPipe = new CPipe(NameAppend("NotifCh", i), this, kNotificationDepth);
    VRN_ASSERT_TEXT(chDescr_[i].notificationPipe != nullptr, "chDescr[i].notificationPipe != 0");
    channel.notificationPipe->AttachSemaphore(channel.notificationSema);
    channel.notificationPipe->AttachFilter(this);
    channel.index = i;
    signalArray_[i] = channel.notificationSema;
  }
}

void COMBRELController::CreateServices() {
  hRpc_ = new CRPCClient("RPCDaemon", this, PriorityGet(), channels_.io_t2h.manager,
                         channels_.io_t2h.index);
  VRN_ASSERT_TEXT(nullptr != hRpc_, "__null != hRpc");
  pPowerControlService_ = CPowerControlService::Create(ChipIDGet(), ChipRevGet(), this);
  VRN_ASSERT_TEXT(nullptr != pPowerControlService_, "__null != pPowerControlService");
  VRN_ASSERT_TEXT(CSignalPool::instance->Acquire(), "signalAvail == true");
  rpcWaitSem_ = os::AcquireSemaphore();
  VRN_ASSERT_TEXT(rpcWaitSem_ != (os::Semaphore)0, "rpcWaitSem != (SEMA)0");
  pWState_ = new COmbrelHWState("hwState", this, kHardwareBanks, kHardwareSections);
  VRN_ASSERT_TEXT(nullptr != pWState_, "__null != pWState");
  pOmbrelExe_ =
      COmbrelEngineExeLoop::CreateOmbrelEngine("OmbrelEngine", nullptr, kEnginePriority, pWState_);
  VRN_ASSERT_TEXT(pOmbrelExe_, "pOmbrelExe");
  ssi::eispVrnInit();
  pProgManager_ = new COmbrelProgramManagerQ7(COmbrelProgramManagerQ7::kTag, kProgramManagerDepth,
                                              kProgramManagerPriority);
  VRN_ASSERT_TEXT(nullptr != pProgManager_, "__null != pProgManager");
  pProgManager_->loadProgram();
  pCallManager_ = new COmbrelCallManagerQ7("OmbrelCallManager", this, kCallManagerPriority,
                                           kCallRecords, pProgManager_);
  VRN_ASSERT_TEXT(nullptr != pCallManager_, "__null != pCallManager");
  pOmbrelSwMaster_ = new COmbrelSwEngineMaster(kSoftwareEngine);
  VRN_ASSERT_TEXT(pOmbrelSwMaster_, "pOmbrelSwMaster");
  pDMBus_ = new CDMediaBusManager("BryxDMBusManager", nullptr, PriorityGet(), kBusCommandDepth,
                                  true, true);
  VRN_ASSERT_TEXT(nullptr != pDMBus_, "__null != pDMBus");
  pTraceBuffer_ = new CTraceBuffer("OMBRELTraceBuffer", this, kTraceItems);
  pDbg_ = new CDebugUtility("DebugUtil", this);
  VRN_ASSERT_TEXT(nullptr != pDbg_, "__null != pDbg");
  dummySuccess_ = false;
  pServer_ = new COmbrelServer("OmbrelServer", this, COmbrelServer::kPriority);
  VRN_ASSERT_TEXT(nullptr != pServer_, "__null != pServer");
  isProgramLoaded_ = 0;
}

COMBRELController::~COMBRELController() {
  delete pCallManager_;
  delete pOmbrelSwMaster_;
  delete pDbg_;
  delete pServer_;
  delete pProgManager_;
  ssi::eispVrnDeInit();
  delete pDMBus_;
  delete pOmbrelExe_;
  delete pWState_;
  delete pPowerControlService_;
  delete pTraceBuffer_;
  os::ReturnSemaphore(rpcWaitSem_);
  CSignalPool::instance->Return();
  delete hRpc_;
  EndTask();
  for (uint32_t i = 0; i < streams_; ++i) {
    chDescr_[i].notificationPipe->AttachFilter(nullptr);
    chDescr_[i].notificationPipe->AttachSemaphore(0);
    (void)os::Wait(chDescr_[i].notificationSema, os::kNoWait);
    delete chDescr_[i].notificationPipe;
    CFSM::instance->Delete(chDescr_[i].fsm);
  }
  CFSM::instance->Delete(fsm_);
  delete[] chDescr_;
  delete[] signalArray_;
  CSharedMemory::instance->Free(commandBlock_);
}

void COMBRELController::CmdInternalProcessor(uint32_t command) {
  VRN_ASSERT_TEXT(command == kPowerOn || command == kPowerOff, "0");
  (void)CFSM::PostCallback(fsm_, command == kPowerOn ? kEventPowerOn : kEventPowerOff);
}

int COMBRELController::PowerOnEvent() {
  CTimeProfiler::Mark("POWER_ON");
  CLogger::Print("[%s] POWERON (this=%p)\n", NameGet(), static_cast<void*>(this));
  hPoolMan_ = new CBufferPoolDynamicManagerSynch(
      NameAppend("PoolMan"), this, PriorityGet() - kPoolManagerPriorityDrop, channels_.buf_h2t,
      channels_.buf_t2h, kPoolsPerStream * streams_, flag1_);
  VRN_ASSERT_TEXT(hPoolMan_ != nullptr, "h->hPoolMan != 0");
  CTimeProfiler::Mark("DYNPOOL_CREATED");
  generationController_ = nullptr;
  for (uint32_t i = 0; i < streams_; ++i) {
    chDescr_[i].index = i;
    chDescr_[i].owner = this;
    chDescr_[i].reserved = 0;
  }
  CLogger::Print("[%s] CTRL READY\n", NameGet());
  CTimeProfiler::Mark("CTRL_READY");
  HostTracePoint(trace::kControllerReady);
  return 0;
}

int COMBRELController::PowerOffEvent() {
  ControllerDelete(generationController_);
  delete hPoolMan_;
  hPoolMan_ = nullptr;
  return 0;
}

int COMBRELController::SignalProcessor(os::Semaphore semaphore) {
  for (uint32_t i = 0; i < streams_; ++i) {
    if (chDescr_[i].notificationSema != semaphore) continue;
    vrnMsg message;
    const int rc = chDescr_[i].notificationPipe->Pend(&message, os::kNoWait);
    VRN_ASSERT(rc == 0);
    VRN_ASSERT_TEXT(message.word0.kind == vrn::MessageKind::kData,
                    "((pMsg)->hdr.data0 & 0xFF000000) == 0x01000000");
    uint32_t id = 0;
    std::memcpy(&id, message.data, sizeof id);
    VRN_ASSERT_TEXT(id < kNotificationKinds, "pNotificationMsg->id < NOTIFICATION_TOT");
    return 0;
  }
  return -1;
}

int COMBRELController::ChannelCmd(void* descriptor) {
  const auto& channel = *static_cast<const ChannelDescriptor*>(descriptor);
  const COMBRELController& self = *channel.owner;
  const uint64_t start = IspTimeCodeGet();
  const double ticksPerSecond = double(IspTimestampFrequency()) * kMicrosecondsPerSecond;
  const char* name = self.CmdStringGet(self.current_.id);
  CLogger::Print("[%s: %.6f] CH = %zx CMD = %#04x [%s]\n", self.NameGet(),
                 double(start) / ticksPerSecond, size_t{channel.index}, self.current_.id, name);
  const double taken = double(IspTimeCodeGet() - start) / IspTimestampFrequency();
  TraceLine(self, "[%s: %.6f (delta: %f us)] CMD = %#04x [%s] Executed.", self.NameGet(),
            double(start) / ticksPerSecond, taken, self.current_.id, name);
  return 0;
}

int COMBRELController::ChannelSetup(void*) {
  HostTracePoint(trace::kControllerReady);
  return 0;
}

int COMBRELController::ChannelCmdInvalid(void* descriptor) {
  const auto& channel = *static_cast<const ChannelDescriptor*>(descriptor);
  const COMBRELController& self = *channel.owner;
  CLogger::Print("CH = %zx NOT READY, CMD = %#04x [%s]\n", size_t{channel.index}, self.current_.id,
                 self.CmdStringGet(self.current_.id));
  return -1;
}

void COMBRELController::CmdQuickCallback(void* controller, int result) {
  auto& self = *static_cast<COMBRELController*>(controller);
  if (result == fsm::kNoTransition) {
    self.Fail(wire::Status::kNotDone);
  } else if (result != fsm::kDone) {
    self.Fail(wire::Status::kFailed);
  }
  const int rcLocal = self.Post(self.current_.record.address, self.current_.reply_length);
  VRN_ASSERT(rcLocal == 0);
}

void COMBRELController::suspendWrapper(void* controller, bool resumed) {
  if (!resumed) return;
  auto& self = *static_cast<COMBRELController*>(controller);
  // The domains came back on with the processor: the service learns so before the loop restarts.
  self.pPowerControlService_->Reset();
  static_cast<COmbrelEngineExeLoopQ7*>(self.pOmbrelExe_)->Reset();
}

int COMBRELController::Print(const char* format, ...) const {
  if (!printEnabled_) return 0;
  va_list arguments;
  va_start(arguments, format);
  va_list copy;
  va_copy(copy, arguments);
  const int printed = CLogger::VPrint(format, arguments);
  if (CTraceBuffer::instance) CTraceBuffer::instance->addItemV(kPrintTraceLevel, format, copy);
  va_end(copy);
  va_end(arguments);
  return printed;
}

void COMBRELController::propertyWrite(uint32_t id, uint32_t value) {
  switch (id) {
    case property::kProgramInfo:
      VRN_ASSERT_TEXT(pServer_, "pServer");
      pServer_->ProgramInfo();
      return;
    case property::kDummySuccess:
      dummySuccess_ = value != 0;
      return;
    case property::kPause:
      if (value == kPausePropertyValue) os::Sleep(kPauseMilliseconds);
      return;
    case property::kEnginePower:
      if (value != 0) {
        pOmbrelExe_->powerUpOmbrel();
      } else {
        pOmbrelExe_->powerDownOmbrel();
      }
      return;
    case property::kFlushPeriod:
    case property::kUnreadByte:
      (void)hRpc_->PropertyWrite(id, value);
      return;
  }
  VRN_ERROR("Unknown property\n");
}

int COMBRELController::Info() const {
  int printed = CController::Info();
  printed += InfoPrint("  Streams = %d\n", static_cast<int>(streams_));
  printed += InfoPrint("  Controller = %p\n", generationController_);
  return printed + cmdLog_.Print(InfoOutputterGet(), streams_,
                                 [this](uint32_t id) { return CmdStringGet(id); });
}

COmbrelControllerQ7::COmbrelControllerQ7(const char* name, CObject* parent, int priority,
                                         const Channels& channels, bool flag0, bool flag1, uint32_t,
                                         bool flag2)
    : COMBRELController(name, parent, priority, kStackSize, channels, flag0, flag1, kStreams,
                        flag2) {
  Setup();
}

COmbrelControllerQ7::~COmbrelControllerQ7() { TearDown(); }

}  // namespace ombrel
