// The blur-metric filter's construction, its public property calls and its framework hooks, which
// all turn into events of its state machine.
#include "q6isp/filters/Algorithm/BlurM/CBlurM.h"

#include <cstdio>
#include <span>

#include "base/fourcc.h"
#include "hal/memory.h"
#include "vrn/buffer/CBuffer.h"
#include "vrn/buffer/local_pools.h"
#include "vrn/core/CLogger.h"
#include "vrn/link/CSharedMemory.h"
#include "vrn/os/heap.h"
#include "vrn/os/pools.h"

namespace {

constexpr char kLogSource[] = "q6isp/filters/Algorithm/BlurM/CBlurM";

using q6isp::wire::sBlurMOutput;
using q6isp::wire::BlurM::Context;

constexpr int kEntries = 10;
constexpr size_t kEntrySize = 200;
constexpr size_t kCommandDepth = 8;
constexpr size_t kBufferDepth = 2;
constexpr size_t kEventRing = 8;
constexpr size_t kOutputBuffers = 3;
constexpr uint32_t kContextTag = base::FourCc("BLUR");

constexpr vrn::PlaneFormat kContextPlane{.size = sizeof(Context), .alignment = 0};
constexpr vrn::PlaneFormat kOutputPlane{.size = sizeof(sBlurMOutput), .alignment = 0};

}  // namespace

CBlurM::CBlurM(const char* name, CObject* parent, int priority, size_t channel)
    : CFilter(name, parent, priority, 1, 1, 0),
      channel(channel),
      entryPool(kEntries, kEntrySize, 1),
      cmdQueue(&entryPool, this, kCommandDepth),
      bufferQueue(&entryPool, this, kBufferDepth) {
  char fsmName[32];
  std::snprintf(fsmName, sizeof fsmName, "%sFSM", NameGet());
  fsm = CFSM::instance->Create(fsmDef, fsmName, this, kReset, kEventRing, vrn::kErrorLevel);
  VRN_ASSERT(fsm != nullptr);

  const std::span contextGeometry(&kContextPlane, 1);
  const size_t contextSize = CBufferPoolStatic::PoolSizeGet(1, contextGeometry);
  contextMemory = CSharedMemory::instance->Malloc(contextSize, kContextTag);
  VRN_ASSERT(contextMemory);
  contextPool = new CBufferPoolStatic("BlurMContextPool", this, contextMemory, contextSize, 1,
                                      contextGeometry);

  const std::span outputGeometry(&kOutputPlane, 1);
  const size_t outputSize = CBufferPoolStatic::PoolSizeGet(kOutputBuffers, outputGeometry);
  outputMemory = _vrnMalloc(outputSize);
  VRN_ASSERT(outputMemory != nullptr);
  outputPool = new CBufferPoolStatic("BlurMOutputPool", this, hal::AddressOf(outputMemory),
                                     outputSize, kOutputBuffers, outputGeometry);

  syncSemaphore = os::AcquireSemaphore();
  // The signal and the done semaphore pass to the task, which returns both when it ends.
  VRN_ASSERT(CSignalPool::instance == nullptr || CSignalPool::instance->Acquire());
  doneSemaphore = os::AcquireSemaphore();
  VRN_ASSERT(syncSemaphore != 0 && doneSemaphore != 0);
  PostEvent(kSetUp);
  const os::Semaphore extra[] = {doneSemaphore};
  Spawn(kStackSize, extra);
}

CBlurM::~CBlurM() {
  EndTask();
  os::ReturnSemaphore(syncSemaphore);
  delete outputPool;
  _vrnFree(outputMemory);
  delete contextPool;
  CSharedMemory::instance->Free(contextMemory);
  CFSM::instance->Delete(fsm);
  while (sEntry* entry = bufferQueue.GetBuffRef()) {
    for (size_t i = 0; i < entry->buffers.count; ++i) {
      if (CBuffer* buffer = entry->buffers.references[i]) buffer->Release();
    }
    static_cast<void>(entryPool.Return(entry));
  }
  while (sEntry* entry = cmdQueue.Get(nullptr)) static_cast<void>(entryPool.Return(entry));
}

int CBlurM::PropertyWrite(uint32_t id, uint32_t value, int timeout) {
  const sBlurMPropertyCmd body{.id = id, .value = value};
  auto command = sCIOObjectCmd::With(NextCommandSequence(), kPropertyWrite, body);
  return Cmd(&command, timeout);
}

int CBlurM::PropertyRead(uint32_t id, uint32_t* value) {
  const sBlurMPropertyCmd body{.id = id};
  auto command = sCIOObjectCmd::With(NextCommandSequence(), kPropertyRead, body);
  if (Cmd(&command, os::kForever) != 0) return -1;
  const auto& answer = command.As<sBlurMPropertyCmd>();
  if (answer.posted == 0) return -1;  // The command queue was full.
  if (value != nullptr) *value = answer.value;
  return 0;
}

void CBlurM::SetupExecute() {
  PostEvent(kSetUp);
  CFilter::SetupExecute();
}

void CBlurM::Started() {
  PostEvent(kStarted);
  CFilter::Started();
}

void CBlurM::Stopped() {
  PostEvent(kStopped);
  CFilter::Stopped();
}

void CBlurM::TearDownExecute() {
  PostEvent(kTearDown);
  CFilter::TearDownExecute();
}

void CBlurM::BufferProcessor(size_t input, std::span<CBuffer*> buffers,
                             std::span<std::byte> extra) {
  if (input == 0 && bufferQueue.Put(input, buffers, extra) == 0) {
    PostEvent(kBufferQueued);
    return;
  }
  CFilter::BufferProcessor(input, buffers, extra);
}

int CBlurM::SignalProcessor(os::Semaphore semaphore) {
  if (semaphore == doneSemaphore) PostEvent(kProcessingDone);
  return 0;
}

int CBlurM::CmdProcessor(int kind, size_t length, size_t, void* arguments) {
  if (kind != kPropertyWrite && kind != kPropertyRead) {
    VRN_ERROR("unexpected command with id = %zu\n", static_cast<size_t>(kind));
    return -1;
  }
  return QueueCommand(kind, length, arguments);
}

int CBlurM::Info() const { return CFilter::Info(); }
