// The core capture filter's common command processor: a pool of 12 command entries and two
// queues of depth 8 over it, the execution queue and the parked queue. A command is copied into
// an entry and queued by its apply-now flag; a trigger (code 0) moves every parked entry, in
// posting order, to the execution queue, which then runs. An entry returns to the pool exactly
// once: after its handler ran, or when a full queue drops it. A command whose acknowledgement
// its sender waits for until the handler runs keeps that acknowledgement's token in its entry;
// a dropped one is acknowledged at once, so that no sender stays blocked.
#pragma once

#include <cstddef>
#include <cstdint>

#include "q6isp/filters/IC/command_queue.h"
#include "q6isp/filters/IC/core_command_records.h"
#include "vrn/core/command_port.h"

namespace q6isp::core_cmd {

/// How the processor's commands are acknowledged: the framework's deferral and acknowledgement.
class CommandAcknowledger {
 public:
  virtual vrn::CmdToken Defer() = 0;
  virtual void Acknowledge(vrn::CmdToken token) = 0;

 protected:
  ~CommandAcknowledger() = default;
};

/// A view of the filter's pool and queues as its common processor uses them.
class CommonCommandQueue {
 public:
  enum class eResult : uint8_t {
    kTaken,    ///< Queued, and the execution queue ran.
    kNoEntry,  ///< The pool was empty: dropped.
    kUnknown,  ///< No handler: the entry is back in the pool.
    kDropped,  ///< Its queue was full: the entry is back in the pool.
  };

  /// The handlers run with `owner`.
  CommonCommandQueue(capture::CaptureCommandQueue& queues, void* owner)
      : queues_(queues), owner_(owner) {}

  /// Steps 1 to 7 of the common processor for one command. `handler` null: unknown code.
  [[nodiscard]] eResult Submit(int code, size_t length, const void* payload, CommonHandler handler,
                               CommandAcknowledger& acknowledger);
  /// The held acknowledgement of a queued command, from its payload copy.
  static void Acknowledge(const void* payloadCopy, CommandAcknowledger& acknowledger);

  size_t FreeEntries() const;
  size_t Parked() const;

 private:
  void Run();

  capture::CaptureCommandQueue& queues_;
  void* owner_;
};

/// StreamingModeSet (16) and CapturePrepare (166) keep their sender until their handler runs.
constexpr bool HoldsAcknowledgement(int code) { return code == 16 || code == 166; }

}  // namespace q6isp::core_cmd
