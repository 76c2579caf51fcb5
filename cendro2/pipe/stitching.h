// The two HEVC entropy coders code alternate slices into buffers of their own. The stitching task
// copies each finished slice into the client's stream with the PIO DMA engine, in slice order, as
// soon as its coder has written past the slice's end, so that stitching overlaps the transcode.
#pragma once

#include <cstdint>

#include "cendro2/pipe/stitching_flags.h"
#include "vrn/os/os.h"

namespace cendro {

/// Shared by the flow controller, which owns it, its stitching task and the HEVC controllers.
struct sStitchingTaskArgs {
  os::Semaphore start;
  os::Semaphore done;
  uint64_t stream_address;  ///< Where the stitched stream goes.
  uint64_t coder_address[2];
  uint32_t slice_count;
  uint8_t cancelled;  ///< The last run's result: the DMA was cancelled.
  os::Mutex lock;     ///< Over the addresses, sizes, the slice count and the result.
  _sStitchingFlagsType* flags;
  /// Room at the stream address and in each coder's buffer: a run that would pass either stops
  /// there, cancelled.
  uint32_t stream_size;
  uint32_t coder_size;
};

/// Enables the engine's done and error interrupts.
void InitPIODMA();
/// Queues one copy of `length` bytes; `last` makes the engine report when it is done.
void SetPIODMA(uint64_t stream_address, uint64_t buffer_address, uint32_t length, bool last);
/// Stops the engine and waits until it is idle.
void CancelPIODMA();

/// The body of "StitchingTask"; its argument is the sStitchingTaskArgs.
void stitchingTask();

}  // namespace cendro
