#include "ombrelfw/bryx/ombrelEngine/common/OmbrelDebugEvents.h"

#include <algorithm>
#include <cstring>

#include "ombrelfw/bryx/common/Debug/CTraceBuffer.h"
#include "ombrelfw/bryx/common/misc/SysUtil.h"
#include "vrn/core/CFifo.h"
#include "vrn/core/CLogger.h"
#include "vrn/core/heap_array.h"

namespace {

constexpr char kLogSource[] = "./bryx/ombrelEngine/common/OmbrelDebugEvents";
namespace ev = ombrel::wire::event_word;

struct StashNode {
  _sEventInfo entry;
  StashNode* next;
};

/// Shared by every record; made at the first stashed event.
constinit CPool* stashPool = nullptr;
constinit StashNode* stash = nullptr;
constinit size_t stashed = 0;

const char* LabelOf(uint32_t code) {
  switch (code) {
    case ev::kTdStart:
      return "Start";
    case ev::kTdEnd:
      return "End";
    case ev::kTdSwitch:
      return "Switch";
    default:
      return "";
  }
}

bool IsPerTd(uint32_t code) {
  return code == ev::kTdStart || code == ev::kTdEnd || code == ev::kTdSwitch;
}

uint32_t Micros(uint64_t ticks) { return ClockToMicroSecondConvert(static_cast<uint32_t>(ticks)); }

/// The statistics buffer's entries follow its header.
ombrel::wire::StatsDbgEventEntry* EntriesOf(ombrel::wire::_sCOmbrelStatsDataDbgEvent* stats) {
  return reinterpret_cast<ombrel::wire::StatsDbgEventEntry*>(stats + 1);
}

}  // namespace

OmbrelDebugEvents::OmbrelDebugEvents(uint32_t nid, uint32_t tdCount, uint32_t printType,
                                     ombrel::wire::_sCOmbrelStatsDataDbgEvent* statsBuffer,
                                     uint32_t statsRoom)
    : nid_(nid), tdCount_(tdCount), printType_(printType) {
  VRN_ASSERT(printType <= NETWORK_PERF_PROFILING);
  items_ = static_cast<_sEventInfo*>(
      vrn::AllocateOrStop(size_t{tdCount} * kItemsPerTd, sizeof(_sEventInfo)));
  pTasks = static_cast<Task*>(vrn::AllocateOrStop(tdCount, sizeof(Task)));
  std::fill(std::begin(firstTids_), std::end(firstTids_), kNoTid);
  const uint32_t totalSpace = statsBuffer ? statsBuffer->totalSpace.get() : 0;
  if (totalSpace != 0) {
    if (CTraceBuffer::instance)
      CTraceBuffer::instance->addItem(0, "debug event buffer: totalSpace=%d", totalSpace);
    stats_ = statsBuffer;
    statsCapacity_ = std::min(totalSpace, statsRoom);
    stats_->offered = 0;
    stats_->stored = 0;
  }
}

OmbrelDebugEvents::~OmbrelDebugEvents() {
  vrn::Deallocate(items_);
  vrn::Deallocate(pTasks);
}

uint32_t OmbrelDebugEvents::AddEntry(const _sEventInfo& entry) {
  if (entry.nid() != nid_) {
    if (stashPool == nullptr) stashPool = new CPool(kStashNodes, sizeof(StashNode), 8);
    auto* node = static_cast<StashNode*>(stashPool->Get());
    if (node == nullptr) {
      if (CTraceBuffer::instance) CTraceBuffer::instance->addItem(0, "Node pool exhausted");
      return 0xFFFFFFFF;
    }
    *node = {.entry = entry, .next = stash};
    stash = node;
    ++stashed;
    return 0;
  }
  Record(entry);
  return 0;
}

void OmbrelDebugEvents::Record(const _sEventInfo& entry) {
  const uint32_t code = entry.code();
  VRN_ASSERT_TEXT(code < OMBREL_TM_EVENT_MAX, "pEntry->event.info.event < OMBREL_TM_EVENT_MAX");
  if (counts_[code] == 0) firstTids_[code] = entry.tid();
  if (stats_ != nullptr) {
    if (statsOffered_ < statsCapacity_) {
      EntriesOf(stats_)[statsOffered_] = {
          .tid = entry.tid(),
          .nid = entry.nid(),
          .code = code,
          .time_low = static_cast<uint32_t>(entry.timestamp),
          .time_high = static_cast<uint32_t>(entry.timestamp >> 32)};
      stats_->stored = ++statsStored_;
    }
    stats_->offered = ++statsOffered_;
  }
  ++counts_[code];
  if (!IsPerTd(code)) return;
  const uint32_t eventMaxCount = tdCount_ * kItemsPerTd;
  VRN_ASSERT_TEXT(itemCount_ < eventMaxCount, "index < eventMaxCount");
  const uint32_t tdIndex = entry.tid();
  VRN_ASSERT_TEXT(tdIndex < tdCount_, "tdIndex < tdCount");
  items_[itemCount_++] = entry;
  Task& task = pTasks[tdIndex];
  if (code == ev::kTdSwitch) {
    task.state |= Task::kSwitched | uint64_t{entry.previousQueue()} << Task::kPreviousQueueShift;
  } else if (code == ev::kTdEnd) {
    VRN_ASSERT_TEXT(entry.timestamp >= pTasks[tdIndex].tsStart,
                    "pEntry->timestamp >= pTasks[tdIndex].tsStart");
    task.tsEnd = entry.timestamp;
    task.state |= Task::kEnded;
  } else {
    task.tsStart = entry.timestamp;
  }
}

void OmbrelDebugEvents::CheckStash() {
  for (StashNode** link = &stash; *link != nullptr;) {
    StashNode* node = *link;
    if (node->entry.nid() != nid_) {
      link = &node->next;
      continue;
    }
    *link = node->next;
    Record(node->entry);
    stashPool->Return(node);
    --stashed;
  }
}

void OmbrelDebugEvents::Done(uint32_t printType) {
  CheckStash();
  if (printType != 0) Print(printType);
}

void OmbrelDebugEvents::SortItems(bool byTid) {
  std::sort(items_, items_ + itemCount_, [byTid](const _sEventInfo& a, const _sEventInfo& b) {
    if (byTid && a.tid() != b.tid()) return a.tid() < b.tid();
    return a.timestamp < b.timestamp;
  });
}

void OmbrelDebugEvents::PrintItems(const char* header, const char* row) {
  CLogger::Print("Net ID : %d\n", nid_);
  CLogger::Print("%s", header);
  for (uint32_t i = 0; i < itemCount_; ++i) {
    CLogger::Print(row, items_[i].tid(), LabelOf(items_[i].code()),
                   static_cast<long long>(items_[i].timestamp));
  }
}

void OmbrelDebugEvents::PrintTimes(bool) {
  CLogger::Print("Net performance stats for %d TDs\n", tdCount_);
  CLogger::Print("    TDs,      End,  Time(in us)\n");
  uint64_t previousEnd = tdCount_ ? pTasks[0].tsStart : 0;
  for (uint32_t td = 0; td < tdCount_; ++td) {
    if ((pTasks[td].state & Task::kEnded) == 0) {
      VRN_LOG_AT(vrn::kErrorLevel, vrn::kErrorLevel, "ERR: ", "Profilng incomplete for task %d",
                 td);
    }
    CLogger::Print("TD[%5d],%11lld,%5d\n", td, static_cast<long long>(pTasks[td].tsEnd),
                   Micros(pTasks[td].tsEnd - previousEnd));
    previousEnd = pTasks[td].tsEnd;
  }
  const uint64_t total = pTasks[tdCount_ - 1].tsEnd - pTasks[0].tsStart;
  CLogger::Print("Total time: %llu ticks, %d us \n", static_cast<unsigned long long>(total),
                 Micros(total));
}

void OmbrelDebugEvents::PrintSwitches() {
  uint32_t switches = 0;
  for (uint32_t td = 1; td < tdCount_; ++td) {
    if ((pTasks[td].state & Task::kSwitched) == 0) continue;
    ++switches;
    CLogger::Log("TaskSwitchEvent to TD[%5d] (nTd %d),%11lld\n", td, tdCount_,
                 static_cast<long long>(pTasks[td].tsStart));
  }
  CLogger::Log("TaskSwitchStat: %d times for Net %d\n", switches, nid_);
}

void OmbrelDebugEvents::PrintEdges() {
  const uint64_t start = pTasks[0].tsStart, end = pTasks[tdCount_ - 1].tsEnd;
  CLogger::Print("Net ID : %d\n", nid_);
  CLogger::Print("Net performance stats for %d TDs\n", tdCount_);
  CLogger::Print(" TID         Event       Ticks\n--------------------------------------------\n");
  CLogger::Print(" %5d       %7s       %9lld\n", 0, "Start", static_cast<long long>(start));
  CLogger::Print(" %5d       %7s       %9lld\n", tdCount_ - 1, "End", static_cast<long long>(end));
  CLogger::Print("******** Total time: %llu ticks, %d us ********\n",
                 static_cast<unsigned long long>(end - start), Micros(end - start));
}

void OmbrelDebugEvents::Print(uint32_t type) {
  if (itemCount_ == 0 || tdCount_ == 0) {
    CLogger::Print("No Event Received yet!");
    return;
  }
  switch (type) {
    case 1:
      SortItems(true);
      return PrintItems(
          " TID         Event           Tick\n---------------------------------------\n",
          " %5d     %7s     %9lld\n");
    case 2: {
      SortItems(false);
      PrintItems(
          " TID         Event           Tick\n--------------------------------------------\n",
          " %5d       %7s       %9lld\n");
      const uint64_t total = items_[itemCount_ - 1].timestamp - items_[0].timestamp;
      CLogger::Print("\n******** Total time: %d ticks, %d us ********\n\n", static_cast<int>(total),
                     Micros(total));
      return;
    }
    case 3:
      return PrintTimes(true);
    case 4:
      return PrintSwitches();
    case NETWORK_PERF_PROFILING:
      return PrintEdges();
    default:
      return;
  }
}
