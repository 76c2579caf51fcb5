// An I/O object's life, its task loop and its commands.
#include "vrn/core/CIOObject.h"

#include <algorithm>
#include <cstring>

#include "vrn/buffer/CBuffer.h"

namespace {

constexpr char kLogSource[] = "./vrn64_rtxc/vrn/CIOObject";

struct BindArguments {
  size_t index;
  void* pipe_or_pool;
};

struct ChannelArguments {
  size_t channel;
  size_t first_input;
  size_t input_count;
};

/// Answers how many were not null.
size_t ReleaseAll(std::span<CBuffer* const> buffers) {
  size_t released = 0;
  for (CBuffer* buffer : buffers) {
    if (buffer == nullptr) continue;
    buffer->Release();
    ++released;
  }
  return released;
}

/// The significant bytes of a message's body from `offset` on.
std::span<std::byte> BodyFrom(vrnMsg& message, size_t offset) {
  const size_t end = std::clamp<size_t>(message.word0.length, offset, sizeof(message.data));
  return std::span(message.data).subspan(offset, end - offset);
}

const char* LabelOf(os::Task task) {
  const char* name = os::TaskName(task);
  return name != nullptr ? name : "?";
}

}  // namespace

CIOObject::CIOObject(const char* name, CObject* parent, int priority, size_t inputs, size_t outputs,
                     size_t pools)
    : CIOObject(name, parent, priority, inputs, outputs, pools, Channels{0}) {
  for (Input& input : inputs_) input.enabled = true;
}

CIOObject::CIOObject(const char* name, CObject* parent, int priority, size_t inputs, size_t outputs,
                     size_t pools, Channels channels)
    : CObject(name, parent),
      priority_(priority),
      inputs_(inputs),
      outputs_(outputs),
      pools_(pools),
      channel_started_(channels.count) {}

CIOObject::~CIOObject() { EndTask(); }

void CIOObject::Spawn(size_t stack_size, std::span<const os::Semaphore> extra_semaphores) {
  VRN_ASSERT(task_ == 0);
  port_.emplace();
  extra_count_ = extra_semaphores.size();
  wait_list_.emplace(1 + extra_count_ + inputs_.size() + 1);
  (*wait_list_)[0] = port_->arrival();
  std::ranges::copy(extra_semaphores, ExtraSemaphores().begin());
  for (os::Semaphore& semaphore : InputSemaphores()) {
    semaphore = os::AcquireSemaphore();
    VRN_ASSERT(semaphore != 0);
  }

  go_ = os::AcquireSemaphore();
  VRN_ASSERT(go_ != 0);
  task_ = os::Spawn(NameGet(), priority_, stack_size, TaskWrapper, this);
  VRN_ASSERT(task_ != 0);
  os::Wait(port_->reply());
  os::Signal(go_);
}

void CIOObject::EndTask() {
  if (task_ == 0) return;
  Call(kEnd);
  os::WaitUntilGone(task_);
  task_ = 0;
  wait_list_.reset();
  port_.reset();
}

std::span<os::Semaphore> CIOObject::ExtraSemaphores() const {
  return wait_list_->span().subspan(1, extra_count_);
}

std::span<os::Semaphore> CIOObject::InputSemaphores() const {
  return wait_list_->span().subspan(1 + extra_count_, inputs_.size());
}

// The senders' side.

int CIOObject::Cmd(sCIOObjectCmd* command, const vrn::CmdWait& wait) {
  if (!port_) return -1;
  NoteSender();
  const bool sent = wait.progress() != nullptr ? port_->Send(*command, *wait.progress())
                                               : port_->Send(*command, wait.timeout());
  return sent ? 0 : -1;
}

int CIOObject::Cmd(sCIOObjectCmd* command, ReplyOn reply) {
  if (!port_) return -1;
  port_->SendAndWaitOn(*command, reply.semaphore);
  return 0;
}

void CIOObject::NoteSender() {
  const os::Task sender = os::CurrentTask();
  if (!first_sender_) first_sender_ = sender;
  if (sender == *first_sender_ || !warn_of_second_sender_) return;
  warn_of_second_sender_ = false;
  CLogger::Print(
      "\033[31m\">>>>>>> Tasks sending cmd to CIOObject %s task1 name %s task2 name %s\"\033[39m\n",
      NameGet(), LabelOf(*first_sender_), LabelOf(sender));
}

int CIOObject::Call(int kind) {
  sCIOObjectCmd command(NextCommandSequence(), kind);
  return Cmd(&command, os::kForever);
}

int CIOObject::Setup() { return Call(kSetup); }
int CIOObject::TearDown() { return Call(kTearDown); }
int CIOObject::Start() { return Call(kStart); }
int CIOObject::Stop() { return Call(kStop); }

int CIOObject::SendBind(BuiltIn kind, size_t index, void* pipe_or_pool) {
  BindArguments arguments{index, pipe_or_pool};
  return Call(kind, arguments);
}

int CIOObject::SendChannelCommand(BuiltIn kind, size_t channel, os::Timeout timeout) {
  if (channel >= channel_started_.size()) return -1;
  const size_t count = inputs_.size() / channel_started_.size();
  ChannelArguments arguments{channel, channel * count, count};
  return Call(kind, arguments, timeout);
}

// The task's side.

void CIOObject::TaskWrapper() {
  auto& self = *static_cast<CIOObject*>(os::TaskArgument());
  os::Signal(self.port_->reply());
  os::Wait(self.go_);  // Spawn stores the task's identifier meanwhile.
  os::ReturnSemaphore(self.go_);
  self.Task();
  os::Terminate(os::kThisTask);
}

void CIOObject::Task() {
  running_ = true;
  acknowledgement_deferred_ = false;
  while (running_) ServeSemaphore(os::WaitAny(wait_list_->data()));
  ReturnSemaphores();
}

void CIOObject::ServeSemaphore(os::Semaphore semaphore) {
  if (semaphore == port_->arrival()) return CmdProcess();

  const auto inputs = InputSemaphores();
  if (const auto input = std::ranges::find(inputs, semaphore); input != inputs.end()) {
    return ServeInput(input - inputs.begin());
  }
  if (started_ || stop_pending_) {
    SignalProcessor(semaphore);
    ++statistics_.signals;
  }
}

void CIOObject::ServeInput(size_t index) {
  const Input& input = inputs_[index];
  if (!started_ || !input.enabled) return InputPipeDrop(index);

  vrnMsg message;
  if (input.pipe == nullptr || input.pipe->Pend(&message, os::kNoWait) != 0) return;
  Dispatch(index, message);
  ++statistics_.messages;
}

void CIOObject::Dispatch(size_t index, vrnMsg& message) {
  switch (message.word0.kind) {
    case vrn::MessageKind::kData:
      DataProcessor(index, BodyFrom(message, 0));
      ++statistics_.data_messages;
      break;
    case vrn::MessageKind::kCommand: {
      // Handlers are promised aligned arguments: move them to the start of the body.
      const int kind = message.command.kind;
      const size_t length = BodyFrom(message, offsetof(vrnMsg::CommandBody, arguments)).size();
      std::memmove(message.data, message.command.arguments, vrn::kCommandArgumentsSize);
      CmdProcessor(kind, length, 0, message.data);
      ++statistics_.inline_commands;
      break;
    }
    case vrn::MessageKind::kBuffers: {
      const size_t count = message.References().size();
      BufferProcessor(index, std::span(message.buffers.references).first(count),
                      BodyFrom(message, offsetof(vrnMsg::BufferBody, extra)));
      statistics_.buffers += count;
      break;
    }
  }
}

void CIOObject::InputPipeDrop(size_t index) {
  CPipe* pipe = InputGet(index);
  if (pipe == nullptr) return;
  vrnMsg message;
  while (pipe->Pend(&message, os::kNoWait) == 0) {
    statistics_.dropped_buffers += ReleaseAll(message.References());
    ++statistics_.dropped_messages;
  }
}

void CIOObject::ReturnSemaphores() {
  for (const os::Semaphore semaphore : ExtraSemaphores()) {
    os::Reset(semaphore);
    os::ReturnSemaphore(semaphore);
    os::ReturnSignal();
  }
  for (const os::Semaphore semaphore : InputSemaphores()) os::ReturnSemaphore(semaphore);
}

void CIOObject::CmdProcess() {
  in_command_ = true;
  sCIOObjectCmd& command = port_->Receive();
  acknowledgement_deferred_ = false;
  current_token_ = {};
  command_log_[commands_processed_ % command_log_.size()] = command.kind;
  RunCommand(command);
  if (!acknowledgement_deferred_ && port_->IsAcknowledgementOwed()) CmdAcknowledge();
  ++commands_processed_;
  in_command_ = false;
}

void CIOObject::RunCommand(sCIOObjectCmd& command) {
  const auto& bind = command.As<BindArguments>();
  switch (command.kind) {
    case kChannelStop:
      return RunChannelCommand(command, /*start=*/false);
    case kChannelStart:
      return RunChannelCommand(command, /*start=*/true);
    case kStop:
      return RunStop();
    case kStart:
      return RunStart();
    case kSetup:
      return SetupExecute();
    case kTearDown:
      return TearDownExecute();
    case kEnd:
      return RunEnd();
    case kBindConsumer:
      Consumers(bind.index, static_cast<CPipe*>(bind.pipe_or_pool));
      break;
    case kBindBufferPool:
      BufferPool(bind.index, static_cast<CBufferPool*>(bind.pipe_or_pool));
      break;
    case kBindSource:
      Sources(bind.index, static_cast<CPipe*>(bind.pipe_or_pool));
      break;
    default:
      CmdProcessor(command.kind, command.ArgumentSize(),
                   command.synchronous ? vrn::kCommandArgumentsSize : 0, command.arguments);
  }
}

void CIOObject::RunStart() {
  if (started_) return;
  started_ = true;
  Started();
}

void CIOObject::RunStop() {
  if (started_) {
    started_ = false;
    Stopped();
    if (acknowledgement_deferred_) {
      stop_pending_ = true;
      stop_token_ = current_token_;
    }
  }
  port_->AcknowledgeDeferred(stop_pending_ ? stop_token_ : CmdToken{});
}

void CIOObject::RunChannelCommand(sCIOObjectCmd& command, bool start) {
  const auto [channel, first_input, input_count] = command.As<ChannelArguments>();
  VRN_ASSERT(channel < channel_started_.size() && first_input + input_count <= inputs_.size());
  channel_started_[channel] = start;
  for (Input& input : inputs_.span().subspan(first_input, input_count)) input.enabled = start;
  if (start) {
    ChannelStarted(channel);
  } else {
    ChannelStopped(channel);
  }
}

void CIOObject::RunEnd() {
  for (size_t index = 0; index < inputs_.size(); ++index) Sources(index, nullptr);
  port_->AcknowledgeDeferred();
  stop_pending_ = false;
  running_ = false;
}

CIOObject::CmdToken CIOObject::CmdDeferringRequest() {
  if (!port_->IsAcknowledgementOwed()) return {};
  const CmdToken token = port_->Defer();
  if (!token) {
    VRN_ERROR("%s: %zu commands deferred already, command %d is answered now", NameGet(),
              port_->DeferredCount(), command_log_[commands_processed_ % command_log_.size()]);
    return {};
  }
  acknowledgement_deferred_ = true;
  current_token_ = token;
  return token;
}

void CIOObject::CmdAcknowledge() {
  acknowledgement_deferred_ = false;
  if (port_->IsAcknowledgementOwed()) {
    port_->Acknowledge();
  } else {
    (void)port_->AcknowledgeNewestDeferred();
  }
  NoteAcknowledged();
}

void CIOObject::CmdAcknowledge(CmdToken token) {
  if (token == current_token_) acknowledgement_deferred_ = false;
  (void)port_->Acknowledge(token);
  NoteAcknowledged();
}

void CIOObject::NoteAcknowledged() {
  if (stop_pending_ && !port_->IsDeferred(stop_token_)) stop_pending_ = false;
}

// Pins and the default processors.

int CIOObject::Sources(size_t index, CPipe* pipe) {
  if (index >= inputs_.size()) return -1;
  const os::Semaphore semaphore = InputSemaphores()[index];
  if (CPipe* old = inputs_[index].pipe) {
    old->AttachFilter(nullptr);
    old->AttachSemaphore(0);
    os::Reset(semaphore);
    InputPipeDrop(index);
  }
  inputs_[index].pipe = pipe;
  if (pipe != nullptr) {
    pipe->AttachSemaphore(semaphore);
    pipe->AttachFilter(this);
  }
  return 0;
}

int CIOObject::Consumers(size_t index, CPipe* pipe) {
  if (index >= outputs_.size()) return -1;
  outputs_[index] = pipe;
  return 0;
}

int CIOObject::BufferPool(size_t index, CBufferPool* pool) {
  if (index >= pools_.size()) return -1;
  pools_[index] = pool;
  return 0;
}

CPipe* CIOObject::InputGet(size_t index) const {
  return index < inputs_.size() ? inputs_[index].pipe : nullptr;
}

CPipe* CIOObject::OutputGet(size_t index) const {
  return index < outputs_.size() ? outputs_[index] : nullptr;
}

CBufferPool* CIOObject::BufferPoolGet(size_t index) const {
  return index < pools_.size() ? pools_[index] : nullptr;
}

bool CIOObject::IsChannelStarted(size_t channel) const {
  return channel < channel_started_.size() && channel_started_[channel];
}

void CIOObject::BufferProcessor(size_t, std::span<CBuffer*> buffers, std::span<std::byte>) {
  ReleaseAll(buffers);
}

void CIOObject::DataProcessor(size_t, std::span<std::byte>) {}

int CIOObject::CmdProcessor(int, size_t, size_t, void*) { return 0; }

int CIOObject::SignalProcessor(os::Semaphore) { return 0; }

bool CIOObject::IsTrigger(std::span<std::byte> payload) {
  if (payload.size() != sizeof(vrn::TriggerPayload)) return false;
  auto& trigger = vrn::RecordAt<vrn::TriggerPayload>(payload.data());
  if (trigger.mark != vrn::TriggerPayload::kMark) return false;
  trigger.stamp = vrn::kObjectSignature;
  return true;
}
