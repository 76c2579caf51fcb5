// Steps that measure what the channel controller costs: the heap operations between two steps (the
// host's commands in between), the size of each layer's row table, and what set-up built for a
// channel (its pools and pipes).
//   pfheapon           starts counting the heap's operations.
//   pfheapof           stops and answers how many there were.
//   pfrows   (layer)   the row table of layer 0 (base), 1 (Q4) or 2 (Q8): bytes | rows << 32.
//   pfpools  (ch)      the channel's pool slots that hold a pool | those of 16 descriptors << 16.
//   pfpipes  (ch)      the depths of the channel's five pipes, a byte each in creation order.
#include <cstdint>

#include "q6isp/controller/CDSControllerBase.h"
#include "q6isp/controller/target/Q4/q4_rows.h"
#include "q6isp/controller/target/Q8/q8_rows.h"
#include "q6isp/tests/drivers/DrvHarness.h"
#include "q6isp/tests/isp_channels/channels_controller.h"
#include "q6isp/tests/isp_channels/isp_channels.h"
#include "q6isp/tests/isp_channels/pf_rows.h"
#include "q6isp/tests/support/heap_operations.h"
#include "vrn/buffer/CBufferPoolDynamic.h"
#include "vrn/core/CPipe.h"

namespace {

constexpr uint64_t kNone = ~uint64_t{0};
constexpr size_t kPoolDescriptors = 16;

uint64_t HeapOn(uint64_t, uint64_t, uint64_t) {
  heap_operations::Start();
  return 0;
}

uint64_t HeapOff(uint64_t, uint64_t, uint64_t) { return heap_operations::Stop(); }

uint64_t Rows(uint64_t layer, uint64_t, uint64_t) {
  using namespace q6isp::controller;
  switch (layer) {
    case 0:
      return pf_rows::BaseTable();
    case 1:
      return pf_rows::TableSize(kQ4Rows);
    case 2:
      return pf_rows::TableSize(kQ8Rows);
    default:
      return kNone;
  }
}

sDSCChannelInfo* InfoOf(uint64_t ch) {
  CDSControllerBase* controller = channels_test::ChannelController();
  return controller != nullptr && ch < channels_test::kChannels ? controller->ChannelInfoGet(ch)
                                                                : nullptr;
}

uint64_t Pools(uint64_t ch, uint64_t, uint64_t) {
  const sDSCChannelInfo* info = InfoOf(ch);
  if (info == nullptr) return kNone;
  uint64_t pools = 0, sixteen = 0;
  for (const CBufferPoolDynamic* pool : info->pools.slot) {
    if (pool == nullptr) continue;
    ++pools;
    if (pool->BufferTotGet() == kPoolDescriptors) ++sixteen;
  }
  return pools | sixteen << 16;
}

uint64_t Pipes(uint64_t ch, uint64_t, uint64_t) {
  const sDSCChannelInfo* info = InfoOf(ch);
  if (info == nullptr) return kNone;
  uint64_t depths = 0;
  unsigned shift = 0;
  for (const CPipe* pipe : {info->reprocessPipe, info->generalProcessPipe, info->userAgentPipe,
                            info->offlineFDPipe, info->offlineFDDcnPipe}) {
    depths |= uint64_t{pipe != nullptr ? static_cast<uint8_t>(pipe->DepthGet()) : 0u} << shift;
    shift += 8;
  }
  return depths;
}

constexpr DrvStep kSteps[] = {
    {"pfheapon", HeapOn}, {"pfheapof", HeapOff}, {"pfrows", Rows},
    {"pfpools", Pools},   {"pfpipes", Pipes},
};

}  // namespace

DRV_STEPS(pf, kSteps);
