// The camera services' lock in their doubles: a task-kernel resource from the framework's pool,
// defined with priority inheritance, which nests. Held by ServiceGuard for a scope. A host unit
// test links its own versions of these three, which lock nothing.
#pragma once

#include "rtxc/rtxc.h"

namespace service_lock {

/// A new resource from the pool, or 0 without one.
RESOURCE Make();
void Take(RESOURCE lock);
void Give(RESOURCE lock);

class ServiceGuard {
 public:
  explicit ServiceGuard(RESOURCE lock) : lock_(lock) { Take(lock_); }
  ~ServiceGuard() { Give(lock_); }
  ServiceGuard(const ServiceGuard&) = delete;
  ServiceGuard& operator=(const ServiceGuard&) = delete;

 private:
  RESOURCE lock_;
};

}  // namespace service_lock
