// The base of the per-channel tone and shading filters: a single-channel filter whose public
// setters post numbered commands to its own task. Every command payload begins with the byte
// `bImmediate`: nonzero runs the command when the task receives it, zero holds it in the pending
// queue until the next frame trigger (a 16-byte data message whose first word is 0xFFFFFFFC), so
// that a parameter change takes effect on a frame boundary. The 16 records of the command pool are
// the only store of waiting commands; the pending and execution queues both draw on it and are
// touched only by the filter's task.
#pragma once

#include <cstddef>
#include <cstdint>
#include <span>

#include "vrn/core/CFifo.h"
#include "vrn/core/CFilter.h"
#include "vrn/core/CMsgQueue.h"

/// Codes that every tone or shading filter understands; each gives them its own meaning.
enum eCAFilterCmd : int {
  kAFCmdReset = 0,
  kAFCmdUpdateSuspend = 1,
  kAFCmdUpdateResume = 2,
  kAFCmdPropertyWrite = 3,
  kAFCmdPropertyRead = 4,
  kAFCmdProcessFreqSet = 5,
};

/// Codes 0 to 2: the flag alone.
struct sAFCmdFlag {
  uint8_t bImmediate;
};
/// Codes 3 and 4.
struct sAFCmdProperty {
  uint8_t bImmediate;  ///< 1.
  uint8_t pad[3];
  uint32_t id;
  uint32_t value;  ///< Read: the answer.
};
static_assert(sizeof(sAFCmdProperty) == 12 && offsetof(sAFCmdProperty, value) == 8);
/// Code 5.
struct sAFCmdProcessFreq {
  uint8_t bImmediate;
  uint8_t pad;
  uint16_t frequency;
};
static_assert(sizeof(sAFCmdProcessFreq) == 4);

class CAFilterBase : public CFilter {
 public:
  static constexpr size_t kCommandRecords = 16;
  static constexpr size_t kCommandRecordSize = 200;
  /// A queued command's copy of its payload.
  static constexpr size_t kQueuedPayloadSize = 160;

  /// Runs one command in the filter's task: (filter, code, payload size, payload).
  using Handler = sEntry::Handler;

  /// Creates the pool and the queues; the derived constructor spawns the task.
  CAFilterBase(const char* name, CObject* parent, int priority, size_t inputs, size_t outputs,
               size_t pools);
  ~CAFilterBase() override;

  // The setters post their command and return Cmd's result: 0, or -1 when a bounded wait ran out.
  virtual int Reset(bool bImmediate);
  virtual int UpdateSuspend(bool bImmediate);
  virtual int UpdateResume(bool bImmediate);
  /// `wait` goes to Cmd unchanged: negative waits for the acknowledgement, positive is bounded.
  virtual int PropertyWrite(unsigned int id, unsigned int value, int wait);
  /// Copies the answer to `*value` only on a zero result.
  virtual int PropertyRead(unsigned int id, unsigned int* value);
  int ProcessFreqSet(unsigned short frequency, bool bImmediate);

  int Info() const override;

 protected:
  /// Runs the pending commands on a frame trigger; every other data message does nothing.
  void DataProcessor(size_t input, std::span<std::byte> payload) override;

  /// Posts `payload` as command `code` through Cmd, waiting as `timeout` says; the answer of a
  /// waited command is copied back into `payload`.
  int PostCommand(int code, void* payload, size_t size, os::Timeout timeout = os::kForever);
  template <typename Payload>
  int Post(int code, Payload& payload, os::Timeout timeout = os::kForever) {
    return PostCommand(code, &payload, sizeof(Payload), timeout);
  }

  /// Steps 2 to 4 of the derived filters' dispatch: queue the command for the next trigger when
  /// its `bImmediate` is 0, otherwise run `handler` at once. Always answers 0.
  int RunOrDefer(int code, size_t size1, size_t size2, void* payload, Handler handler);

  /// A handler table entry that calls member `kMethod` with (payload, size).
  template <class Filter, void (Filter::*kMethod)(std::byte* payload, size_t size)>
  static void Thunk(void* owner, int, size_t size, const void* payload) {
    // A queued copy belongs to the filter until its record returns to the pool.
    (static_cast<Filter*>(static_cast<CAFilterBase*>(owner))->*kMethod)(
        static_cast<std::byte*>(const_cast<void*>(payload)), size);
  }

  size_t PendingCountGet() const { return pendingQueue.CountGet(); }

  CPool commandPool;
  CMsgQueue executionQueue;
  CMsgQueue pendingQueue;
  uint8_t bUpdateSuspended = 0;
  uint16_t processFrequency = 1;
};
