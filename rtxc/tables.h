// The kernel's objects and their tables. The image provides the memory before rtxcinit(), which
// constructs the entries; after that only the kernel changes them. A numbered table has count + 1
// entries, because numbers start at 1.
#pragma once

#include <array>
#include <cstddef>
#include <cstdint>

#include "base/intrusive_list.h"
#include "rtxc/port.h"
#include "rtxc/rtxc.h"

namespace rtxc {
struct Task;
}

/// A client's timer, or the time-out of a task's wait.
struct _clkblk {
  base::ListLink<_clkblk> link;
  uint64_t expiry = 0;  ///< In ticks since the start.
  TICKS period = 0;
  SEMA semaphore = 0;
  rtxc::Task* sleeper = nullptr;  ///< Set for a time-out.
  bool allocated = false;
};

namespace rtxc {

/// What an unused stack holds.
inline constexpr uint64_t kStackFill = 0x5DA35DA35DA35DA3;

/// Why a task does not run. A status of 0 means ready.
enum Status : uint32_t {
  kReady = 0,
  kInactive = 1 << 0,
  kSuspended = 1 << 1,
  kDelayed = 1 << 2,
  kWaitsForSemaphore = 1 << 3,
  kWaitsForResource = 1 << 4,
  kWaitsForQueue = 1 << 5,
  kWaitsForMessage = 1 << 6,
};

struct Resource;

struct Task {
  /// In a ready list or in the list of what it waits for.
  base::ListLink<Task> link;
  using List = base::IntrusiveList<Task, &Task::link>;

  TASK number = 0;
  uint32_t status = kInactive;
  bool allocated = false;
  PRIORITY own_priority = kLowestTaskPriority;
  PRIORITY priority = kLowestTaskPriority;  ///< With what it inherits.
  Resource* owned = nullptr;                ///< Chained through Resource::next_owned.

  // The present wait and its outcome.
  List* waits_in = nullptr;
  const SEMA* semaphores = nullptr;
  Resource* wanted = nullptr;
  void* element = nullptr;
  SEMA signalled_by = 0;
  KSRC result = RC_GOOD;
  _clkblk timeout;

  void (*entry)() = nullptr;
  void* argument = nullptr;
  std::byte* stack = nullptr;
  size_t stack_size = 0;
  port::Context context;
};

struct Semaphore {
  /// The sum of the waiters' task numbers: with one waiter, the usual case, it names the task.
  int32_t waiter_sum = 0;
  uint16_t waiter_count = 0;
  bool signalled = false;
  bool deferred = false;  ///< On the list of signals from the present interrupt.
};

struct Resource {
  Task* owner = nullptr;
  Resource* next_owned = nullptr;
  Task::List waiters;
  uint32_t depth = 0;
  bool inherits = false;
};

struct Queue {
  std::byte* storage = nullptr;
  size_t element_size = 0;
  size_t depth = 0;
  size_t head = 0;
  size_t count = 0;
  Task::List senders;
  Task::List receivers;
  std::array<SEMA, 4> watchers{};  ///< By QCOND.
};

struct Mailbox {
  RTXCMSG* first = nullptr;
  RTXCMSG* last = nullptr;
  Task::List receivers;
  SEMA watcher = 0;
};

/// Memory partitions have a table but no directives: nothing uses them.
struct Partition {
  void* free_list;
  size_t block_size;
};

}  // namespace rtxc

extern rtxc::Mailbox* _mheader;
extern size_t _nmboxes;
extern rtxc::Partition* _pheader;
extern size_t _dnparts;
extern rtxc::Queue* _qheader;
extern size_t _nqueues;
extern rtxc::Resource* _rheader;
extern size_t _nres;
extern rtxc::Semaphore* _semat;
extern size_t _nsemas;
/// The semaphores that the present interrupt has signalled.
extern SEMA* _siglist;
extern size_t _siglistsize;
/// Entry 0 is the start-up context.
extern rtxc::Task* _rtxtcb;
extern size_t _dntasks;
/// Not numbered: exactly `_ntmrs` entries.
extern _clkblk* _clkq;
extern size_t _ntmrs;

/// The image's hook, which rtxcinit() calls.
void rtxc_logger_init();

/// Names a defined task in the reports of whatever runs the image.
void rtxc_task_label(TASK task, const char* name);
