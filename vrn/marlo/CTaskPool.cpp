// The task pool on the real-time kernel: every task is a thread, which ends by returning from its
// entry. The kernel's terminator then calls back, with its thread list locked, to free the task's
// record; so the pool's mutex is never held while a thread is created.
#include <algorithm>
#include <cstring>

#include "base/arithmetic.h"
#include "kernel/core/heap.h"
#include "kernel/core/lock.h"
#include "kernel/core/queue.h"
#include "vrn/core/heap_array.h"
#include "vrn/marlo/handles.h"
#include "vrn/marlo/port_config.h"
#include "vrn/os/owned.h"
#include "vrn/os/pools.h"

namespace {

constexpr char kLogSource[] = "./vrn64_rtxc/vrn/CTaskPool";

using vrn::marlo::HandleOf;
using vrn::marlo::kPortConfig;
using vrn::marlo::ThreadOf;

constexpr size_t kStackAlignment = 4096;
constexpr size_t kTerminatorStackSize = 1024;

struct Record {
  bool in_use = false;
  bool keep_running = false;
  bool spawn_flag = false;
  vrn::Name name{"---"};
  unsigned priority = 0;  ///< The kernel's.
  bool owns_stack = false;
  void* stack = nullptr;
  size_t stack_size = 0;
  _mrl_thread* thread = nullptr;
  uint32_t thread_id = kernel::kNoThreadId;
  CTaskPool::Entry entry = nullptr;
  void* argument = nullptr;
  mrl_semaphore* recorded = nullptr;  ///< Holds the thread back until this record is complete.
};

uintptr_t AttributeOf(_mrl_thread* thread, mrl_thread_attribute id, uintptr_t if_unreadable = 0) {
  MRL_thread_get_attribute(thread, id, &if_unreadable);
  return if_unreadable;
}

void TaskWrapper(void* argument) {
  const auto& record = *static_cast<const Record*>(argument);
  MRL_semaphore_wait(record.recorded);
  MRL_thread_set_attribute(nullptr, MRL_THRATTR_USES_FP, !record.spawn_flag);
  record.entry();
}

}  // namespace

struct CTaskPool::State {
  explicit State(size_t capacity) : records(capacity), gates(capacity) {
    VRN_ASSERT(MRL_queue_init(&free_indices, static_cast<uint32_t>(capacity), sizeof(size_t)) ==
               MRL_ST_OK);
    for (size_t index = 1; index < capacity; ++index)
      (void)MRL_queue_try_add(&free_indices, &index);
  }
  ~State() { MRL_queue_destroy(&free_indices); }

  /// Record 0 is the terminator's.
  std::span<Record> Tasks() const { return records.span().subspan(1); }
  size_t InUse() const { return records.size() - MRL_queue_count(&free_indices); }

  // These need the mutex.

  Record* Find(intptr_t task) const {
    const auto found = std::ranges::find(Tasks(), ThreadOf(task), &Record::thread);
    return found != Tasks().end() ? &*found : nullptr;
  }

  void Release(Record& record) {
    if (record.owns_stack) free(record.stack);
    record = {};
    const size_t index = &record - records.data();
    (void)MRL_queue_try_add(&free_indices, &index);
  }

  // These take it.

  /// A record that holds `wanted`; null when none is free.
  Record* Claim(const Record& wanted) {
    CScopedLock lock(mutex);
    size_t index;
    if (MRL_queue_try_remove(&free_indices, &index) != MRL_ST_OK) return nullptr;
    watermark = std::max(watermark, InUse());
    records[index] = wanted;
    records[index].recorded = &gates[index];
    return &records[index];
  }

  /// Gives the record its stack and thread, or frees it.
  _mrl_thread* Launch(Record& record) {
    if (record.owns_stack) record.stack = aligned_alloc(kStackAlignment, record.stack_size);
    _mrl_thread* thread = nullptr;
    if (record.stack && record.stack_size != 0) {
      thread = MRL_thread_create(record.name, TaskWrapper, &record, record.stack, record.stack_size,
                                 kernel::kLowestThreadPriority);
    }
    CScopedLock lock(mutex);
    if (!thread) {
      Release(record);
      return nullptr;
    }
    record.thread = thread;
    record.thread_id = MRL_thread_get_id_from_thread_pointer(thread);
    return thread;
  }

  static void TerminateCallback(uint32_t thread_id, void* state) {
    State& pool = *static_cast<State*>(state);
    CScopedLock lock(pool.mutex);
    const auto ended = std::ranges::find(pool.Tasks(), thread_id, &Record::thread_id);
    if (ended == pool.Tasks().end()) return;
    pool.Release(*ended);
    ++pool.exchanged;
  }

  os::OwnedMutex mutex;
  vrn::HeapArray<Record> records;
  vrn::HeapArray<mrl_semaphore> gates;
  _mrl_queue free_indices;
  size_t watermark = 0;
  size_t exchanged = 0;
};

CTaskPool::CTaskPool(const char* name, CObject* parent, int capacity)
    : CObject(name, parent), state_(new State(capacity)) {
  Record& terminator = state_->records[0];
  terminator = {.in_use = true,
                .name = {"TASKTERMINATOR"},
                .priority = kernel::kHighestThreadPriority,
                .stack = aligned_alloc(kStackAlignment, kTerminatorStackSize),
                .stack_size = kTerminatorStackSize};
  VRN_ASSERT(MRL_terminator_thread_init(terminator.stack, terminator.stack_size,
                                        terminator.priority) == MRL_ST_OK);
  instance = this;
}

CTaskPool::~CTaskPool() {
  delete state_;
  instance = nullptr;
}

intptr_t CTaskPool::Spawn(const char* name, int priority, size_t stack_size, Entry entry,
                          void* argument, bool floating_point) {
  return SpawnPrivate(name, static_cast<int>(kPortConfig.tasks.kernel_priority(priority)), nullptr,
                      stack_size * kPortConfig.tasks.spawn_factor, entry, argument, floating_point);
}

intptr_t CTaskPool::SpawnPrivate(const char* name, int priority, void* stack, size_t stack_size,
                                 Entry entry, void* argument, bool floating_point) {
  if (std::strcmp(name, kIdleTaskName) == 0) return 0;
  const size_t bytes = stack_size * kPortConfig.tasks.stack_unit;
  Record* const record = state_->Claim({
      .in_use = true,
      .keep_running = true,
      .spawn_flag = floating_point,
      .name = vrn::Name::From(name),
      .priority = static_cast<unsigned>(priority),
      .owns_stack = stack == nullptr,
      .stack = stack,
      .stack_size = stack ? bytes : base::AlignUp(bytes, kPortConfig.tasks.stack_granule),
      .entry = entry,
      .argument = argument,
  });
  _mrl_thread* const thread = record ? state_->Launch(*record) : nullptr;
  if (!thread) return 0;

  const mrl_thread_exit_callback on_exit{.routine = State::TerminateCallback, .argument = state_};
  MRL_thread_set_attribute(thread, MRL_THRATTR_EXIT_CALLBACK,
                           reinterpret_cast<uintptr_t>(&on_exit));
  // A priority outside the kernel's range is refused, and the task stays at the lowest.
  MRL_thread_set_attribute(thread, MRL_THRATTR_PRIORITY, record->priority);
  MRL_semaphore_signal(record->recorded);
  return HandleOf(thread);
}

int CTaskPool::Terminate(intptr_t task) {
  CScopedLock lock(state_->mutex);
  if (Record* const record = state_->Find(task)) record->keep_running = false;
  return 0;
}

bool CTaskPool::runUntil() const {
  CScopedLock lock(state_->mutex);
  const Record* const record = state_->Find(os::kThisTask);
  return !record || record->keep_running;
}

bool CTaskPool::IsAlive(intptr_t task) const {
  CScopedLock lock(state_->mutex);
  return state_->Find(task) != nullptr;
}

void CTaskPool::WaitTillDie(intptr_t task) { MRL_thread_join(ThreadOf(task)); }

int CTaskPool::PriorityGet(intptr_t task) {
  return static_cast<int>(
      AttributeOf(ThreadOf(task), MRL_THRATTR_PRIORITY, kernel::kLowestThreadPriority));
}

void* CTaskPool::InqTaskArg(intptr_t task) const {
  if (kPortConfig.task_lookup_retry != base::Micros() && !IsAlive(task)) {
    MRL_thread_sleep(kPortConfig.task_lookup_retry);
  }
  CScopedLock lock(state_->mutex);
  const Record* const record = state_->Find(task);
  return record ? record->argument : nullptr;
}

intptr_t CTaskPool::GetCurrentTaskID() {
  return static_cast<intptr_t>(AttributeOf(nullptr, MRL_THRATTR_HANDLE));
}

const char* CTaskPool::LabelGet(intptr_t task) const {
  CScopedLock lock(state_->mutex);
  const Record* const record = state_->Find(task);
  return record ? record->name.text : nullptr;
}

void CTaskPool::List(vrn::PrintFunction print, const char* title, bool delimited) const {
  if (!print) return;
  if (delimited) StringDelimiter(print, title);
  print("    %-15s _ %-3s _ %-6s _ %-10s %-6s %-6s _ %-s\n", "Task", "Pri", "State", "Stack Base",
        "Size", "Max", "Name");
  for (const Record& listed : state_->records) {
    Record record;
    uintptr_t state = MRL_THRSTATE_BLOCKED;
    {
      // The thread list's lock keeps the thread from being reclaimed under the listing.
      const kernel::LockGuard threads(_mrl_thread_list_lock);
      CScopedLock lock(state_->mutex);
      record = listed;
      if (record.thread) state = AttributeOf(record.thread, MRL_THRATTR_STATE);
    }
    if (!record.in_use) continue;
    print(" %2s | 0x%08x | %3d | 0x%08x | %p %#08x | %s\n", "  ",
          static_cast<unsigned>(HandleOf(record.thread)), static_cast<int>(record.priority),
          static_cast<unsigned>(state), record.stack, static_cast<unsigned>(record.stack_size),
          record.name.text);
  }
  if (delimited) StringDelimiter(print, nullptr);
}

int CTaskPool::Info() const {
  const State& pool = *state_;
  int printed = CObject::Info();
  printed += InfoPrint("  pool = %d\n", static_cast<int>(pool.records.size()));
  printed += InfoPrint("  in-use = %d, watermark = %d\n", static_cast<int>(pool.InUse()),
                       static_cast<int>(pool.watermark));
  printed += InfoPrint("  free = %d\n", static_cast<int>(pool.records.size() - pool.InUse()));
  printed += InfoPrint("  exchanged = %d\n", static_cast<int>(pool.exchanged));
  List(InfoOutputterGet(), nullptr, false);
  return printed;
}
