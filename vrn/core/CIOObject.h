// The framework's active object: one task that waits on a command mailbox, on extra semaphores and
// on its input pipes, and serves them in that order of precedence. Every hook and processor runs in
// that task, so a subclass needs no lock for its own state.
//
// A subclass's constructor ends with Spawn(), and its destructor begins with EndTask(), so that the
// task never sees it half built or half destroyed.
#pragma once

#include <array>
#include <cstddef>
#include <optional>
#include <span>

#include "vrn/core/CObject.h"
#include "vrn/core/CPipe.h"
#include "vrn/core/command_port.h"
#include "vrn/core/heap_array.h"
#include "vrn/core/message.h"

class CBufferPool;

class CIOObject : public CObject {
 public:
  /// Selects the Cmd that waits on the caller's own semaphore.
  struct ReplyOn {
    os::Semaphore semaphore;
  };

  /// Stopped, and without a task.
  CIOObject(const char* name, CObject* parent, int priority, size_t inputs = 0, size_t outputs = 0,
            size_t pools = 0);
  ~CIOObject() override;

  /// Starts the task and returns when it runs. The extra semaphores, and one signal of the signal
  /// pool for each, pass to the object, which returns them when the task ends.
  void Spawn(size_t stack_size, std::span<const os::Semaphore> extra_semaphores = {});

  /// Hands a command to the task; results travel in the record. The record is the caller's again
  /// when this returns: unless the wait is without limit, the task works on a copy. Answers 0, or
  /// -1 when the time ran out, or with a vrn::ProgressWait once a span passed in which its count
  /// stood still (the command still runs later). Never wait for a command from the object's own
  /// task.
  virtual int Cmd(sCIOObjectCmd* command, const vrn::CmdWait& wait);
  virtual int Cmd(sCIOObjectCmd* command, ReplyOn reply);

  /// Sends `record` as the arguments of a command of `kind`, waits, and copies the answer back.
  template <vrn::Payload<vrn::kCommandArgumentsSize> T>
  int Call(int kind, T& record, os::Timeout timeout = os::kForever) {
    auto command = sCIOObjectCmd::With(NextCommandSequence(), kind, record);
    const int result = Cmd(&command, timeout);
    record = command.template As<T>();
    return result;
  }
  /// The same without arguments.
  int Call(int kind);

  // Each runs its hook in the task and waits for it.
  int Setup();
  int TearDown();
  virtual int Start();
  virtual int Stop();
  virtual void Flush() {}

  /// Whether to warn, once, when a second task sends commands.
  void ShowCmdSendWarnMsg(bool show) { warn_of_second_sender_ = show; }

  /// Whether a data message is the trigger that asks for queued commands; stamps it if so.
  static bool IsTrigger(std::span<std::byte> payload);

  bool IsStarted() const { return started_; }
  int PriorityGet() const { return priority_; }
  os::Task TaskGet() const { return task_; }
  int Info() const override;

 protected:
  /// Commands that the object runs itself. All other kinds, -4 too, reach CmdProcessor.
  enum BuiltIn : int {
    kChannelStop = -11,
    kChannelStart = -10,
    kBindConsumer = -9,
    kBindBufferPool = -8,
    kBindSource = -7,
    kStop = -6,
    kStart = -5,
    kSetup = -3,
    kTearDown = -2,
    kEnd = -1,
  };

  /// Inputs in `channels` equal blocks, each disabled until its channel starts.
  struct Channels {
    size_t count;
  };
  CIOObject(const char* name, CObject* parent, int priority, size_t inputs, size_t outputs,
            size_t pools, Channels channels);

  /// Unbinds and drains the inputs and ends the task. Does nothing without a task.
  void EndTask();

  virtual void SetupExecute() {}
  virtual void TearDownExecute() {}
  virtual void Started() {}
  virtual void Stopped() {}
  virtual void ChannelStarted(size_t /*channel*/) {}
  virtual void ChannelStopped(size_t /*channel*/) {}

  // Bind (null: unbind) one pin; -1 when there is no such pin. An old input pipe is drained.
  virtual int Sources(size_t index, CPipe* pipe);
  virtual int Consumers(size_t index, CPipe* pipe);
  virtual int BufferPool(size_t index, CBufferPool* pool);

  /// The processor owns one reference of each non-null buffer; this one releases them.
  virtual void BufferProcessor(size_t input, std::span<CBuffer*> buffers,
                               std::span<std::byte> extra);
  virtual void DataProcessor(size_t input, std::span<std::byte> payload);
  /// `reply_capacity` is 0 unless the sender waits, and then all of it may be written, until the
  /// command is acknowledged. The result goes nowhere.
  virtual int CmdProcessor(int kind, size_t length, size_t reply_capacity, void* arguments);
  virtual int SignalProcessor(os::Semaphore semaphore);

  /// Keeps the sender of the current synchronous command waiting, and its record valid, until the
  /// command is acknowledged, while the task goes on taking other commands. Up to
  /// vrn::CommandPort::kMaxDeferred commands are deferred at a time: beyond that, and for a command
  /// whose sender does not wait, the answer is no token and the command is acknowledged when its
  /// handler returns. A stop releases every deferred command but itself, and the end all. After a
  /// deferred stop the extra semaphores are still served until the stop is acknowledged.
  using CmdToken = vrn::CmdToken;
  virtual CmdToken CmdDeferringRequest();
  /// Acknowledges the current command while it is owed, else the one deferred last.
  virtual void CmdAcknowledge();
  /// Acknowledges the deferred command that `token` names; nothing when it was acknowledged.
  void CmdAcknowledge(CmdToken token);
  /// Whether the command that `token` names is still owed, so that its record may still be
  /// written. A stop or the end releases deferred commands without their handlers.
  bool CmdIsDeferred(CmdToken token) const { return port_ && port_->IsDeferred(token); }

  /// Drops what waits on an input and releases its buffers.
  void InputPipeDrop(size_t index);

  // What is bound to a pin; null when nothing is, or there is no such pin.
  CPipe* InputGet(size_t index) const;
  CPipe* OutputGet(size_t index) const;
  CBufferPool* BufferPoolGet(size_t index) const;
  size_t InputTot() const { return inputs_.size(); }
  size_t OutputTot() const { return outputs_.size(); }
  size_t BufferPoolTot() const { return pools_.size(); }
  bool IsChannelStarted(size_t channel) const;

  /// Sequence numbers for the commands that the object is sent and the messages that it posts.
  size_t NextCommandSequence() { return commands_issued_++; }
  size_t NextMessageSequence() { return messages_delivered_++; }

  // The built-in commands behind the filters' Bind and Channel calls.
  int SendBind(BuiltIn kind, size_t index, void* pipe_or_pool);
  int SendChannelCommand(BuiltIn kind, size_t channel, os::Timeout timeout);

 private:
  struct Input {
    CPipe* pipe;
    bool enabled;
  };
  struct Statistics {
    size_t messages, buffers, data_messages, inline_commands, signals;
    size_t dropped_messages, dropped_buffers;
  };

  void NoteSender();

  static void TaskWrapper();
  void Task();
  void ServeSemaphore(os::Semaphore semaphore);
  void ServeInput(size_t index);
  void Dispatch(size_t index, vrnMsg& message);
  void CmdProcess();
  void RunCommand(sCIOObjectCmd& command);
  void RunStart();
  void RunStop();
  void RunChannelCommand(sCIOObjectCmd& command, bool start);
  void RunEnd();
  /// Clears the stop-pending flag once the deferred stop is acknowledged.
  void NoteAcknowledged();
  void ReturnSemaphores();

  std::span<os::Semaphore> ExtraSemaphores() const;
  std::span<os::Semaphore> InputSemaphores() const;

  int TaskInfo() const;
  int CommandInfo() const;
  int TrafficInfo() const;
  int PinInfo() const;

  const int priority_;
  vrn::HeapArray<Input> inputs_;
  vrn::HeapArray<CPipe*> outputs_;
  vrn::HeapArray<CBufferPool*> pools_;
  vrn::HeapArray<bool> channel_started_;

  // From Spawn to EndTask.
  os::Task task_ = 0;
  std::optional<vrn::CommandPort> port_;
  /// The command semaphore, the extra ones, one for each input, and 0.
  std::optional<vrn::HeapArray<os::Semaphore>> wait_list_;
  size_t extra_count_ = 0;
  os::Semaphore go_ = 0;

  bool running_ = false;
  bool started_ = false;
  bool in_command_ = false;
  bool acknowledgement_deferred_ = false;
  bool stop_pending_ = false;
  /// The token of the command in process, once it is deferred, and that of a deferred stop.
  CmdToken current_token_;
  CmdToken stop_token_;

  std::optional<os::Task> first_sender_;
  bool warn_of_second_sender_ = true;

  size_t commands_issued_ = 0;
  size_t commands_processed_ = 0;
  size_t messages_delivered_ = 0;
  std::array<int, 8> command_log_{};
  Statistics statistics_{};
};
