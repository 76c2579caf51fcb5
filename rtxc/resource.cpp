// Resources: mutexes that nest, with optional priority inheritance. A release hands the resource
// straight to the most urgent waiter.
#include <algorithm>

#include "rtxc/kernel.h"

namespace rtxc {
namespace {

// Keeps for each task the list of resources it owns, and for each resource its waiters, most
// urgent first. A lock or unlock that readies and blocks nobody is done with interrupts masked;
// the rest goes through Call(), so that a switch can follow. UpdateInheritance() works priorities
// out afresh from these lists, so it has to run after they have changed.
Resource& ResourceOf(RESOURCE resource) { return Lookup(_rheader, _nres, resource); }

void Grant(Resource& resource, Task& task) {
  resource.owner = &task;
  resource.depth = 1;
  resource.next_owned = task.owned;
  task.owned = &resource;
}

bool TryLock(Resource& resource) {
  if (!resource.owner) {
    Grant(resource, *current);
    return true;
  }
  if (resource.owner != current) return false;
  ++resource.depth;
  return true;
}

void Release(Resource& resource) {
  Task& owner = *resource.owner;
  // Walks the links and not the nodes, so that the first entry needs no case of its own. Resources
  // may be released in any order.
  Resource** link = &owner.owned;
  while (*link != &resource) link = &(*link)->next_owned;
  *link = resource.next_owned;
  resource.owner = nullptr;

  if (Task* const heir = resource.waiters.front()) {
    // Wake() takes the heir off the waiters and clears its `wanted`. The heir was the most urgent
    // of them, so those left cannot raise it, and only the old owner's priority is worked out
    // again.
    Wake(*heir, RC_GOOD);
    Grant(resource, *heir);
    UpdateInheritance(owner);
  }
}

/// Whether unlocking now readies a waiter, and so may change priorities and the running task.
bool HandsOver(const Resource& resource) {
  return resource.owner == current && resource.depth == 1 && !resource.waiters.empty();
}

KSRC Unlock(Resource& resource) {
  if (resource.owner != current) return RC_BUSY;
  if (--resource.depth > 0) return RC_NESTED;
  Release(resource);
  return RC_GOOD;
}

PRIORITY DuePriority(const Task& task) {
  PRIORITY priority = task.own_priority;
  for (const Resource* resource = task.owned; resource; resource = resource->next_owned) {
    const Task* const waiter = resource->waiters.front();
    if (resource->inherits && waiter) priority = std::min(priority, waiter->priority);
  }
  return priority;
}

}  // namespace

void UpdateInheritance(Task& first) {
  for (Task* task = &first; task; task = task->wanted ? task->wanted->owner : nullptr) {
    const PRIORITY due = DuePriority(*task);
    // An unchanged priority changes nothing further along the chain. With inheritance, if a task
    // of 10 waits for one of 40, which waits for one of 50, both owners rise to 10.
    if (due == task->priority) return;
    SetPriority(*task, due);
  }
}

// Release() ignores the nesting depth and shortens `owned` each time, which ends the loop.
void ReleaseAllResources(Task& task) {
  while (task.owned) Release(*task.owned);
}

}  // namespace rtxc

using rtxc::Call;

void KS_defres(RESOURCE resource, int attribute) {
  rtxc::ResourceOf(resource).inherits = attribute == PRIORITY_INHERITANCE;
}

KSRC KS_lockw(RESOURCE number) {
  rtxc::Resource& resource = rtxc::ResourceOf(number);
  {
    // Taking a free resource, or one's own again, readies and blocks nobody: nothing to switch.
    hal::InterruptGuard masked;
    if (rtxc::TryLock(resource)) return RC_GOOD;
  }
  Call([&] {
    // The owner may have let go since the guard ended, so try again.
    if (rtxc::TryLock(resource)) return;
    rtxc::Block(*rtxc::current, rtxc::kWaitsForResource, &resource.waiters, rtxc::kForever);
    rtxc::current->wanted = &resource;
    rtxc::UpdateInheritance(*resource.owner);
  });
  return RC_GOOD;
}

KSRC KS_lock(RESOURCE resource) {
  hal::InterruptGuard masked;
  return rtxc::TryLock(rtxc::ResourceOf(resource)) ? RC_GOOD : RC_BUSY;
}

KSRC KS_unlock(RESOURCE number) {
  rtxc::Resource& resource = rtxc::ResourceOf(number);
  {
    hal::InterruptGuard masked;
    if (!rtxc::HandsOver(resource)) return rtxc::Unlock(resource);
  }
  KSRC result;
  Call([&] { result = rtxc::Unlock(resource); });
  return result;
}
