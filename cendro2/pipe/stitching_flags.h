// What the interrupt handlers tell the stitching task and the HEVC transcode completion. Each flag
// is one byte, written by a handler and polled by a task.
#pragma once

#include <atomic>
#include <cstdint>
#include <initializer_list>

namespace cendro {

struct _sStitchingFlagsType {
  std::atomic<uint8_t> bTranscodeDone;
  std::atomic<uint8_t> bSizeQueue0Done;
  std::atomic<uint8_t> bSizeQueue1Done;
  std::atomic<uint8_t> bDmaError;
  std::atomic<uint8_t> bDmaDone;

  void Clear() {
    for (std::atomic<uint8_t>* flag :
         {&bTranscodeDone, &bSizeQueue0Done, &bSizeQueue1Done, &bDmaError, &bDmaDone})
      flag->store(0);
  }
};
static_assert(sizeof(_sStitchingFlagsType) == 5);

}  // namespace cendro
