// "StaticAreaQpTask": takes the CBP0 flag buffers that the codec controller's data collection
// queues on sampled frames, and computes each window's lower-QP map as soon as it is full.
#pragma once

#include "cendro2/pipe/static_area.h"
#include "vrn/os/os.h"

namespace cendro {

/// The task's argument, which its codec controller owns.
struct sStaticAreaQpTaskArgs {
  os::Semaphore* wait;  ///< Signalled by the producer after each buffer.
  os::Semaphore* done;  ///< Signalled by the task after each map.
  StaticAreaWindow* window;
};

/// Spawned by a codec controller whose client runs static areas on the task's path.
[[nodiscard]] os::Task SpawnStaticAreaQpTask(int controller_priority,
                                             sStaticAreaQpTaskArgs* arguments);

/// The body of "StaticAreaQpTask".
void staticAreaQpTask();

}  // namespace cendro
