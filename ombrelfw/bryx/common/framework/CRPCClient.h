// The back channel to the host on "IO_T2H": program and debug events, reset notifications, power
// wishes, file requests and batches of trace points. Callers on any task post a request to the
// client's pipe; the client's task alone builds each record in a shared buffer, sends it by
// reference and, when the host gives it back, matches it to its request and wakes the waiter.
// Records for which no buffer is free wait, copied, in the command cache. A caller that waits for
// an acknowledgement must not be the client's own task.
#pragma once

#include <cstddef>
#include <cstdint>

#include "hal/address.h"
#include "ombrelfw/bryx/common/framework/RPCEventMap.h"
#include "ombrelfw/bryx/common/framework/TraceBufferControl.h"
#include "ombrelfw/wire/back_channel.h"
#include "ombrelfw/wire/trace_points.h"
#include "vrn/core/CFilter.h"
#include "vrn/core/CPipe.h"
#include "vrn/link/IOProcessorChannel.h"
#include "vrn/marlo/handles.h"
#include "vrn/os/owned.h"

class CChannelManager;
class IOProcessorChannel;

class CRPCClient final : public CFilter {
 public:
  static constexpr size_t kCmdBuffers = 15;
  static constexpr size_t kCacheElements = 512;
  static constexpr uint32_t kFirstFlushPeriodMs = 10;
  static constexpr uint32_t kMaxNameLen = ombrel::wire::FileOperation::kMaxName;

  /// The request kinds of the client's pipe.
  enum Kind : uint32_t {
    kErrorNotification = 0,
    kPowerControl = 1,
    kTracePost = 2,
    kResetNotification = 3,
    kProgramEvent = 4,
    kDebugEvent = 5,
    kFileOperation = 6,
  };

  CRPCClient(const char* name, CObject* parent, int priority, CChannelManager* t2hchIOMan,
             size_t chT2H, void* unused = nullptr);
  ~CRPCClient() override;

  /// Never waits; drops the point when every trace buffer is in use.
  void TracePost2Host(uint32_t type, uint32_t code, uint32_t a, uint32_t b, uint32_t c, uint32_t d);
  /// With a semaphore, the host's acknowledgement signals it. Answer 0.
  int ProgramEvent(uint32_t programId, uint32_t processId, uint32_t procedureId, uint64_t uuid,
                   uint32_t event, os::Semaphore semaphore = 0);
  int DbgEvent(uint32_t programId, uint32_t processId, uint32_t procedureId, uint32_t value,
               uint64_t uuid, uint32_t argument, os::Semaphore semaphore = 0);
  /// Waits for the acknowledgement. `ids` are 16 program ids, or null for none.
  void signalResetNotification(bool start, bool end, const uint16_t* ids);
  // File requests: without a semaphore they wait for the host; with one they return at once, and
  // `name` and the data must then stay until it is signalled. Data lies in shared memory.
  int FileInfo(const char* name, uint32_t nameLen, uint32_t* fileLen, os::Semaphore semaphore = 0);
  int FileRead(const char* name, uint32_t nameLen, void* buffer, uint32_t size, uint32_t offset,
               os::Semaphore semaphore = 0);
  int FileWrite(const char* name, uint32_t nameLen, const void* data, uint32_t length,
                uint32_t append, os::Semaphore semaphore = 0);
  /// The back channel's properties (`wire::property`); -1 for another id.
  int PropertyWrite(uint32_t id, uint32_t value);
  void RPCEnableSet(uint32_t value) { rpcEnable_ = value; }

  uint64_t TraceMask() const { return traceMask_; }
  size_t RecordsInFlight() const { return eventMap.InUse(); }
  int Info() const override;

  static inline CRPCClient* instance = nullptr;

 protected:
  void DataProcessor(size_t input, std::span<std::byte> payload) override;
  int SignalProcessor(os::Semaphore semaphore) override;

 private:
  struct FileRequest {
    ombrel::wire::FileOperation::Operation operation;
    uint32_t nameLen;
    const char* name;
    uint32_t dataAddress;
    uint32_t dataLength;
    uint32_t word328;
    uint32_t word332;
    uint32_t* result;
  };
  /// A message of the client's pipe.
  struct Request {
    Kind kind;
    uint32_t word;  ///< Power: norm. Reset: phase bits.
    os::Semaphore semaphore;
    union {
      struct {
        uint64_t uuid;
        uint32_t programId, processId, procedureId, value, argument;
      } event;
      uint16_t ids[ombrel::wire::ResetNotification::kMaxIds];
      FileRequest file;
    };
  };
  /// A record that waits for a buffer.
  struct CacheElement {
    std::byte record[ombrel::wire::kBackChannelBuffer];
    uint32_t length;
  };

  // Requests (CRPCClient.cpp).
  void PostRequest(const Request& request, os::Timeout wait);
  int PostFile(const FileRequest& file, os::Semaphore semaphore);

  // Records and acknowledgements (CRPCClient_records.cpp).
  void Execute(const Request& request);
  std::byte* TakeRecordSpace(CacheElement*& cached);
  uint32_t FillRecord(const Request& request, std::byte* record, uint32_t token);
  void TraceRecord(const Request& request);
  void SendRecord(std::byte* buffer, uint32_t length);
  /// Sends `length` bytes at `address`, after cleaning the `extent` bytes of its buffer.
  void SendRecordAt(hal::Address address, uint32_t length, size_t extent);
  void HandleAcknowledgements();
  void Acknowledge(const vrn::ChannelMessage& answer);
  void SendCached();
  std::byte* BufferAt(hal::Address address) const;

  // Trace points (CRPCClient_trace.cpp).
  void ArmFlushTimer();
  void PostTrace();
  void SendTraceShare(uint32_t count);

  CChannelManager* t2hchIOMan_;
  size_t chT2H_;
  IOProcessorChannel* t2hHandle_ = nullptr;
  os::Semaphore cmdSemaT2H = 0;
  os::Semaphore fileSema = 0;
  uint32_t rpcEnable_ = 0;
  int32_t powerControlNorm_ = -1;
  os::Semaphore pcSema = 0;
  os::OwnedMutex resetMutex;
  os::Semaphore resetSema = 0;
  RPCEventMap eventMap;
  hal::Address pCmdBuf;
  std::byte* cmdBuffers_ = nullptr;
  CFifo pCmdBufPool{kCmdBuffers};
  CPool pCmdBufCachePool{kCacheElements, sizeof(CacheElement), 8};
  CFifo pCmdBufCacheQ{kCacheElements};
  os::OwnedMutex mutex;
  uint64_t traceMask_ = 0;
  os::Semaphore traceFlushSema = 0;
  _clkblk* traceFlushTimer = nullptr;
  uint32_t flushPeriod_ = kFirstFlushPeriodMs;
  TraceBufferControl* traceBufferControl = nullptr;
  hal::Address traceBufferShare;
  ombrel::wire::TraceBatch* share_ = nullptr;
  bool firmwareHoldsShare_ = true;
  uint8_t unreadByte_ = 0;
  CPipe* pPipe = nullptr;
  CPipe* pPipeForNotification = nullptr;
};

/// A trace point for the host, when the back channel exists.
inline void HostTracePoint(ombrel::wire::TracePoint point, uint32_t a = 0, uint32_t b = 0,
                           uint32_t c = 0, uint32_t d = 0) {
  if (CRPCClient::instance)
    CRPCClient::instance->TracePost2Host(point.type, point.code, a, b, c, d);
}
