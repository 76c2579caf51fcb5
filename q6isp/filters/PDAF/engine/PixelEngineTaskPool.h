// The pixel-engine tasks of the PDAF filter and the host-visible update buffers they run in. The
// pool holds what its tasks share: the RPC client (looked up at most once a second), the protocol,
// the choice of the vector or scalar pass, and the trace switch. A tear-down answer from the host
// disables the pool until it is constructed again.
#pragma once

#include <cstddef>
#include <cstdint>

#include "hal/address.h"
#include "q6isp/filters/PDAF/engine/PixelEngineTask.h"

class CBufferPoolStatic;
class CObject;

namespace PDAF::PixelEngine {

class TaskPool {
 public:
  static constexpr unsigned long kMaxTasks = 6;
  /// One update buffer: a `PDAF::Update`, the Context at byte 512.
  static constexpr size_t kUpdateBufferSize = 520704;
  static constexpr uint32_t kSharedMemoryTag = 0x50444146;  ///< 'PDAF'
  static constexpr uint32_t kBootArgDisable = 5;
  /// Host-service mask bits 14 to 17: the host runs pixel-engine requests.
  static constexpr uint32_t kRemoteServiceMask = 0x3C000;
  static constexpr uint32_t kTraceTasks = 1u << 1;

  TaskPool(unsigned long tasks, Protocol protocol);
  virtual ~TaskPool() = default;
  TaskPool(const TaskPool&) = delete;
  TaskPool& operator=(const TaskPool&) = delete;

  /// Makes `count` tasks free, with update buffers unless boot argument 5 disables them;
  /// `signals` holds one semaphore a task.
  void init(CObject* parent, unsigned long count, long* signals);
  void deinit();
  /// The first free task, holding an update buffer; null when none can be had.
  [[nodiscard]] Task* getTask(unsigned int channel, unsigned long long frame);
  /// The usable RPC client, or null; `refresh` forgets the cached one first.
  [[nodiscard]] CRPCClient* getRPC(bool refresh);
  /// Whether boot argument 5 leaves the pool its buffers.
  [[nodiscard]] static bool isSupported();

  Task& task(size_t index) { return tasks_[index]; }
  unsigned long taskCount() const { return numTasks_; }
  bool enabled() const { return enabled_ != 0; }
  bool initialised() const { return initialised_ != 0; }

  void traceFlagsSet(uint32_t flags) { traceFlags_ = flags; }
  uint32_t traceFlags() const { return traceFlags_; }
  void protocolSet(Protocol protocol) { protocol_ = protocol; }
  Protocol protocol() const { return protocol_; }
  /// 1 "NEON64", 0 "SCALAR".
  void vectorSet(uint32_t vector) { vector_ = vector; }
  uint32_t vector() const { return vector_; }

 private:
  friend class Task;

  /// Looks the client up unless the last look-up is less than 1,001 ms old.
  void LookUpRPC();
  void ForgetRPC();
  void Disable() { enabled_ = 0; }
  void AllocateBuffers(CObject* parent, unsigned long count);

  uint32_t initialised_ = 0;
  uint32_t enabled_ = 1;
  unsigned long numTasks_;
  uint32_t traceFlags_ = 0;
  Protocol protocol_;
  uint32_t vector_ = 1;
  CRPCClient* rpc_ = nullptr;
  uint64_t rpcLookUpMs_ = 0;  ///< 0: never.
  Task tasks_[kMaxTasks];
  hal::Address sharedMemory_{};
  CBufferPoolStatic* updatePool_ = nullptr;
};

}  // namespace PDAF::PixelEngine
