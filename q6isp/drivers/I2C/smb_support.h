// What the I2C master's files share: the bus and queue locks' guard and the time code in seconds.
#pragma once

#include <cstdint>

#include "q6isp/common/misc/SysUtil.h"
#include "rtxc/rtxc.h"

namespace q6isp::smb {

/// Holds a kernel resource for its scope.
class ResourceLock {
 public:
  explicit ResourceLock(RESOURCE resource) : resource_(resource) { KS_lockw(resource_); }
  ~ResourceLock() { KS_unlock(resource_); }
  ResourceLock(const ResourceLock&) = delete;
  ResourceLock& operator=(const ResourceLock&) = delete;

 private:
  RESOURCE resource_;
};

/// The ISP time code in seconds, for the logs.
inline double Seconds(uint64_t timeCode) {
  const uint32_t hz = IspTimestampFrequency();
  return hz == 0 ? 0.0 : static_cast<double>(timeCode) / hz;
}

}  // namespace q6isp::smb
