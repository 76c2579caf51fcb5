// Parameter buffers as the control lists and the data masters use them: binding to a sub-queue,
// loading and unloading on the GPU's slots, the resume state of interrupted vertex and pixel work,
// and the pixel side's partial renders.
#pragma once

#include <cstdint>

#include "gpufw/wire/registers.h"
#include "gpufw/wire/work_layout.h"

namespace gpufw {

/// The memory units that the vertex data master has used, from its progress register.
constexpr uint64_t VertexProgressUnits(uint64_t progress) {
  namespace field = wire::buffer_regs::vertex_progress;
  return field::kOnes.in(progress) + 3 * field::kThrees.in(progress) +
         0x1800 * field::kBlocks.in(progress);
}

/// `PB_SELECT`: binds buffer `buffer` to the sub-queue's side, or unloads it; false for a buffer
/// index that names no buffer.
[[nodiscard]] bool OrvPBSelect(uint32_t buffer, bool vertex, uint32_t subqueue, bool bind,
                               bool forget);
/// A start command's buffer: its loaded index to the side's register, bound to the sub-queue.
[[nodiscard]] bool OrvPBBindForWork(uint32_t buffer, bool vertex, uint32_t subqueue);
/// `SAVE_STATE` and `RESTORE_STATE` of unit 0 (vertex) or 1 (pixel).
[[nodiscard]] bool OrvResumeState(uint32_t unit, uint64_t record, bool save);
/// A pixel start that completed by event: counted in the pixel state record.
void OrvPixelEventCount();
/// A partial render's pixel work finished: counted in its buffer, the continuation cleared.
void OrvPixelPartialDone(uint64_t command);

/// The grow or reset request that came with vertex work as the entry's attachment; done once.
void OrvPBVertexRequest(wire::DagEntry& entry);
/// A vertex command's buffer: its index into the record, the descriptor written when the buffer
/// was loaded under another index, the record entered in the buffer table.
void OrvPBPrepare(uint32_t buffer, uint64_t record);
/// Whether the render that used the buffer is complete.
bool OrvPBFinished(uint64_t record);
/// Unloads a finished buffer from its users and checks for leaked pages; 0 flushes every buffer
/// and unbinds all users. The caller holds the interrupt lock.
void OrvParameterBufferCleanup(uint64_t record);
/// The record that the buffer table holds for `buffer`, 0 for none.
uint64_t OrvPBRecord(uint32_t buffer);
/// Appends the pages of newly produced block-ring entries; answers the pages added. The caller
/// holds the interrupt lock.
uint32_t OrvPBGrowPages(uint64_t record, uint32_t context);
/// Rebuilds the page list from the block ring from `start`; the caller holds the interrupt lock.
void OrvPBReset(uint64_t record, uint32_t context, uint32_t start);
/// The GPU writes the buffer's pointers back to its descriptor; they are copied into the record.
void OrvPBReadBack(wire::GfxParamBuffer& buffer);
/// Pages of the buffer that the GPU holds, as last read back.
uint32_t OrvPBPagesInUse(uint64_t record);

}  // namespace gpufw
