// The user engine agent: its workers and their pipes, the routing of buffer sets, and the
// command set with its recorded commands.
#include "q6isp/IspEngine/agent/Q8/CIspEngineAgentQ8.h"

#include <algorithm>
#include <cstring>

#include "q6isp/IspEngine/agent/Q8/CIspEngineAgentBesQ8.h"
#include "q6isp/IspEngine/agent/Q8/CIspEngineAgentVisionQ8.h"
#include "q6isp/common/framework/trace_marker.h"
#include "q6isp/common/metadata/sMetaData.h"
#include "q6isp/common/misc/SysUtil.h"
#include "vrn/buffer/CBuffer.h"
#include "vrn/os/pools.h"

namespace {

// Routes the user engine agent's buffer sets and commands. BufferProcessor picks a worker by input
// port and posts the set into that worker's pipe for the channel; the workers post their results
// straight to this agent's output 0, so finished sets do not pass through here again. Commands
// enter through CmdProcessor, are looked up by code in kCommands, and are either answered at once
// or copied into a pool record whose handler runs before the call returns. Workers and pipes are
// built after the agent's own task is spawned and taken down only after that task has ended.
constexpr char kLogSource[] = "q6isp/IspEngine/agent/Q8/CIspEngineAgentQ8";

constexpr eKTraceEventLog kBufferSetEvent = static_cast<eKTraceEventLog>(275);
constexpr size_t kWarpBuffers = 5;

/// What a command code does.
enum class Action : uint8_t {
  kRecord,
  // Recorded like kRecord, but the reply is deferred before the handler runs, so the handler must
  // acknowledge the command itself.
  kRecordDeferred,
  kIgnore,
  kPropertyWrite,
  kFrameCount,
  kCompressConfig
};
struct CommandRow {
  Action action;
  CIspEngineAgentQ8::Handler handler;
};
using A = CIspEngineAgentQ8;
// The command code is the index, so the rows must stay in code order and an ignored code still
// needs its row. The null handlers are not reached: CmdProcessorCommon returns for those actions
// before it records anything.
constexpr CommandRow kCommands[] = {
    {Action::kRecord, &A::CmdReset},                   // 0
    {Action::kRecordDeferred, &A::CmdModeSet},         // 1
    {Action::kRecord, &A::CmdOTFOutputEnable},         // 2
    {Action::kRecord, &A::CmdRegSettingsLoad},         // 3
    {Action::kRecord, &A::CmdOutputSizeSet},           // 4
    {Action::kRecord, &A::CmdOutputFormatSet},         // 5
    {Action::kRecord, &A::CmdSubBlockEnable},          // 6
    {Action::kIgnore, nullptr},                        // 7
    {Action::kRecord, &A::CmdScalerCropSet},           // 8
    {Action::kIgnore, nullptr},                        // 9
    {Action::kRecord, &A::CmdChromaSampleOffsetSet},   // 10
    {Action::kRecord, &A::CmdZoom1xCropSet},           // 11
    {Action::kPropertyWrite, nullptr},                 // 12
    {Action::kIgnore, nullptr},                        // 13
    {Action::kRecord, &A::CmdVisAlgParamSet},          // 14
    {Action::kRecord, &A::CmdPicTileWarpProcess},      // 15
    {Action::kRecord, &A::CmdScalerSharpnessKnobSet},  // 16
    {Action::kIgnore, nullptr},                        // 17
    {Action::kFrameCount, nullptr},                    // 18
    {Action::kCompressConfig, nullptr},                // 19
};
// Stops the build when a command code is added without its row; codes 0 to 19 need 20 rows.
static_assert(std::size(kCommands) == kAgentCmdLast + 1);

}  // namespace

CIspEngineAgentQ8::CIspEngineAgentQ8(const char* name, CObject* parent, int priority, int poolCount,
                                     size_t channels)
    : CIspEngineAgent(name, parent, priority, channels, kInputs, kOutputs, poolCount,
                      sizeof(sCommandRecord)),
      channelCount_(channels) {
  VRN_ASSERT(CSignalPool::instance->Acquire());
  semaphore_ = CSemaphorePool::instance->Acquire();
  VRN_ASSERT(semaphore_ != 0);
  const os::Semaphore extra[] = {semaphore_};
  Spawn(kStackBytes, extra);
  (void)Setup();
  CreateWorkers(priority, poolCount);
  constructed_ = true;
}

CIspEngineAgentQ8::~CIspEngineAgentQ8() {
  EndTask();
  // The task gave back its semaphore and that semaphore's signal as it ended.
  if (constructed_) DestroyWorkers();
}

// Each worker sits between two pins of this agent: a pipe from output 1 (warp) or output 2
// (vision) feeds its input, and its output is whatever pipe is bound to this agent's output 0.
void CIspEngineAgentQ8::CreateWorkers(int priority, int poolCount) {
  // The workers' priority number is the agent's plus 5, so an agent made with 20 gets workers at
  // 25.
  const int workerPriority = priority + kWorkerPriorityOffset;
  besAgent_ =
      new CIspEngineAgentBesQ8("BesUserAgent", this, workerPriority, poolCount, channelCount_);
  besPipes_ = new CPipe*[channelCount_];
  for (size_t channel = 0; channel < channelCount_; ++channel) {
    besPipes_[channel] = new CPipe("UserAgentBESPipe", this, kPipeDepth);
    (void)BindOutput(channel, 1, 0, besPipes_[channel]);
    (void)besAgent_->BindInput(channel, 0, 0, besPipes_[channel]);
    (void)besAgent_->BindOutput(channel, 0, 0, OutputGet(channel, 0, 0));
  }
  visionAgent_ = new CIspEngineAgentVisionQ8("VisionUserAgent", this, workerPriority, poolCount,
                                             channelCount_);
  visionPipes_ = new CPipe*[channelCount_];
  for (size_t channel = 0; channel < channelCount_; ++channel) {
    visionPipes_[channel] = new CPipe("UserAgentVISIONPipe", this, kPipeDepth);
    (void)BindOutput(channel, 2, 0, visionPipes_[channel]);
    (void)visionAgent_->BindInput(channel, 0, 0, visionPipes_[channel]);
    (void)visionAgent_->BindOutput(channel, 0, 0, OutputGet(channel, 0, 0));
  }
}

// The task has ended, so the pins are changed directly.
void CIspEngineAgentQ8::DestroyWorkers() {
  // Both pins are unbound before the pipe is deleted, so the worker, which is deleted last, does
  // not keep a pointer to a freed pipe.
  for (size_t channel = 0; channel < channelCount_; ++channel) {
    (void)besAgent_->BindInput(channel, 0, 0, nullptr);
    (void)besAgent_->BindOutput(channel, 0, 0, nullptr);
    delete besPipes_[channel];
  }
  delete[] besPipes_;
  delete besAgent_;
  for (size_t channel = 0; channel < channelCount_; ++channel) {
    (void)visionAgent_->BindInput(channel, 0, 0, nullptr);
    (void)visionAgent_->BindOutput(channel, 0, 0, nullptr);
    delete visionPipes_[channel];
  }
  delete[] visionPipes_;
  delete visionAgent_;
}

void CIspEngineAgentQ8::Started() {
  (void)besAgent_->Start();
  (void)visionAgent_->Start();
}

void CIspEngineAgentQ8::Stopped() {
  (void)besAgent_->Stop();
  (void)visionAgent_->Stop();
}

// The workers post to this agent's downstream pipe of the channel, bound since construction.
void CIspEngineAgentQ8::ChannelStarted(size_t channel) {
  // The outputs are bound again before the workers' channels start, so a downstream pipe bound
  // after construction is the one they post to.
  CIspEngineAgent::ChannelStarted(channel);
  (void)besAgent_->BindOutput(channel, 0, 0, OutputGet(channel, 0, 0));
  (void)visionAgent_->BindOutput(channel, 0, 0, OutputGet(channel, 0, 0));
  (void)besAgent_->ChannelStart(channel);
  (void)visionAgent_->ChannelStart(channel);
}

void CIspEngineAgentQ8::ChannelStopped(size_t channel) {
  // The base stops the channel first; then each worker is stopped in turn, with no time limit on
  // the wait.
  CIspEngineAgent::ChannelStopped(channel);
  (void)besAgent_->ChannelStop(channel, os::kForever);
  (void)visionAgent_->ChannelStop(channel, os::kForever);
}

// Port 0 goes to the warp worker and port 1 to the vision worker. A set for any other port, or a
// port 1 set without a first buffer, is only released.
void CIspEngineAgentQ8::BufferProcessor(size_t input, std::span<CBuffer*> buffers,
                                        std::span<std::byte> extra) {
  const size_t channel = ChannelOfIndex(input);
  const size_t port = PortOfIndex(input);
  KTraceMarker(kBufferSetEvent);
  // The first set after construction or after StatReset starts the time span that StatInfo prints.
  if (requestCount_ == 0) firstTime_ = IspTimeCodeGet();
  ++requestCount_;
  if (port == 0 && channel < channelCount_ && besPipes_[channel] != nullptr) {
    // The worker gets five positions whatever arrived: three buffers become those three and two
    // nulls, and anything past the fifth is not posted.
    CBuffer* set[kWarpBuffers] = {};
    std::copy_n(buffers.begin(), std::min(buffers.size(), kWarpBuffers), set);
    const auto data = extra.first(std::min(extra.size(), vrn::kBufferExtraSize));
    (void)besPipes_[channel]->Post(vrnMsg::Buffers(NextMessageSequence(), set, data), os::kForever);
  } else if (port == 1 && channel < channelCount_ && visionPipes_[channel] != nullptr &&
             !buffers.empty() && buffers[0] != nullptr) {
    // Stamps the time of arrival into the head of the metadata, but only when the metadata is
    // large enough to hold that head.
    const std::span<std::byte> metadata = buffers[0]->DataGet(0);
    if (metadata.size() >= sizeof(q6isp::sMetaDataHead))
      base::View<q6isp::sMetaDataHead>(metadata)->timestamp = IspTimeCodeGet();
    // Only the first buffer travels on; its metadata names all the others the vision worker needs.
    CBuffer* const set[1] = {buffers[0]};
    (void)visionPipes_[channel]->Post(vrnMsg::Buffers(NextMessageSequence(), set), os::kForever);
  }
  // Drops this agent's hold on each buffer of the set, including those that were not posted.
  for (CBuffer* buffer : buffers) {
    if (buffer != nullptr) buffer->Release();
  }
  lastTime_ = IspTimeCodeGet();
}

int CIspEngineAgentQ8::CmdProcessor(int kind, size_t length, size_t reply_capacity,
                                    void* arguments) {
  // Negative kinds belong to the base class. Without this test the cast below would turn them into
  // huge codes, and the table check would refuse them.
  if (kind < 0) return CIspEngineAgent::CmdProcessor(kind, length, reply_capacity, arguments);
  return CmdProcessorCommon(static_cast<unsigned long>(kind), length, reply_capacity, arguments);
}

// Returns -1 for a code past the table or when no record is free, and 0 otherwise; the result of a
// recorded command's handler is not passed back.
int CIspEngineAgentQ8::CmdProcessorCommon(unsigned long code, unsigned long size,
                                          unsigned long capacity, void* data) {
  if (code >= std::size(kCommands)) return -1;
  const CommandRow& row = kCommands[code];
  switch (row.action) {
    case Action::kIgnore:
      return 0;
    case Action::kPropertyWrite:
      return CmdPropertyWrite(nullptr, code, size, data);
    case Action::kFrameCount:
      // The count is written into the argument block itself, so room in either direction is
      // enough. With too little room nothing is written and the result is still 0.
      if (capacity >= sizeof(sFrameCountArgs) || size >= sizeof(sFrameCountArgs))
        static_cast<sFrameCountArgs*>(data)->count = stripProcessingFrameCnt();
      return 0;
    case Action::kCompressConfig:
      CompressConfigSet(static_cast<sCompressConfigArgs*>(data)->config);
      return 0;
    case Action::kRecord:
    case Action::kRecordDeferred:
      break;
  }
  if (!Record(code, size, data, row.handler)) return -1;
  // Must come before RunCurrent, because CmdModeSet acknowledges the command from inside it.
  if (row.action == Action::kRecordDeferred) CmdDeferringRequest();
  RunCurrent();
  return 0;
}

bool CIspEngineAgentQ8::Record(unsigned long code, unsigned long size, const void* data,
                               Handler handler) {
  auto* record = static_cast<sCommandRecord*>(RequestPool().Get());
  if (record == nullptr) {
    VRN_ERROR("%s: no command record for command %lu", NameGet(), code);
    return false;
  }
  record->status = 0;
  record->code = static_cast<uint32_t>(code);
  // Cuts the arguments to the 188 bytes a record holds: a 200-byte command keeps its first 188,
  // and its handler is told 188.
  record->size = static_cast<uint32_t>(std::min<unsigned long>(size, kDataBytes));
  // Records are reused, so without the clearing a short command would show the tail of an earlier
  // one. A command with null data keeps these zeros.
  std::memset(record->data, 0, sizeof(record->data));
  if (data != nullptr) std::memcpy(record->data, data, record->size);
  record->handler = handler;
  current_ = record;
  return true;
}

// The handler completes the command; its record goes back to the pool after it, and after the
// acknowledgement for a deferred one.
void CIspEngineAgentQ8::RunCurrent() {
  sCommandRecord* record = current_;
  (void)(this->*record->handler)(record, record->code, record->size, record->data);
  // Cleared before the record goes back, so that current_ does not point at a record the pool may
  // hand out again.
  current_ = nullptr;
  (void)RequestPool().Return(record);
}

size_t CIspEngineAgentQ8::CommandRecordsFree() { return RequestPool().AvailableGet(); }

// The one recorded command whose reply is deferred, hence the acknowledgement here.
int CIspEngineAgentQ8::CmdModeSet(void*, unsigned long, unsigned long, const void*) {
  CmdAcknowledge();
  return 0;
}
// This handler and those after it up to CmdPropertyWrite return 0 without reading their record.
int CIspEngineAgentQ8::CmdReset(void*, unsigned long, unsigned long, const void*) { return 0; }
int CIspEngineAgentQ8::CmdOTFOutputEnable(void*, unsigned long, unsigned long, const void*) {
  return 0;
}
int CIspEngineAgentQ8::CmdRegSettingsLoad(void*, unsigned long, unsigned long, const void*) {
  return 0;
}
int CIspEngineAgentQ8::CmdOutputSizeSet(void*, unsigned long, unsigned long, const void*) {
  return 0;
}
int CIspEngineAgentQ8::CmdOutputFormatSet(void*, unsigned long, unsigned long, const void*) {
  return 0;
}
int CIspEngineAgentQ8::CmdSubBlockEnable(void*, unsigned long, unsigned long, const void*) {
  return 0;
}
int CIspEngineAgentQ8::CmdScalerCropSet(void*, unsigned long, unsigned long, const void*) {
  return 0;
}
int CIspEngineAgentQ8::CmdChromaSampleOffsetSet(void*, unsigned long, unsigned long, const void*) {
  return 0;
}
int CIspEngineAgentQ8::CmdZoom1xCropSet(void*, unsigned long, unsigned long, const void*) {
  return 0;
}
int CIspEngineAgentQ8::CmdVisAlgParamSet(void*, unsigned long, unsigned long, const void*) {
  return 0;
}
int CIspEngineAgentQ8::CmdPicTileWarpProcess(void*, unsigned long, unsigned long, const void*) {
  return 0;
}
int CIspEngineAgentQ8::CmdScalerSharpnessKnobSet(void*, unsigned long, unsigned long, const void*) {
  return 0;
}

int CIspEngineAgentQ8::CmdPropertyWrite(void*, unsigned long, unsigned long size,
                                        const void* data) {
  // A short or missing block is answered with 0, as is an unknown property id below, so the sender
  // cannot tell from the result whether anything was set.
  if (data == nullptr || size < sizeof(sPropertyWriteArgs)) return 0;
  sPropertyWriteArgs args;
  // Copied out, so the command's data need not be aligned for the struct.
  std::memcpy(&args, data, sizeof(args));
  switch (args.id) {
    case kPropertyVisionDualBank:
      SetVisionDualBank(args.value != 0);
      break;
    case kPropertyStatistics:
      // Value 0 clears the counters and any other value prints them.
      if (args.value == 0) {
        StatReset();
      } else {
        StatInfo();
      }
      break;
    case kPropertyReplay:
      Replay();
      break;
    default:
      break;
  }
  return 0;
}

uint32_t CIspEngineAgentQ8::stripProcessingFrameCnt() const {
  return besAgent_ != nullptr ? besAgent_->StripFrameCountGet() : 0;
}

void CIspEngineAgentQ8::CompressConfigSet(
    q6isp::wire::sCIspCmdChGeneralProcessCompressConfig* config) {
  if (besAgent_ != nullptr) besAgent_->CompressConfigSet(config);
}

void CIspEngineAgentQ8::StatReset() {
  // A zero count also makes the next buffer set record a new firstTime_.
  requestCount_ = 0;
  firstTime_ = 0;
  lastTime_ = 0;
}

// Converts ticks at 6,000 per millisecond, so 1,500,000 ticks print as 250.000 ms. The span ends
// when the last set was handed to a worker, not when the worker finished it.
void CIspEngineAgentQ8::StatInfo() {
  CLogger::Print("Tot request %d, duration %.3f ms\n", static_cast<int>(requestCount_),
                 static_cast<double>(lastTime_ - firstTime_) / 6000.0);
}

void CIspEngineAgentQ8::SetVisionDualBank(bool on) {
  if (visionAgent_ != nullptr) visionAgent_->SetDualBank(on);
}
