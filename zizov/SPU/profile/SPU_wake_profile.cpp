// The wake profiler: counts the wakes of each source the host endpoints report, and records each
// one when asked.
#include <algorithm>

#include "zizov/SPU/profile/ProfileService.h"
#include "zizov/SPU/profile/profile.h"
#include "zizov/SPU/profile/profilers.h"

namespace spu::profile {
namespace {

/// Counts the wakes of each source, and may record each one.
class SPU_wake_profile final : public ProfilerOf<1> {
 public:
  SPU_wake_profile() : ProfilerOf(kWakeProfiler) {}

  void RecordWake(uint32_t index, uint32_t data) {
    if (index >= kWakeSources) return;
    if (mask(0) & 1) ++counters_[index];
    if ((mask(0) & 2) != 0) {
      ProfileService* service = ProfileService::instance();
      service->recordArguments(code::kWakeRecord, {}, {index, data});
    }
  }

  spu::Status command(spu::Bytes in, spu::Reply& reply) override {
    struct Request {
      uint32_t profiler;
      uint32_t selector;
    };
    const std::optional<Request> request = base::Load<Request>(in);
    if (!request) return SPU_FAIL(spu::kBadArgument);
    if (request->selector != 0) return SPU_FAIL(spu::kBadArgument);
    const size_t count = std::min<size_t>(kWakeSources, reply.capacity() / sizeof(uint32_t));
    reply.SetLength(
        spu::Gather(std::array{std::as_bytes(std::span(counters_).first(count))}, reply.buffer()));
    return spu::kOk;
  }

 private:
  uint32_t counters_[kWakeSources] = {};
};

constinit SPU_wake_profile* wake_profile = nullptr;

}  // namespace

void CreateWakeProfiler() { wake_profile = spu::MakeStatic<SPU_wake_profile>(); }

void RecordWake(uint32_t index, const void* endpoint) {
  if (wake_profile != nullptr)
    wake_profile->RecordWake(index, static_cast<uint32_t>(reinterpret_cast<uintptr_t>(endpoint)));
}

}  // namespace spu::profile
