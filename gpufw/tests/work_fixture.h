// The fixture of the work scenarios: one GPU image with the host's work driver and the model of
// its data masters.
#pragma once

#include <bit>
#include <vector>

#include "gpufw/tests/fixture.h"
#include "rig/hosts/gpu/gpu_work.h"

namespace gpufw_test {

using rig::DataMasters;
using rig::GpuWork;

class Work : public GpuScenario {
 protected:
  Work() : work(gpu) {}

  DataMasters& model() { return gpu.gpu().data_masters(); }

  /// Queues `count` jobs of `work_us` on the channel with stamp values from `first`, one kick.
  void Queue(GpuWork::Channel& channel, uint32_t first, uint32_t count, uint32_t work_us) {
    for (uint32_t i = 0; i < count; ++i)
      work.Push(channel, work.Compute(channel, {.value = first + i, .work_us = work_us}));
    work.Kick(channel);
  }

  void AwaitStamp(uint32_t stamp_index, uint32_t value) {
    board.RunUntil([&] { return work.Stamp(stamp_index) == value; }, 1s, "a stamp");
  }

  /// The stamp bits of every type-1 event so far.
  std::vector<uint32_t> StampBits() {
    std::vector<uint32_t> bits;
    for (const wire::GfxEvent& event : work.ReadEvents()) {
      if (event.type != wire::GfxEvent::kStamps) continue;
      const auto stamps = std::bit_cast<wire::GfxStampsEvent>(event);
      for (uint32_t bit = 0; bit < 128; ++bit) {
        if ((stamps.bits[bit / 64] >> (bit % 64) & 1) != 0) bits.push_back(bit);
      }
    }
    return bits;
  }

  GpuWork work;
};
}  // namespace gpufw_test
