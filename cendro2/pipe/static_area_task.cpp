#include "cendro2/pipe/static_area_task.h"

#include "vrn/os/pools.h"

namespace cendro {
namespace {

constexpr size_t kStack = 4096;
/// Below its codec controller, which produces the buffers.
constexpr int kPriorityDrop = 2;

}  // namespace

os::Task SpawnStaticAreaQpTask(int controller_priority, sStaticAreaQpTaskArgs* arguments) {
  return os::Spawn("StaticAreaQpTask", controller_priority - kPriorityDrop, kStack,
                   staticAreaQpTask, arguments);
}

void staticAreaQpTask() {
  auto& arguments = *static_cast<sStaticAreaQpTaskArgs*>(os::TaskArgument());
  os::Wait(*arguments.wait);
  while (CTaskPool::instance->runUntil()) {
    switch (StaticAreaWindowStep(*arguments.window)) {
      case WindowStep::kEmpty:
        os::Wait(*arguments.wait);
        break;
      case WindowStep::kComputed:
        os::Signal(*arguments.done);
        break;
      case WindowStep::kTaken:
        break;
    }
  }
  os::Terminate(os::kThisTask);
}

}  // namespace cendro
