// The source name of the motion-capture filter's log lines.
#pragma once

namespace motion_capture {
inline constexpr char kLogSource[] = "q6isp/filters/MotionCapture/CMotionCaptureAOP";
}

#include "rtxc/rtxc.h"

namespace motion_capture {

/// Holds a kernel resource for its scope; a resource of 0 (none from the pool) holds nothing.
class ResourceGuard {
 public:
  explicit ResourceGuard(RESOURCE resource) : resource_(resource) {
    if (resource_ != 0) (void)KS_lockw(resource_);
  }
  ~ResourceGuard() {
    if (resource_ != 0) (void)KS_unlock(resource_);
  }
  ResourceGuard(const ResourceGuard&) = delete;
  ResourceGuard& operator=(const ResourceGuard&) = delete;

 private:
  RESOURCE resource_;
};

}  // namespace motion_capture
