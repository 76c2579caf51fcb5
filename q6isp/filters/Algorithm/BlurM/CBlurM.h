// The blur-metric filter of one camera channel. For each frame that the video flow marks it takes
// the luma pyramid and the frame's metadata, prepares the context, and measures the blur metric on
// its own task or has the host measure it on the same context (a remote request on the back
// channel, waited for or answered by a callback); the result goes to the focus filter of the
// channel. On request it writes the frame's planes and the context to host files.
//
// One frame is in work at a time: buffer sets that arrive meanwhile, or while the filter is not
// started, are released at once. Property commands wait in a queue and run in order when the
// filter is not measuring; a property read keeps its sender waiting until it has run and written
// the value into the sender's record. The context lives in host-visible memory, written back
// before a remote request; after the answer only its head and output are read.
#pragma once

#include <cstddef>
#include <cstdint>

#include "hal/address.h"
#include "q6isp/common/framework/CRPCClient.h"
#include "q6isp/wire/blur_metric.h"
#include "vrn/core/CFSM.h"
#include "vrn/core/CFilter.h"
#include "vrn/core/CMsgQueue.h"

class CBuffer;
class CBufferPoolStatic;
namespace q6isp {
struct sMetaData;
}

/// The 40 data bytes of the video flow's pyramid message.
struct sBlurMInputData {
  uint32_t frameNumber;
  uint16_t width;  ///< Of the image that the pyramid was built from.
  uint16_t height;
  std::byte unused[32];
};
static_assert(sizeof(sBlurMInputData) == 40);

/// The body of the property commands (codes 0 and 1).
struct sBlurMPropertyCmd {
  uint8_t posted = 1;  ///< 0 in a read's answer: the read was dropped.
  uint8_t unused[3]{};
  uint32_t id = 0;
  uint32_t value = 0;  ///< A read's answer.
};
static_assert(sizeof(sBlurMPropertyCmd) == 12);

/// The frame in work; all zero when idle.
struct sBlurMTask {
  CBuffer* contextBuffer;
  uint64_t contextAddress;  ///< As the buffer holds it: the address the host understands.
  q6isp::wire::BlurM::Context* pContext;  ///< The same memory, cached.
  CBuffer* pyramidBuffer;
  CBuffer* metaBuffer;
  q6isp::sMetaData* metaData;
  sBlurMInputData data;
  CBuffer* outputBuffer;  ///< Null when none was free.
  CRPCClient::_sRPCUserRequestCmd rpcRequest;
  uint32_t rpcStatus;  ///< Of the remote request; 0 when measured here.
};

class CBlurM final : public CFilter {
 public:
  static constexpr size_t kStackSize = 4096;
  enum Command : int { kPropertyWrite = 0, kPropertyRead = 1 };
  enum RpcMode : uint32_t { kLocal = 0, kRemoteWaited = 1, kRemoteAnswered = 2 };

  CBlurM(const char* name, CObject* parent, int priority, size_t channel);
  ~CBlurM() override;

  /// Waits at most `timeout` (negative: without limit); 0, or -1 when the post failed or timed out.
  int PropertyWrite(uint32_t id, uint32_t value, int timeout);
  /// Waits until the read has run; `*value` is set only on success. -1 also when the command queue
  /// was full.
  int PropertyRead(uint32_t id, uint32_t* value);

  int Info() const override;

 private:
  /// State-machine events.
  enum Event : int {
    kSetUp = 0,
    kStarted = 1,
    kStopped = 2,
    kCommandQueued = 3,
    kBufferQueued = 4,
    kProcessingDone = 5,
    kTearDown = 6,
  };
  enum State : int { kReset = 0, kStandby = 1, kReady = 2, kProcessing = 3, kStopping = 4 };

  void SetupExecute() override;
  void TearDownExecute() override;
  void Started() override;
  void Stopped() override;
  void BufferProcessor(size_t input, std::span<CBuffer*> buffers,
                       std::span<std::byte> extra) override;
  int CmdProcessor(int kind, size_t length, size_t reply_capacity, void* arguments) override;
  int SignalProcessor(os::Semaphore semaphore) override;

  // The frame (CBlurM_process.cpp, CBlurM_remote.cpp, CBlurM_files.cpp).
  int Process(sBlurMTask* task);
  int Complete(sBlurMTask* task);
  bool TakeFrame(sBlurMTask& frame);
  void FillContext(sBlurMTask& frame);
  bool SendRemote(sBlurMTask& frame);
  void MeasureLocally(sBlurMTask& frame);
  void PostOutput(sBlurMTask& frame);
  void ReleaseFrame(sBlurMTask& frame);
  CRPCClient* RemoteClient();
  void WriteInputFiles(const sBlurMTask& frame);
  void WriteContextFile(const sBlurMTask& frame);
  static void RemoteAnswered(CRPCClient::_sRPCUserRequestCmd* request, uint32_t status);

  // Property commands (CBlurM_properties.cpp).
  static void CmdPropertyWrite(void* filter, int code, size_t length, const void* body);
  static void CmdPropertyRead(void* filter, int code, size_t length, const void* body);
  int QueueCommand(int code, size_t length, void* body);
  void PropertySet(uint32_t id, uint32_t value);
  bool PropertyGet(uint32_t id, uint32_t* value) const;

  // The state machine (CBlurM_fsm.cpp).
  static const sCFSMElem fsmDef[];
  void PostEvent(Event event);
  static int FSMReset(void* filter);
  static int FSMStandby(void* filter, int count);
  static int FSMStart(void* filter);
  static int FSMCmd(void* filter);
  static int FSMDrop(void* filter);
  static int FSMReady(void* filter, int count);
  static int FSMProcess(void* filter);
  static int FSMDone(void* filter);
  static int FSMStopping(void* filter, int count);
  static int FSMDiscard(void* filter);

  uint64_t channel;
  CPool entryPool;
  CMsgQueue cmdQueue;
  CMsgQueue bufferQueue;
  fsm::Machine* fsm = nullptr;
  sBlurMTask task{};
  hal::Address contextMemory;
  CBufferPoolStatic* contextPool = nullptr;
  void* outputMemory = nullptr;
  CBufferPoolStatic* outputPool = nullptr;
  uint32_t writeCount = 0;
  uint32_t logMask = 0;
  os::Semaphore syncSemaphore = 0;
  os::Semaphore doneSemaphore = 0;
  CRPCClient* rpcClient = nullptr;
  uint32_t rpcMode = kLocal;
};
