// The debug events of one pushed request: counts per event code, each TD's start, end and queue
// switch, a copy of every event into the client's statistics buffer, and the timing reports that
// the request's print type asks for at its end. Events that reach a record of another network id
// wait in a stash shared by all records until that network's record finishes. Only the execution
// loop's task uses these.
#pragma once

#include <cstddef>
#include <cstdint>

#include "ombrelfw/wire/command.h"
#include "ombrelfw/wire/procedure_call.h"
#include "ombrelfw/wire/task_descriptor.h"

/// One debug event: the hardware's event word and its time stamp in time-code ticks.
struct _sEventInfo {
  uint32_t word;
  uint64_t timestamp;

  uint32_t tid() const { return ombrel::wire::event_word::kTid.as<uint32_t>(word); }
  uint32_t nid() const { return ombrel::wire::event_word::kNid.as<uint32_t>(word); }
  uint32_t code() const { return ombrel::wire::event_word::kCode.as<uint32_t>(word); }
  uint32_t previousQueue() const {
    return ombrel::wire::event_word::kPreviousQueue.as<uint32_t>(word);
  }
};

class OmbrelDebugEvents {
 public:
  static constexpr uint32_t OMBREL_TM_EVENT_MAX = ombrel::wire::event_word::kCodes;
  static constexpr uint32_t NETWORK_PERF_PROFILING = 5;
  static constexpr uint32_t kNoTid = 0xFFFFFFFF;
  static constexpr uint32_t kItemsPerTd = 8;
  static constexpr size_t kStashNodes = 1024;

  /// `statsRoom` is the number of entries that the statistics buffer has room for. The host can
  /// write the buffer at any time, so its capacity is read once and bounded by that room.
  OmbrelDebugEvents(uint32_t nid, uint32_t tdCount, uint32_t printType,
                    ombrel::wire::_sCOmbrelStatsDataDbgEvent* statsBuffer, uint32_t statsRoom);
  ~OmbrelDebugEvents();
  OmbrelDebugEvents(const OmbrelDebugEvents&) = delete;
  OmbrelDebugEvents& operator=(const OmbrelDebugEvents&) = delete;

  /// 0, or 0xFFFFFFFF when the event belongs elsewhere and the stash is full.
  uint32_t AddEntry(const _sEventInfo& entry);
  void CheckStash();
  void Done(uint32_t printType);
  void Print(uint32_t type);
  /// The help of the print types; it has no text.
  static void Help() {}

  uint32_t nid() const { return nid_; }
  uint32_t eventCount(uint32_t code) const { return counts_[code]; }
  uint32_t firstTid(uint32_t code) const { return firstTids_[code]; }

 private:
  struct Task {
    static constexpr uint64_t kEnded = 1ull << 32, kSwitched = 1ull << 33;
    static constexpr unsigned kPreviousQueueShift = 34;
    uint64_t state;
    uint64_t tsStart;
    uint64_t tsEnd;
  };

  void Record(const _sEventInfo& entry);
  void SortItems(bool byTid);
  void PrintItems(const char* header, const char* row);
  void PrintTimes(bool ended);
  void PrintSwitches();
  void PrintEdges();

  const uint32_t nid_;
  const uint32_t tdCount_;
  const uint32_t printType_;
  ombrel::wire::_sCOmbrelStatsDataDbgEvent* stats_ = nullptr;
  uint32_t statsCapacity_ = 0;
  uint32_t statsOffered_ = 0;
  uint32_t statsStored_ = 0;
  _sEventInfo* items_;
  uint32_t itemCount_ = 0;
  Task* pTasks;
  uint32_t counts_[OMBREL_TM_EVENT_MAX] = {};
  uint32_t firstTids_[OMBREL_TM_EVENT_MAX];
};
