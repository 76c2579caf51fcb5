// The spine of the encoder application. It owns the host's command channel, keeps up to twelve
// clients, moves their frames through the hardware's three stages (LRME, the pipe, the transcoder)
// and posts every completion to the host.
//
// Everything runs on its one task: host commands, the hardware's done signals and the codec
// controllers' statistics notifications, one at a time. The codec controllers are called with a
// wait mode of -1, so they run on this task too. A frame is a job of the in-flight ring from its
// dequeue until all three stages have reported statistics for the same context.
//
// host_commands.cpp has the command handlers, job_flow.cpp the scheduler and the stage actions.
#pragma once

#include <array>
#include <cstdint>
#include <optional>

#include "cendro2/flow/CCENDROControllerBase.h"
#include "cendro2/flow/CCENDROPriorityQueue.h"
#include "cendro2/flow/encode_job.h"
#include "cendro2/pipe/CCENDROPipeISRManager.h"
#include "cendro2/pipe/stitching.h"
#include "cendro2/wire/commands.h"
#include "vrn/core/CFSM.h"
#include "vrn/core/CPipe.h"
#include "vrn/link/CController.h"

namespace cendro {

class CCENDROPipeMcpuController;

class CFlowControllerBase : public CController {
 public:
  static constexpr uint32_t kMaxClients = CCENDROPriorityQueue::kMaxClients;
  static constexpr uint32_t kEncodeBuffersPerClient = 5;
  static constexpr uint32_t kEncodeBufferSize = wire::kHevcEncode.size;
  static constexpr uint32_t kJobsInFlight = 4;
  static constexpr int kCodecControllerPriorityLead = 15;
  static constexpr int kHelperPriorityLead = 2;

  struct Channels {
    vrn::ChannelRef commands;       ///< "IO".
    vrn::ChannelRef notifications;  ///< "IO_T2H".
    vrn::ChannelRef buffers_from_host;
    vrn::ChannelRef buffers_to_host;
  };

  CFlowControllerBase(const char* name, CObject* parent, int priority, size_t stack_size,
                      const Channels& channels);
  ~CFlowControllerBase() override;

  /// 0 when the client exists now, -1 when it could not be made.
  int CreateClient(uint32_t client_id, uint32_t codec);

  [[gnu::format(printf, 2, 3)]] int Print(const char* format, ...) const;

 protected:
  // What CFlowController supplies.
  virtual CCENDROControllerBase* ControllerCreate(const char* name, int priority,
                                                  uint32_t codec) = 0;
  virtual void ControllerDelete(CCENDROControllerBase* controller) = 0;
  virtual CCENDROPipeISRManager* PipeISRManagerCreate(const char* name, int priority,
                                                      const PipeEventSemaphores& semaphores,
                                                      _sStitchingFlagsType* flags) = 0;
  virtual CCENDROPipeMcpuController* McpuControllerCreate(const char* name, int priority) = 0;
  virtual void PipeISRManagerDelete(CCENDROPipeISRManager* manager) = 0;
  virtual void McpuControllerDelete(CCENDROPipeMcpuController* controller) = 0;
  virtual void SetPipeClockGating(uint32_t address, bool gate) = 0;

  bool verbose() const { return verbose_; }
  /// No command turns the gating on.
  bool clock_gating_enabled_ = false;
  bool clock_gated_ = false;

 private:
  struct PendingComplete {
    uint32_t frame_number;
    uint32_t plane_number;
    uint32_t queue_index;
  };

  struct ClientRecord {
    static constexpr uint32_t kPendingCompletes = 8;

    CCENDROControllerBase* controller = nullptr;
    std::array<PendingComplete, kPendingCompletes> pending{};
    uint32_t pending_write = 0;
    uint32_t pending_read = 0;
    uint32_t firmware_rate_control = 0;
    std::array<uint32_t, 2> queued{};
    std::array<uint32_t, 2> completed{};
    uint8_t init_flow_byte = 0;
    uint8_t rate_control_in_pipe = 0;
    uint8_t lrme_stats_seen = 1;
    uint8_t pipe_stats_seen = 1;
    uint8_t transcode_stats_seen = 1;
    uint8_t lrme_with_pipe = 0;
    uint8_t lrme_overlap = 0;
    uint8_t slice_report = 0;
    /// An INIT has succeeded, so that ENCODEs have parameters to run with.
    bool initialised = false;
    /// A STOP waits in the queue; its plane number is in stop_plane_numbers_.
    bool stop_queued = false;
    uint32_t codec = 0;

    bool HasPending() const { return pending_write != pending_read; }
  };

  struct EncodeBufferPool {
    std::array<std::byte*, kEncodeBuffersPerClient> buffers{};
    int32_t top = -1;
    uint32_t size = 0;
  };

  struct NotificationChannel {
    uint32_t client_index = 0;
    CPipe* pipe = nullptr;
    os::Semaphore semaphore = 0;
  };

  /// The stages, in the order in which they are tried.
  enum Stage : uint32_t { kLrme = 0, kPipe = 1, kTranscode = 2, kStages = 3 };
  enum Event : int { kEventStart = 0, kEventDone = 1, kEventStatsDone = 2 };
  enum State : int { kIdle = 0, kRunning = 1, kDone = 2 };

  struct InFlightRing {
    uint32_t head = 0;
    uint32_t tail = 0;
    std::array<uint32_t, kStages> cursor{};
    std::array<uint32_t, kStages> starts{};
    std::array<sCmdInformation, kJobsInFlight> jobs{};

    bool empty() const { return head == tail; }
    bool full() const { return head - tail >= kJobsInFlight; }
    sCmdInformation& at(uint32_t counter) { return jobs[counter % kJobsInFlight]; }
    bool has_work(Stage stage) const { return cursor[stage] != head; }
  };

  static const sCFSMElem FSMLrme[];
  static const sCFSMElem FSMPipe[];
  static const sCFSMElem FSMTranscode[];

  // host_commands.cpp
  int CmdProcessor(const vrn::HostCommand& command, uint32_t& reply_length) override;
  int Dispatch(uint16_t id);
  void Acknowledge();
  int ProcessConfig();
  int ProcessStart();
  int ProcessAvcInit();
  int ProcessHevcInit();
  int ProcessAvcEncode();
  int ProcessHevcEncode();
  int ProcessInit(bool hevc);
  int ProcessEncode(bool hevc);
  int ProcessFlush();
  int ProcessStop();
  int ProcessComplete();
  /// The current command's record, if it holds `size` bytes.
  std::byte* CurrentRecord(size_t size) const;
  const wire::CommandHeader& header() const { return header_; }
  void InitialiseMcpu(uint32_t codec);

  // Completions.
  void PostCompletion(uint32_t client_id, uint16_t code, uint32_t plane_number, uint32_t status);
  void PostCompleteDone(uint32_t client_id, uint32_t plane_number, uint32_t frame_number,
                        uint32_t queue_index, uint32_t status);
  void PostSlice(uint32_t client_id, uint32_t plane_number, uint32_t status, uint32_t slice);
  void Send(std::span<const std::byte> record);

  // job_flow.cpp
  int ProcessQueue();
  void RunQueuedCommand();
  void DequeueConfig(uint32_t client_index);
  void DequeueInit(uint32_t client_index, uint32_t codec);
  void DequeueEncode(uint32_t client_index);
  void DequeueStop(uint32_t client_index, uint32_t client_id);
  void TryStartStages();
  bool LrmeMayStart();
  bool PipeMayStart();
  bool TranscodeMayStart();
  void StartStage(Stage stage);

  int StartLRMEEvent();
  int LRMEDoneEvent();
  int StartPipeEvent();
  int PipeDoneEvent();
  int StartTranscodeEvent();
  int TranscodeDoneEvent();
  int GetLRMEStatsDoneEvent();
  int GetPipeStatsDoneEvent();
  int GetTranscodeStatsDoneEvent();
  int StatsDone(Stage stage);
  void RewindLrmeForRestartedFrame(uint32_t pipe_cursor);
  void ApplyLrmeRewind();
  void ProcessEncDone(sCmdInformation& job, const sCCendroGetStatsDoneInternal& statistics,
                      uint32_t context);
  /// What becomes of a client's queued STOP and CONFIG when its queue is emptied.
  enum class QueuedControl {
    kKeep,    ///< A FLUSH: they stay queued, in their order, behind the client's other work.
    kFinish,  ///< The client stops: a STOP is answered, a CONFIG (answered on arrival) goes.
  };
  void FlushQueueForClient(uint32_t client_id, QueuedControl control = QueuedControl::kKeep);
  void EndEncode(const sCmdInformation& job, uint32_t client_index, uint32_t status);
  void AnswerFlush(sCmdInformation& job);
  void AnswerPendingComplete(uint32_t client_id, uint32_t client_index, uint32_t queue_index);
  void ReleaseEncodeBuffer(uint32_t client_index, std::byte* buffer);
  void DestroyEncodeBufferPool(uint32_t client_index);
  void WriteAbortMark(const sCmdInformation& job);
  void RetireOldestJob();
  sCmdInformation* JobAt(Stage stage);
  /// The job's client index, or kNoClient when its client has gone.
  uint32_t ClientIndexOf(const sCmdInformation& job) const;
  CCENDROControllerBase* ControllerOf(const sCmdInformation& job) const;
  bool ClientHasJobsInFlight(uint32_t client_id);
  fsm::Machine* MachineOf(Stage stage) const { return machines_[stage]; }
  int StateOf(Stage stage) const { return CFSM::Get(machines_[stage]); }
  void Post(Stage stage, Event event);
  static void CmdQuickCallback(void* owner, int result);

  // CFlowControllerBase.cpp
  int SignalProcessor(os::Semaphore semaphore) override;
  int NotificationProcessor(uint32_t index, const vrnMsg& message);
  void ProcessHardwareSignal(size_t which);

  bool verbose_ = false;

  // The command being handled.
  vrn::HostCommand current_{};
  uint32_t reply_length_ = 0;
  wire::CommandHeader header_{};
  uint32_t command_counter_ = 0;
  std::byte* command_history_ = nullptr;  ///< 16 slots of 16 bytes.

  // CONFIG.
  uint8_t mcpu_direct_start_ = 0;
  uint8_t mcpu_on_ = 1;
  uint8_t pipe_transcode_overlap_ = 1;
  uint8_t lrme_overlap_ = 1;
  uint32_t clock_gating_address_ = 0;
  std::array<uint32_t, 2> channel_options_{};

  // Completions.
  hal::Address completion_ring_{};
  std::span<std::byte> completion_bytes_;
  uint32_t completion_slot_ = 0;

  std::array<fsm::Machine*, kStages> machines_{};
  std::array<vrn::Name, kStages> machine_names_{};
  std::array<NotificationChannel, kMaxClients> notification_channels_{};
  std::array<os::Semaphore, 6> hardware_semaphores_{};

  sStitchingTaskArgs stitching_{};
  _sStitchingFlagsType stitching_flags_{};
  os::Task stitching_task_ = 0;

  CCENDROPriorityQueue* queue_ = nullptr;
  InFlightRing* ring_ = nullptr;
  std::array<uint32_t, kStages> context_id_{1, 1, 1};
  /// By context id, then stage.
  std::array<std::array<uint32_t, kStages>, 2> stats_done_{};
  std::array<sCCendroGetStatsDoneInternal, kStages> last_stats_{};
  /// The client of the command that the scheduler last looked at.
  uint32_t last_peeked_client_ = 0;

  CCENDROPipeMcpuController* mcpu_ = nullptr;
  CCENDROPipeISRManager* isr_manager_ = nullptr;

  std::array<ClientRecord, kMaxClients> clients_{};
  /// Of each client's queued STOP.
  std::array<uint32_t, kMaxClients> stop_plane_numbers_{};
  std::array<EncodeBufferPool, kMaxClients> pools_{};
  /// The pooled copies of ENCODE records: part of the object, so that no frame allocates.
  std::array<std::array<std::array<std::byte, kEncodeBufferSize>, kEncodeBuffersPerClient>,
             kMaxClients>
      encode_buffers_{};
  int32_t last_pipe_client_index_ = -1;
  /// The frame that the low-resolution pass must run next, once idle, because the pipe codes a
  /// frame again; none when the pass may go on.
  std::optional<uint32_t> lrme_rewind_;

  std::array<uint32_t, wire::kMaxSlicePositions> slice_positions_{};
  std::array<uint32_t, wire::kMaxSliceSizes> slice_sizes_{};
};

}  // namespace cendro
