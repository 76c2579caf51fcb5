// The tunable manager of the test images, until the configuration is built: it has no tunable
// table and records each real-time DMA marking, which a test reads back. Any other call stops
// the run with its name.
#pragma once

#include <cstddef>
#include <cstdint>

class CObject;

namespace test_support {

/// One `ConfigRTDma` call.
struct RtDmaMarking {
  uint32_t channel;
  bool realTime;
  uint32_t dma;
  uint32_t flags;
};

/// Creates the manager under `parent` once and makes it the instance.
void CreateTunableManager(CObject* parent);
/// The markings so far (the last `kRtDmaMarkings` kept), oldest first.
inline constexpr size_t kRtDmaMarkings = 64;
size_t RtDmaMarkingCount();
RtDmaMarking RtDmaMarkingAt(size_t index);

}  // namespace test_support
