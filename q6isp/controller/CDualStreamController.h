// The camera's controller, "ISP". Its task takes the host's commands from "IO" one at a time, and
// every one of them is answered from that task before the next is taken (but for the power-down,
// which has no answer).
#pragma once

#include <array>
#include <cstddef>
#include <cstdint>
#include <memory>

#include "q6isp/wire/command.h"
#include "vrn/core/CFSM.h"
#include "vrn/core/CTimeProfiler.h"
#include "vrn/link/CBufferPoolDynamicManagerSynch.h"
#include "vrn/link/CController.h"
#include "vrn/link/command_log.h"

class CDualStreamController final : public CController {
 public:
  struct Channels {
    vrn::ChannelRef commands;
    vrn::ChannelRef buffers_from_host;
    vrn::ChannelRef buffers_to_host;
  };

  /// Returns powered on. `empty_descriptors` is handed to the buffer-pool manager.
  CDualStreamController(const char* name, CObject* parent, int priority, const Channels& channels,
                        size_t camera_channel_count, bool empty_descriptors);
  ~CDualStreamController() override;

  // Power on and off; both wait for the controller's task.
  void Setup() { CmdInternal(kSetup); }
  void TearDown() { CmdInternal(kTearDown); }

  const char* CmdStringGet(uint32_t id) const override;
  int Info() const override;

 private:
  enum InternalCommand : uint32_t { kSetup, kTearDown };
  enum MainState : int { kOff, kOn, kStopped, kStarted };
  enum MainEvent : int { kStart, kStop, kReset, kPowerOn, kPowerOff };

  struct SystemCommand {
    q6isp::wire::eCIspCmdID id;
    const char* name;
    size_t record_size;  ///< The least that holds the arguments and the reply.
    void (CDualStreamController::*handler)();
  };
  struct CurrentCommand {
    vrn::HostCommand record;
    uint16_t id;
    uint32_t reply_length;  ///< As the host gave it.
  };

  static const sCFSMElem fsmMain[];
  static const SystemCommand kSystemCommands[];
  static const SystemCommand* FindSystemCommand(uint32_t id);

  void CmdInternalProcessor(uint32_t command) override;
  int CmdProcessor(const vrn::HostCommand& command, uint32_t& reply_length) override;
  void Dispatch();

  /// A private copy of the current record, whose length has been checked.
  template <typename Record>
  Record Arguments() const {
    return *base::Load<Record>(current_.record.bytes);
  }
  /// Answers with `record`, whatever length the host asked for.
  template <typename Record>
  void Reply(const Record& record) {
    (void)base::Store(current_.record.bytes, record);
    Post(current_.record.address, sizeof(Record));
  }
  /// Answers with the length that the host asked for.
  void Reply(q6isp::wire::Status status = q6isp::wire::Status::kDone);
  /// Runs an event of the main state machine and answers with its outcome.
  void PostMainEvent(MainEvent event);
  static void CmdQuickCallback(void* controller, int result);

  /// Logs only while the host has printing enabled.
  [[gnu::format(printf, 2, 3)]] void Print(const char* format, ...) const;
  void PrintCommand() const;
  const char* CommandName() const { return CmdStringGet(current_.id); }

  int PowerOnEvent();
  int PowerOffEvent();

  // The system commands (system_commands.cpp).
  void Start();
  void Stop();
  void Reset();
  void ConfigGet();
  void PrintEnable();
  void BuildInfo();
  void TimeProfileStart();
  void TimeProfileStop();
  void TimeProfileShow();
  void ClockSet();
  void ClockPairSet();
  void FrameCoalesceSet();
  void PowerDown();
  void Suspend();

  const Channels channels_;
  const size_t camera_channel_count_;
  const bool empty_descriptors_;
  CTimeProfiler profiler_;
  fsm::Machine* main_machine_;
  /// Only while powered on.
  std::unique_ptr<CBufferPoolDynamicManagerSynch> pool_manager_;

  CurrentCommand current_{};
  bool print_enabled_ = false;
  vrn::CommandLog command_log_;
};
