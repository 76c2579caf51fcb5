// A worker task: its derived class handles queued messages, interrupt records and remote-procedure
// requests, one at a time, on a task of its own (that of its CWorkTaskCore). A message sent from
// any task is copied into the work task's queue, and a request to drain the queues goes to the
// core; one request may thus handle several messages, and later requests find the queue empty.
#pragma once

#include <cstddef>
#include <cstdint>

#include "ombrelfw/bryx/ssi/src/rtxc/vrnCommon.h"
#include "vrn/core/CFilter.h"
#include "vrn/core/CInterruptBuffer.h"

namespace ombrel {

struct _sMessage {
  uint32_t id;
  std::byte body[140];
};
static_assert(sizeof(_sMessage) == 144);

struct _sIntInfo {
  uint64_t value;
  uint32_t word;
  uint32_t reserved;
};
static_assert(sizeof(_sIntInfo) == 16);

struct _sRpcMsg {
  static constexpr uint16_t kTag = 0x3030;
  uint16_t words[4];
  uint16_t tag;  ///< kTag.
  uint16_t status;
  uint16_t rest[44];
};
static_assert(sizeof(_sRpcMsg) == 100 && offsetof(_sRpcMsg, tag) == 8);

/// The body of a request to a core.
struct sReq {
  enum Type : uint32_t { kDrain = 0, kRpc = 1 };
  uint32_t type;
  _sRpcMsg rpc;
};
static_assert(sizeof(sReq) == 104);

/// A ring of capacity + 1 records, filled in interrupt context and emptied on the core's task.
class CEispInterruptBuffer {
 public:
  explicit CEispInterruptBuffer(size_t capacity);
  ~CEispInterruptBuffer();
  /// False when full.
  bool Put(uint64_t value, uint32_t word);
  bool Get(_sIntInfo& record);
  void Info() const {}

 private:
  struct Node {
    uint64_t value;
    uint32_t word;
  };
  Node* pNodeBuf_;
  const size_t slots_;
  size_t rd_ = 0, wr_ = 0;
  size_t reads_ = 0;
};

class CWorkTask;

/// The task of a work task: a multi-filter whose one input takes sReq messages.
class CWorkTaskCore : public CMultiFilter {
 public:
  CWorkTaskCore(CWorkTask* work, int priority);
  ~CWorkTaskCore() override;

  /// Any task: asks the core to drain its work task's queues.
  void notify();
  virtual int FilterStarted() { return 0; }
  virtual int FilterStopped() { return 0; }

 private:
  void Started() override;
  void Stopped() override;
  void DataProcessor(size_t input, std::span<std::byte> payload) override;
  int CmdProcessor(int kind, size_t length, size_t reply_capacity, void* arguments) override;
  int SignalProcessor(os::Semaphore semaphore) override;
  void DrainQueues();

  CWorkTask* const pWork_;
  ssi::mutexId mutex_;
  CEispInterruptBuffer* pIntBuf_ = nullptr;
  os::Semaphore semaProcDone_ = 0;
  CPipe* myPipe_ = nullptr;
  bool started_ = false;
};

class CWorkTask {
 public:
  static constexpr uint32_t kMessageWidth = sizeof(_sMessage);
  static constexpr uint32_t kInterruptWidth = sizeof(_sIntInfo);
  static constexpr uint32_t kInterruptDepth = 25;
  static constexpr int kPriorityBase = 200;

  /// The core's task runs at framework priority 200 - `priority`.
  CWorkTask(uint32_t tag, uint32_t depth, uint32_t priority);
  virtual ~CWorkTask();

  /// Any task. Answers 1.
  int sendMsg(const _sMessage& message, int flag = 0);
  int threadMe() const { return 0; }
  uint32_t TagGet() const { return tag_; }

 protected:
  virtual void myInit() {}
  virtual void msgHandler(const _sMessage& /*message*/, uint32_t /*size*/) {}
  virtual void intHandler(const _sIntInfo& /*record*/, uint32_t /*size*/) {}
  /// Answers 1 with the reply's status 0.
  virtual int rpcHandler(const _sRpcMsg& request, _sRpcMsg& reply);

 private:
  friend class CWorkTaskCore;

  const uint32_t tag_;
  const int priority_;
  ssi::msgQId_t msgQ_;
  ssi::msgQId_t intQ_;
  bool exit_ = false;
  ssi::semaId_t sema_;
  CWorkTaskCore* pCore_ = nullptr;
};

}  // namespace ombrel
