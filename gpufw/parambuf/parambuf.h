// Parameter buffers as the control lists and the data masters use them: binding to a sub-queue,
// loading and unloading on the GPU's slots, the resume state of interrupted vertex and pixel work,
// and the pixel side's partial renders.
#pragma once

#include <cstdint>

namespace gpufw {

/// `PB_SELECT`: binds buffer `buffer` to the sub-queue's side, or unloads it; false for a buffer
/// index that names no buffer.
[[nodiscard]] bool OrvPBSelect(uint32_t buffer, bool vertex, uint32_t subqueue, bool bind,
                               bool forget);
/// A start command's buffer: its loaded index to the side's register, bound to the sub-queue.
[[nodiscard]] bool OrvPBBindForWork(uint32_t buffer, bool vertex, uint32_t subqueue);
/// `SAVE_STATE` and `RESTORE_STATE` of unit 0 (vertex) or 1 (pixel).
[[nodiscard]] bool OrvResumeState(uint32_t unit, uint64_t record, bool save);
/// The pixel reload program over a pixel command record.
[[nodiscard]] bool OrvPixelReload(uint64_t command, bool reload);
/// A pixel start that completed by event: counted in the pixel state record.
void OrvPixelEventCount();
/// A partial render's pixel work finished: counted in its buffer, the continuation cleared.
void OrvPixelPartialDone(uint64_t command);

}  // namespace gpufw
