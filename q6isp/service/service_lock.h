// The camera services' locks: task-kernel resources from the framework's pool, defined with
// attribute 1 (priority inheritance), which nests, so a service may take its own lock again.
// Held by ServiceGuard for a scope. A host unit test links its own versions of these, which lock
// nothing.
#pragma once

#include "rtxc/rtxc.h"

namespace service_lock {

/// A new resource from the pool, or 0 without one.
RESOURCE Make();
/// Gives the resource back to the pool; 0 is ignored.
void Return(RESOURCE lock);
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
