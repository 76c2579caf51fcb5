// The neural engine's controller: it serves the host's commands on "IO", creates every service of
// the firmware in a fixed order, runs the main state machine that the host drives with start, stop
// and reset, and keeps a state machine per stream and a log of the last 16 commands. Commands run
// one at a time on its task; host_commands.cpp has their handlers.
//
// Every service lives for the life of the image; power off deletes only the buffer-pool manager.
#pragma once

#include <cstdint>
#include <optional>

#include "ombrelfw/wire/command.h"
#include "vrn/core/CFSM.h"
#include "vrn/core/CPipe.h"
#include "vrn/link/CController.h"
#include "vrn/link/command_log.h"

class CDMediaBusManager;
class CBufferPoolDynamicManagerSynch;
class COmbrelEngineExeLoop;
class CRPCClient;
class CTraceBuffer;
class CDebugUtility;
class CPowerControlService;
class COmbrelHWState;

namespace ombrel {

class COmbrelProgramManagerQ7;
class COmbrelCallManagerQ7;
class COmbrelServer;
class COmbrelSwEngineMaster;

class COMBRELController : public CController {
 public:
  struct Channels {
    vrn::ChannelRef io, io_t2h, buf_h2t, buf_t2h;
  };
  static constexpr uint32_t kLargestCommand = 2648;

  COMBRELController(const char* name, CObject* parent, int priority, size_t stack_size,
                    const Channels& channels, bool flag0, bool flag1, uint32_t streams, bool flag2);
  ~COMBRELController() override;

  void Setup() { CmdInternal(kPowerOn); }
  void TearDown() { CmdInternal(kPowerOff); }

  [[gnu::format(printf, 2, 3)]] int Print(const char* format, ...) const;
  void propertyWrite(uint32_t id, uint32_t value);
  int Info() const override;

 protected:
  virtual void* ControllerCreate() = 0;
  virtual void ControllerDelete(void* controller) = 0;

 private:
  enum Internal : uint32_t { kPowerOn = 0, kPowerOff = 1 };
  enum MainEvent : int { kStart = 0, kStop = 1, kReset = 2, kEventPowerOn = 3, kEventPowerOff = 4 };
  enum MainState : int { kOff = 0, kOn = 1, kStopped = 2, kStarted = 3 };

  struct ChannelDescriptor {
    uint32_t index;
    fsm::Machine* fsm;
    COMBRELController* owner;
    uint64_t reserved;
    CPipe* notificationPipe;
    os::Semaphore notificationSema;
  };
  struct Current {
    uint32_t id;
    uint32_t length;
    uint32_t reply_length;
    vrn::HostCommand record;
  };

  static const sCFSMElem fsmMain[];
  static const sCFSMElem fsmChannel[];

  void CreateChannels();
  void CreateServices();
  void CmdInternalProcessor(uint32_t command) override;
  int CmdProcessor(const vrn::HostCommand& command, uint32_t& reply_length) override;
  int SignalProcessor(os::Semaphore semaphore) override;

  // Actions of the main machine.
  int PowerOnEvent();
  int PowerOffEvent();
  /// A power off from the started state: the same work as from the others.
  int ForcePowerOffEvent() { return PowerOffEvent(); }
  int ResetEvent() { return 0; }
  int StartEvent() { return 0; }
  int StopEvent() { return 0; }
  static void CmdQuickCallback(void* controller, int result);

  // Actions of a channel's machine; their owner is the channel's descriptor.
  /// A channel command in a state that takes it: logged with its time.
  static int ChannelCmd(void* descriptor);
  /// A channel command before the channel is set up: refused.
  static int ChannelCmdInvalid(void* descriptor);
  static int ChannelSetup(void* descriptor);
  static int ChannelReset(void*) { return 0; }
  static int ChannelStart(void*) { return 0; }
  static int ChannelStop(void*) { return 0; }
  static int ChannelStandby(void*) { return 0; }
  static int ChannelTearDown(void*) { return 0; }
  static void suspendWrapper(void* controller, bool resumed);

  // host_commands.cpp
  void Dispatch(uint16_t id);
  void Reply(uint32_t length);
  /// As `Reply`, for a command whose answer has a length of its own.
  void ReplyFixed(uint32_t length);
  void Fail(wire::Status status = wire::Status::kFailed);
  void PostEvent(MainEvent event);
  /// The record, if it holds `size` bytes; else the command is answered as failed.
  std::byte* Record(size_t size);
  template <typename T>
  T* RecordAs() {
    return reinterpret_cast<T*>(Record(sizeof(T)));
  }
  /// The usual log line of a command: the controller, the id and its name.
  void PrintCommand() const;
  void CmdStart();
  void CmdStop();
  void CmdReset();
  void CmdConfigGet();
  void CmdTimeProfile();
  void CmdFwRunMode();
  void CmdPowerDown();
  void CmdPmuBase();
  void CmdRpcCheck();
  void CmdRpcEnable();
  void CmdPlatformInfo();
  void CmdPowerDevice();
  void CmdPropertyRead();
  void CmdDsidSet();
  void CmdMcacheSizeGet();
  void CmdPrintEnable();
  void CmdBuildInfo();
  void CmdPropertyWrite();
  void CmdTraceEnable();
  void CmdResourceInfo();
  void CmdStatsBufferSize();
  void CmdSuspend();
  void Quiesce();
  std::optional<wire::sCBryxCmdIpcEndpoint> EndpointCommand(bool unset);
  void CmdEndpointSet();
  hal::Address BusDoorbellStatus();
  void CmdEndpointUnset();
  void CmdLoadProgram();
  void CmdUnloadProgram();
  void CmdCreateProcess();
  void CmdTerminateProcess();
  void CmdProcedureCall();
  bool DummySuccess();

  const bool flag0_, flag1_, flag2_;
  const Channels channels_;
  bool printEnabled_ = false;
  /// `cmdLog`. Only ids are recorded: every entry's channel is 0.
  vrn::CommandLog cmdLog_;
  hal::Address commandBlock_;
  os::Semaphore rpcWaitSem_ = 0;
  CRPCClient* hRpc_ = nullptr;
  CTraceBuffer* pTraceBuffer_ = nullptr;
  CDebugUtility* pDbg_ = nullptr;
  CPowerControlService* pPowerControlService_ = nullptr;
  COmbrelHWState* pWState_ = nullptr;
  COmbrelEngineExeLoop* pOmbrelExe_ = nullptr;
  COmbrelProgramManagerQ7* pProgManager_ = nullptr;
  COmbrelCallManagerQ7* pCallManager_ = nullptr;
  COmbrelSwEngineMaster* pOmbrelSwMaster_ = nullptr;
  CDMediaBusManager* pDMBus_ = nullptr;
  COmbrelServer* pServer_ = nullptr;
  fsm::Machine* fsm_ = nullptr;
  CBufferPoolDynamicManagerSynch* hPoolMan_ = nullptr;
  void* generationController_ = nullptr;
  const uint32_t streams_;
  Current current_{};
  ChannelDescriptor* chDescr_ = nullptr;
  os::Semaphore* signalArray_ = nullptr;
  uint32_t isProgramLoaded_ = 0;
  bool dummySuccess_ = false;
  bool endpointWired_ = false;
  bool serverStarted_ = false;
  hal::Address busDoorbellStatus_;  ///< Its access point registered and its programs set up.
};

/// The firmware's generation of the controller: three streams, no generation controller.
class COmbrelControllerQ7 final : public COMBRELController {
 public:
  static constexpr size_t kStackSize = 14336;
  static constexpr uint32_t kStreams = 3;

  COmbrelControllerQ7(const char* name, CObject* parent, int priority, const Channels& channels,
                      bool flag0, bool flag1, uint32_t streams, bool flag2);
  ~COmbrelControllerQ7() override;

  const char* CmdStringGet(uint32_t id) const override;

 private:
  void* ControllerCreate() override { return nullptr; }
  void ControllerDelete(void*) override {}
};

/// The name of a command id, or null.
const char* GetString_eCBryxCmdID(uint32_t id);

}  // namespace ombrel
