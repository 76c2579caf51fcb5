// One pixel-engine request in flight: a channel takes a free task from the pool with one frame's
// update buffer, fills the update, and `process` runs the pass locally or hands it to the host.
// A remote answer arrives on the back channel's task, which only records the status and signals;
// everything else runs on the PDAF filter's task, so nothing here is locked.
//
// Life cycle: unused -> (init) free -> (process) running -> done -> (setState 4) finalized ->
// (reset) free. `abort` frees a done or finalized task and marks a running one stale, so that its
// late result is thrown away.
#pragma once

#include <cstdint>

#include "q6isp/common/framework/CRPCClient.h"

class CBuffer;

namespace PDAF {
struct Update;
}

namespace PDAF::PixelEngine {

class TaskPool;

/// How a task runs its request while an RPC client is usable; the names are the filter's.
enum class Protocol : uint32_t {
  LOCAL = 0,
  REMOTE_BLOCKING = 1,
  REMOTE_NON_BLOCKING = 2,
};

class Task {
 public:
  enum class State : uint32_t { unused = 0, free = 1, running = 2, done = 3, finalized = 4 };
  static constexpr uint32_t kMaxInputs = 4;
  static constexpr uint32_t kStates = 5;

  Task() = default;
  virtual ~Task() = default;
  Task(const Task&) = delete;
  Task& operator=(const Task&) = delete;

  /// Runs request `kind` on `buffers`: true when it is done on return, false while it runs
  /// remotely.
  [[nodiscard]] bool process(unsigned int kind, CBuffer** buffers);
  /// True when `signal` was this task's and has been consumed; `ready` says whether a result is
  /// there to read, `aborted` whether the task was aborted instead.
  [[nodiscard]] bool handleSignal(long signal, bool& ready, bool& aborted);
  void setState(State state);
  void abort(bool& aborted);
  /// Waits for a running request to end, then aborts it. No time-out: the host may still write.
  void kill();
  void reset();
  void releaseBuffers();
  /// The update buffer's first plane, through the cached mapping when `mapped`.
  [[nodiscard]] hal::Address getUpdate(bool mapped) const;
  /// The mapped update, for the channel and the pass.
  [[nodiscard]] Update* update() const;

  State state() const { return state_; }
  int32_t channel() const { return channel_; }
  int64_t frame() const { return frame_; }
  const char* statusText() const { return statusText_; }
  bool stale() const { return stale_ != 0; }

 private:
  friend class TaskPool;

  /// The completion routine of a non-blocking request, on the RPC client's task.
  static void RemoteCompleted(CRPCClient::_sRPCUserRequestCmd* request, uint32_t status);

  // Steps of `process`.
  uint32_t RetainInputs(unsigned int kind, CBuffer** buffers);
  /// False when an input or the Context lies where the host cannot be told of it.
  bool FillRequest(uint32_t inputs, bool nonBlocking);
  void RunRemote(uint64_t begin);
  void RunLocal(unsigned int kind, uint32_t inputs, uint64_t begin);
  static void Release(CBuffer*& buffer);

  // Traces (task_trace.cpp), when the pool's trace bit 1 is set.
  bool Tracing() const;
  void Trace(const char* label) const;
  void TraceBegin(const char* label, unsigned int kind) const;
  void TraceElapsed(const char* label, uint64_t begin, const char* how) const;
  void TraceStatus(const char* label) const;
  void TraceDone(const char* label) const;
  void TraceBufferRelease(uint32_t index, hal::Address plane) const;
  void PrintSummary() const;

  TaskPool* pool_ = nullptr;
  int32_t channel_ = -1;
  int64_t frame_ = -1;
  CBuffer* updateBuffer_ = nullptr;
  State state_ = State::unused;
  uint8_t stale_ = 0;
  CBuffer* inputs_[kMaxInputs] = {};
  hal::Address inputPlanes_[kMaxInputs] = {};  ///< Mapped.
  uint32_t inputSizes_[kMaxInputs] = {};
  long completion_ = 0;
  uint64_t timeStamps_[kStates] = {};  ///< Microseconds of the ISP time base, by state.
  long signal_ = 0;
  CRPCClient::_sRPCUserRequestCmd request_{};
  uint8_t error_ = 0;
  const char* statusText_ = "NONE";
  uint8_t tearDown_ = 0;
};

}  // namespace PDAF::PixelEngine
