// The filter's life: construction with its task, pipes and control blocks, the resources' set-up
// (bounded: a lost engine fails it rather than holding the task), its commands and its size.
#include "q6isp/filters/AICam/CAICamProcDervo2.h"

#include <cstring>
#include <new>

#include "q6isp/filters/AICam/CAICamResource.h"
#include "q6isp/filters/AICam/aicam_control_block.h"
#include "vrn/core/CLogger.h"
#include "vrn/os/heap.h"
#include "vrn/os/pools.h"

namespace {

constexpr char kLogSource[] = "q6isp/filters/AICam/CAICamProcDervo2";

/// `Enable` gives up after this many set-up attempts 5 ticks apart.
constexpr int kEnableTries = 200;
constexpr int kRetryTicks = 5;

}  // namespace

CAICamProc::CAICamProc(const char* name, CObject* parent, int priority, uint64_t reserved,
                       size_t channels)
    : CMultiFilter(name, parent, priority, channels, channels, 1, 1, 2, 1, 2),
      reserved_(reserved) {}

int CAICamProc::PropertyWrite(unsigned long channel, unsigned int id, unsigned int value) {
  PropertyArguments arguments{channel, id, value};
  return Call(kCmdPropertyWrite, arguments);
}

CAICamProcDervo2::CAICamProcDervo2(const char* name, CObject* parent, int priority,
                                   unsigned int reserved, unsigned long channels)
    : CAICamProc(name, parent, priority, reserved, channels),
      channels_(channels < kMaxChannels ? channels : kMaxChannels) {
  VRN_ASSERT(CSignalPool::instance == nullptr || CSignalPool::instance->Acquire());
  extraSemaphore_ = CSemaphorePool::instance->Acquire();
  frameLock_ = os::AcquireMutex();
  const os::Semaphore extra[] = {extraSemaphore_};
  Spawn(kStackSize, extra);
  (void)Setup();
  void* block = _vrnMalloc(sizeof(Resource));
  resource_ = block != nullptr ? new (block) Resource() : nullptr;
  VRN_ASSERT(resource_ != nullptr);
  resource_->channelCount = static_cast<uint32_t>(channels_);
  for (size_t ch = 0; ch < channels_; ++ch) {
    control_[ch] = new ControlBlock();
    resource_->postProcPipes[ch] = new CPipe("PostProcPipe", this, kPostProcPipeDepth);
    (void)BindInput(ch, 0, 1, resource_->postProcPipes[ch]);
  }
}

CAICamProcDervo2::~CAICamProcDervo2() {
  for (size_t ch = 0; ch < channels_; ++ch) {
    (void)BindInput(ch, 0, 1, nullptr);
    delete resource_->postProcPipes[ch];
    delete control_[ch];
  }
  EndTask();
  if (initialised_ != 0) resource_->Release();
  resource_->~Resource();
  _vrnFree(resource_);
  os::ReturnMutex(frameLock_);
  // The extra semaphore and its signal passed to the task at its spawn; the ending task gave
  // both back.
}

int CAICamProcDervo2::Enable() {
  if (initialised_ != 0 && connectionLost_ == 0) return 1;
  if (initialised_ != 0 || connectionLost_ != 0) {
    if (resource_->IsInitialised()) resource_->Release();
    initialised_ = 0;
    connectionLost_ = 0;
  }
  for (int tries = 0; tries < kEnableTries; ++tries) {
    if (resource_->Initialize(this, control_.data(), static_cast<uint32_t>(DbgLevelGet())) == 0) {
      initialised_ = 1;
      return 0;
    }
    os::Sleep(kRetryTicks);
    CLogger::Print("AICam delay 5ms to re-try initialization\n");
  }
  return -1;
}

size_t CAICamProcDervo2::MetaDataSize() {
  constexpr size_t kDebugRounded = (CAICamMetaDervo2::DervoDebugDataSize() + 63) & ~size_t{63};
  return CAICamMetaDervo2::kRecordSize + (channel0Replay_ ? kDebugRounded : 0);
}

int CAICamProcDervo2::CmdProcessor(int kind, size_t length, size_t, void* arguments) {
  switch (kind) {
    case kCmdPropertyWrite:
      if (length >= sizeof(PropertyArguments)) {
        const auto& a = *static_cast<const PropertyArguments*>(arguments);
        PropertySet(static_cast<size_t>(a.channel), a.id, a.value);
      }
      return 0;
    case kCmdIgnored:
      return 0;
    default:
      CLogger::Print("AICam unrecognized cmd %zu\n", static_cast<size_t>(kind));
      return 0;
  }
}

void CAICamProcDervo2::DataProcessor(size_t, std::span<std::byte>) {
  VRN_WARNING("Unexpected AiCam DataProcessor");
}

int CAICamProcDervo2::Info() const { return CMultiFilter::Info(); }
