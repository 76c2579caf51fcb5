// The task directives.
#include <algorithm>
#include <cstring>

#include "rtxc/kernel.h"

using rtxc::Call;
using rtxc::Task;

namespace {

Task& TaskOf(TASK task) {
  return task == SELFTASK ? *rtxc::current : rtxc::Lookup(_rtxtcb, _dntasks, task);
}

PRIORITY Limited(PRIORITY priority) { return std::clamp(priority, 0, kLowestTaskPriority); }

void FillStack(std::span<std::byte> stack) {
  constexpr size_t kWord = sizeof(rtxc::kStackFill);
  for (size_t offset = 0; offset + kWord <= stack.size(); offset += kWord) {
    std::memcpy(&stack[offset], &rtxc::kStackFill, kWord);
  }
}

void RunTask() {
  rtxc::current->entry();
  KS_terminate(SELFTASK);
}

void Terminate(Task& task) {
  rtxc::Resource* const wanted = task.wanted;
  rtxc::SetStatus(task, task.status | rtxc::kInactive);
  rtxc::Wake(task, RC_GOOD);
  if (wanted) rtxc::UpdateInheritance(*wanted->owner);
  rtxc::ReleaseAllResources(task);
  if (task.entry) rtxc::port::Discard(task.context);
  task.status = rtxc::kInactive;
  task.allocated = false;
  task.entry = nullptr;
  task.stack = nullptr;
  task.stack_size = 0;
}

}  // namespace

TASK KS_alloc_task() {
  hal::InterruptGuard masked;
  for (Task& task : std::span(_rtxtcb + 1, _dntasks)) {
    if (task.allocated) continue;
    task.allocated = true;
    return task.number;
  }
  return 0;
}

void KS_deftask(TASK number, PRIORITY priority, void* stack, size_t stack_size, void (*entry)()) {
  Task& task = TaskOf(number);
  if (task.entry || task.status != rtxc::kInactive) hal::Stop();
  task.own_priority = Limited(priority);
  task.priority = task.own_priority;
  task.entry = entry;
  task.argument = nullptr;
  task.stack = static_cast<std::byte*>(stack);
  task.stack_size = stack_size;
  FillStack({task.stack, stack_size});
  rtxc::port::Prepare(task.context, {task.stack, stack_size}, RunTask);
}

void KS_deftask_arg(TASK task, void* argument) { TaskOf(task).argument = argument; }

void KS_deffpu(TASK, bool) {}

void rtxc_task_label(TASK task, const char* name) { rtxc::port::Label(TaskOf(task).context, name); }

void KS_execute(TASK number) {
  Task& task = TaskOf(number);
  if (!task.entry) hal::Stop();
  Call([&] { rtxc::SetStatus(task, task.status & ~rtxc::kInactive); });
}

void KS_suspend(TASK number) {
  Task& task = TaskOf(number);
  Call([&] { rtxc::SetStatus(task, task.status | rtxc::kSuspended); });
}

void KS_terminate(TASK number) {
  Task& task = TaskOf(number);
  Call([&] { Terminate(task); });
}

void KS_yield() {
  Call([] { rtxc::Rotate(*rtxc::current); });
}

void KS_delay(TASK number, TICKS ticks) {
  if (ticks <= 0) return KS_yield();
  Task& task = TaskOf(number);
  Call([&] {
    if (task.status == rtxc::kReady) rtxc::Block(task, rtxc::kDelayed, nullptr, ticks);
  });
}

TASK KS_inqtask() { return rtxc::current ? rtxc::current->number : 0; }

void* KS_inqtask_arg(TASK task) { return TaskOf(task).argument; }

PRIORITY KS_inqpriority(TASK task) { return TaskOf(task).own_priority; }

void KS_defpriority(TASK number, PRIORITY priority) {
  Task& task = TaskOf(number);
  Call([&] {
    task.own_priority = Limited(priority);
    rtxc::UpdateInheritance(task);
  });
}
