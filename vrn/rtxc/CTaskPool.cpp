// The task pool. A task cannot free the stack that it runs on, so one that ends itself is handed to
// the terminator, which has record 0.
#include <algorithm>
#include <cstring>

#include "rtxc/rtxc.h"
#include "rtxc/tables.h"
#include "vrn/core/heap_array.h"
#include "vrn/os/heap.h"
#include "vrn/os/owned.h"
#include "vrn/os/pools.h"
#include "vrn/rtxc/rtxc_port.h"

namespace {

/// A stack from the pool is this many times the size that was asked for.
constexpr size_t kStackScale = 6;
constexpr int kTerminatorPriority = 34;
constexpr size_t kTerminatorStackSize = 2048;
constexpr size_t kTerminatorQueueDepth = 2;

struct Record {
  bool in_use() const { return task != 0; }

  TASK task = 0;
  vrn::Name name = {"---"};
  int priority = 0;
  bool owns_stack = false;
  void* stack = nullptr;
  size_t stack_size = 0;
};

/// Defines the record's task and lets it run.
void Launch(const Record& record, CTaskPool::Entry entry, void* argument, bool floating_point) {
  KS_deftask(record.task, record.priority, record.stack, record.stack_size, entry);
  rtxc_task_label(record.task, record.name);
  KS_deftask_arg(record.task, argument);
  if (floating_point) KS_deffpu(record.task, true);
  KS_execute(record.task);
}

void Kill(Record& record) {
  KS_suspend(record.task);
  KS_terminate(record.task);
  if (record.owns_stack) _vrnFree(record.stack);
  record = {};
}

}  // namespace

struct CTaskPool::State {
  explicit State(size_t capacity) : records(capacity), free_records(capacity - 1) {
    for (size_t index = 1; index < capacity; ++index) free_records.Put(index);
  }

  static void Terminator() {
    State& pool = *static_cast<State*>(KS_inqtask_arg(SELFTASK));
    for (;;) pool.End(pool.ending.Take());
  }

  /// The terminator is not found. Call it under the lock.
  Record* Find(TASK task) const {
    if (task == SELFTASK) task = KS_inqtask();
    for (Record& record : records.span().subspan(1)) {
      if (record.in_use() && record.task == task) return &record;
    }
    return nullptr;
  }

  /// Ends a task other than the caller.
  int End(TASK task) {
    CScopedLock guard(lock);
    Record* const record = Find(task);
    if (!record) return -1;
    Kill(*record);
    ++terminated;
    free_records.Put(record - records.data());
    return 0;
  }

  size_t InUse() const { return records.size() - free_records.size(); }

  os::OwnedMutex lock;
  vrn::HeapArray<Record> records;
  os::QueueOf<size_t> free_records;
  os::QueueOf<TASK> ending{kTerminatorQueueDepth};
  size_t terminated = 0;
  size_t watermark = 0;
};

CTaskPool::CTaskPool(const char* name, CObject* parent, int capacity)
    : CObject(name, parent), state_(new State(capacity)) {
  Record& terminator = state_->records[0];
  terminator = {.task = KS_alloc_task(),
                .name = {"TASKTERMINATOR"},
                .priority = kTerminatorPriority,
                .owns_stack = true,
                .stack = vrn::AllocateOrStop(kTerminatorStackSize, 1),
                .stack_size = kTerminatorStackSize};
  Launch(terminator, State::Terminator, state_, false);
  instance = this;
}

CTaskPool::~CTaskPool() {
  // A record comes back only when its task has ended.
  for (size_t index = 1; index < state_->records.size(); ++index) state_->free_records.Take();
  Kill(state_->records[0]);
  delete state_;
  instance = nullptr;
}

intptr_t CTaskPool::Spawn(const char* name, int priority, size_t stack_size, Entry entry,
                          void* argument, bool floating_point) {
  return SpawnPrivate(name, priority, nullptr, stack_size, entry, argument, floating_point);
}

intptr_t CTaskPool::SpawnPrivate(const char* name, int priority, void* stack, size_t stack_size,
                                 Entry entry, void* argument, bool floating_point) {
  State& pool = *state_;
  size_t index;
  if (std::strcmp(name, kIdleTaskName) == 0 || !pool.free_records.Take(index, os::kNoWait))
    return 0;

  Record record{.name = vrn::Name::From(name),
                .priority = priority,
                .owns_stack = stack == nullptr,
                .stack = stack,
                .stack_size = stack_size};
  if (record.owns_stack) {
    record.stack_size *= kStackScale;
    record.stack = _vrnMalloc(record.stack_size);
  }
  if (record.stack) record.task = KS_alloc_task();
  if (record.task == 0) {
    if (record.owns_stack) _vrnFree(record.stack);
    pool.free_records.Put(index);
    return 0;
  }

  {
    CScopedLock lock(pool.lock);
    pool.watermark = std::max(pool.watermark, pool.InUse());
    pool.records[index] = record;
  }
  Launch(record, entry, argument, floating_point);
  return record.task;
}

int CTaskPool::Terminate(intptr_t task) {
  const TASK caller = KS_inqtask();
  if (task != SELFTASK && task != caller) return state_->End(task);
  state_->ending.Put(caller);
  KS_suspend(SELFTASK);
  return 0;
}

bool CTaskPool::IsAlive(intptr_t task) const { return LabelGet(task) != nullptr; }

void* CTaskPool::InqTaskArg(intptr_t task) const { return KS_inqtask_arg(task); }

intptr_t CTaskPool::GetCurrentTaskID() { return KS_inqtask(); }

int CTaskPool::PriorityGet(intptr_t task) { return KS_inqpriority(static_cast<TASK>(task)); }

const char* CTaskPool::LabelGet(intptr_t task) const {
  CScopedLock lock(state_->lock);
  const Record* const record = state_->Find(task);
  return record ? record->name.text : nullptr;
}

void CTaskPool::List(vrn::PrintFunction print, const char* title, bool delimited) const {
  if (!print) return;
  if (delimited) StringDelimiter(print, title);
  print("    %-5s _ %-10s _ %-3s _ %-6s _ %-10s %-6s %-6s _ %-s\n", "Task", "Ctrl Block", "Pri",
        "State", "Stack Base", "Size", "Max", "Name");
  CScopedLock lock(state_->lock);
  for (const Record& record : state_->records) {
    if (!record.in_use()) continue;
    const size_t used = rtxc_task_stack_watermark(record.task);
    print(" %2s [%03x] | %p | %3d | 0x%08x | %p %#08x %#08x | %s\n",
          used >= record.stack_size / 2 ? "!!" : "  ", static_cast<unsigned>(record.task),
          rtxc_task_tcb(record.task), record.priority, rtxc_task_state(record.task), record.stack,
          static_cast<unsigned>(record.stack_size), static_cast<unsigned>(used), record.name.text);
  }
  if (delimited) StringDelimiter(print, nullptr);
}

int CTaskPool::Info() const {
  const State& pool = *state_;
  int printed = CObject::Info();
  printed += InfoPrint("  pool = %d\n", static_cast<int>(pool.records.size()));
  printed += InfoPrint("  in-use = %d, watermark = %d\n", static_cast<int>(pool.InUse()),
                       static_cast<int>(pool.watermark));
  printed += InfoPrint("  free = %d\n", static_cast<int>(pool.free_records.size()));
  printed += InfoPrint("  exchanged = %d\n", static_cast<int>(pool.terminated));
  List(InfoOutputterGet(), nullptr, false);
  return printed;
}
