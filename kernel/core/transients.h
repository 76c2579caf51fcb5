// Transient buffers may be cached only while the host is awake, because the cache may fetch from
// them at any time. One hold on the transient attribute stands for the host being awake.
#pragma once

namespace kernel {

/// Called whenever the host hands over a transient buffer, which shows that it is awake.
void FollowHostWithTransients();

}  // namespace kernel
