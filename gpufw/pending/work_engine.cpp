// Parts of the work engine that are not in the tree yet: a pixel start that completes by event is
// not counted, and the counter-sampling mark of a control list only advances.
#include "gpufw/controllist/list.h"
#include "gpufw/parambuf/parambuf.h"

namespace gpufw {

void OrvPixelEventCount() {}

namespace controllist {

Flow WorkMark(Command& command) { return command.Fetch(20) ? Flow::kNext : Flow::kFault; }

}  // namespace controllist
}  // namespace gpufw
