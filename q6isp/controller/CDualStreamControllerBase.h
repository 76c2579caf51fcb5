// The camera's controller, "ISP": the framework controller of the host channel "IO". Its task takes
// one host command at a time; system commands it runs itself, channel commands become events of
// the main and the channels' state machines, whose procedures call the channel controller. Every
// command but the power-down is answered exactly once, in the order of arrival.
//
// It owns the back channel ("RPCDaemon" on "IO_T2H"), the command log and, per camera channel, a
// state machine, a notification pipe and a worker. The channel controller and the buffer-pool
// manager exist while it is powered on; a derived class makes the channel controller.
#pragma once

#include <cstddef>
#include <cstdint>
#include <memory>

#include "q6isp/common/framework/CParallelTaskProc.h"
#include "q6isp/common/framework/CRPCClient.h"
#include "q6isp/common/misc/SysUtil.h"
#include "q6isp/controller/CDSControllerBase.h"
#include "q6isp/wire/command.h"
#include "vrn/core/CFSM.h"
#include "vrn/core/CPipe.h"
#include "vrn/link/CBufferPoolDynamicManagerSynch.h"
#include "vrn/link/CController.h"
#include "vrn/link/command_log.h"

class CDualStreamControllerBase : public CController {
 public:
  struct Channels {
    vrn::ChannelRef commands;       ///< "IO".
    vrn::ChannelRef notifications;  ///< "IO_T2H", the back channel's.
    vrn::ChannelRef buffers_from_host;
    vrn::ChannelRef buffers_to_host;
  };

  /// Powered off; the derived class's constructor ends with Setup().
  CDualStreamControllerBase(const char* name, CObject* parent, int priority, size_t stackSize,
                            const Channels& channels, bool controllerFlag, bool poolFlag,
                            size_t channelCount, bool keptFlag);
  ~CDualStreamControllerBase() override;

  // Power on and off; both wait for the controller's task.
  void Setup() { CmdInternal(kPowerOnCommand); }
  void TearDown() { CmdInternal(kPowerOffCommand); }

  /// 0 before a suspend, 1 after the resume; reached through suspendWrapper.
  void SuspendHook(int resumed);

  /// Logs only while the host has printing enabled.
  [[gnu::format(printf, 2, 3)]] void Print(const char* format, ...) const;
  int Info() const override;

 protected:
  virtual CDSControllerBase* ControllerCreate(const char* name, int priority,
                                              CBufferPoolDynamicManager* poolManager,
                                              bool sharedCached, unsigned long channels) = 0;
  virtual void ControllerDelete(CDSControllerBase* controller) = 0;

  void CmdInternalProcessor(uint32_t command) override;
  int CmdProcessor(const vrn::HostCommand& command, uint32_t& reply_length) override;
  int SignalProcessor(os::Semaphore semaphore) override;
  virtual int NotificationProcessor(unsigned long channel, vrnMsg* message);

  bool PrintEnabled() const { return print_; }
  bool ControllerFlag() const { return controller_flag_; }
  bool KeptFlag() const { return kept_flag_; }
  CDSControllerBase* ChannelController() const { return channel_controller_; }

 private:
  enum InternalCommand : uint32_t { kPowerOnCommand = 0, kPowerOffCommand = 1 };
  enum MainState : int { kOff, kOn, kStopped, kStarted };
  enum MainEvent : int { kStart, kStop, kReset, kPowerOn, kPowerOff };
  enum ChannelState : int { kIdle, kSetUp, kConfigured, kStandby, kStreaming };
  enum ChannelEvent : int {
    kChStart,
    kChStop,
    kChStandby,
    kChReset,
    kChCommand,
    kChCommandWhileIdle,
    kChSetup,
    kChTearDown,
  };

  /// The context of one channel's state machine.
  struct ChannelRecord {
    uint32_t index;
    fsm::Machine* machine;
    CDualStreamControllerBase* owner;
    CDSControllerBase* controller;
    CPipe* pipe;
    CParallelTaskProc* worker;
    os::Semaphore semaphore;
  };

  struct SystemCommand {
    uint16_t id;
    size_t record_size;  ///< The least that holds the arguments and the reply.
    void (CDualStreamControllerBase::*handler)();
  };

  /// The command in progress.
  struct CurrentCommand {
    vrn::HostCommand record;
    uint32_t id;
    uint32_t length;
    uint32_t reply_length;  ///< As the host gave it, never past the record.
    uint32_t detail;
    uint32_t handler_reply_length;  ///< What a channel-command handler answers, 0 for the host's.
  };

  static const sCFSMElem fsmMain[];
  static const sCFSMElem fsmChannel[];
  static const SystemCommand kSystemCommands[];
  static const SystemCommand* FindSystemCommand(uint32_t id);

  // Construction.
  void CreateChannels();

  // The way of a record (CDualStreamControllerBase.cpp).
  void Dispatch();
  const char* CommandName() const;
  void PrintCommand() const;
  void Reply(q6isp::wire::Status status = q6isp::wire::Status::kDone);
  template <typename Record>
  void ReplyWith(const Record& record) {
    (void)base::Store(current_.record.bytes, record);
    Post(current_.record.address, sizeof(Record));
  }
  template <typename Record>
  Record Arguments() const {
    return *base::Load<Record>(current_.record.bytes);
  }
  void PostMainEvent(MainEvent event);
  static void CmdQuickCallback(void* controller, int result);
  static void ChCmdQuickCallback(void* record, int result);
  static q6isp::wire::Status StatusOf(int result);
  double SecondsNow() const;

  // Main state machine (main_states.cpp).
  int PowerOnEvent();
  int PowerOffEvent();
  int ForcePowerOffEvent();
  int ResetEvent();
  int StartEvent();
  int StopEvent();

  // Channel state machines and the channel route (channel_route.cpp).
  // The channel machines' procedures; their context is the channel's record.
  static int ChannelCmd(void* record);
  static int ChannelCmdInvalid(void* record);
  static int ChannelSetup(void* record);
  static int ChannelTearDown(void* record);
  static int ChannelReset(void* record);
  static int ChannelStart(void* record);
  static int ChannelStop(void* record);
  static int ChannelStandby(void* record);
  void ChannelRoute();
  /// How the channel route treats the command for one target; answers whether to post `event`.
  enum class Route { kPost, kReject };
  Route RouteFor(uint32_t target, ChannelEvent* event) const;
  bool IsStreaming(uint32_t channel) const;
  void DirectChannelCommand();

  // The system commands (system_commands.cpp, board_commands.cpp).
  void Start();
  void Stop();
  void Reset();
  void ConfigGet();
  void ConfigGetExt();
  void PrintEnable();
  void BuildInfo();
  void TimeProfileStart();
  void TimeProfileStop();
  void TimeProfileShow();
  void DmaInfoShow();
  void ClockSet();
  void ClockPairSet();
  void FrameCoalesceSet();
  void FwRunMode();
  void BesParameters();
  void PowerDown();
  void PmuBaseSet();
  void RpcCheckCommand();
  void RpcEnable();
  void FlickerFrequencySet();
  void PreviewFrameRateSet();
  void PlatformInfo();
  void PowerDeviceOn();
  void PowerDeviceOff();
  void PmpControlSet();
  void TraceEnable();
  void StatsMasterSet();
  void IrRgbStereoDepthEnable();
  void IspClockSet();
  void Suspend();
  void I2cCommand();
  void IpcEndpointSet();
  void IpcEndpointUnset();
  void SpmiAccess();
  void SpmiBaseSet();
  void DsIdClearSet();
  void MultiSessionCreate();
  void MultiCamSessionDestroy();
  void MultiCamZoom();
  void MultiCamSessionStatus();
  void MotionAccelerateSet();
  void MotionObsoleteInfo();
  void AopEndpointSet();
  void MotionDataRateSet();
  void MotionDataRateGet();
  void RpcCheck(uint32_t id);
  void PrintRings(const q6isp::wire::EndpointRings& rings) const;
  /// The channel controller's neural-engine client, when both exist.
  COmbrelClient* OmbrelClient() const;
  uint32_t StartMask(uint32_t selection) const;
  void DestroySessions();

  // Notifications and the suspend hook (notifications.cpp, suspend_hook.cpp).
  void Suspending();
  void Resuming();

  const Channels channels_;
  const bool controller_flag_;
  const bool pool_flag_;
  const bool kept_flag_;
  const size_t channel_count_;

  vrn::CommandLog command_log_;
  hal::Address command_area_{};  ///< 'CCMD', for the derived controller.
  CRPCClient* back_channel_ = nullptr;
  os::OwnedSemaphore completion_;
  bool print_ = false;
  fsm::Machine* main_machine_ = nullptr;
  std::unique_ptr<CBufferPoolDynamicManagerSynch> pool_manager_;
  CDSControllerBase* channel_controller_ = nullptr;
  CurrentCommand current_{};
  ChannelRecord* records_ = nullptr;
  uint32_t requested_mask_ = 0;
  uint32_t started_mask_ = 0;
  /// The channel controller was set up by a START and not torn down since. A START that finds no
  /// sensor starts no channel, so the started mask alone would set the back end up again at every
  /// START, each time taking the whole graph's kernel objects anew.
  bool set_up_ = false;
  ISPCTimeProfiler* profiler_ = nullptr;
};
