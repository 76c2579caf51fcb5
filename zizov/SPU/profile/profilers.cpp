// The image's five profilers and their producers. A producer records only what its profiler's mask
// asks for; every producer may run in any context.
#include "zizov/SPU/profile/profilers.h"

#include <algorithm>

#include "kernel/core/thread.h"
#include "zizov/SPU/profile/ProfileService.h"
#include "zizov/SPU/profile/profile.h"

namespace spu::profile {
namespace {

uint32_t CurrentThreadId() { return MRL_thread_get_id_from_thread_pointer(__mrl_current_thread); }

constexpr uint32_t Code(uint32_t profiler, uint32_t event, uint32_t sub, uint32_t kind) {
  return profiler << 24 | event << 16 | sub << 8 | kind;
}

/// Holds its records back only in the sense of a snapshot of its peers, which this image lacks.
class SystemProfiler final : public ProfilerOf<10> {
 public:
  SystemProfiler() : ProfilerOf(kSystemProfiler) {}

  spu::Status systemReady(RunLoop&, ProfileHeap&) override {
    usage_peer_ = SPU_service_find(12, 1);
    for (size_t i = 0; const char* name : {"mux", "arc", "btmspk"})
      named_peers_[i++] = SPU_service_find_by_name(name);
    return spu::kOk;
  }

  void flush() override {
    // A snapshot of the audio peers' state; none of them is in this image.
  }

 private:
  spu::Status apply(const ConfigureRecord&) override;

  SPUServiceDescriptor* usage_peer_ = nullptr;
  SPUServiceDescriptor* named_peers_[3] = {};
};

/// Counts the wakes of each source, and may record each one.
class WakeProfiler final : public ProfilerOf<1> {
 public:
  WakeProfiler() : ProfilerOf(kWakeProfiler) {}

  void RecordWake(uint32_t index, uint32_t data) {
    if (index >= kWakeSources) return;
    if (mask(0) & 1) ++counters_[index];
    if ((mask(0) & 2) != 0) {
      ProfileService* service = ProfileService::instance();
      service->RecordArguments(code::kWakeRecord, {}, {index, data});
    }
  }

  spu::Status command(spu::Bytes in, spu::Reply& reply) override {
    struct Request {
      uint32_t profiler;
      uint32_t selector;
    };
    const std::optional<Request> request = base::Load<Request>(in);
    if (!request || request->selector != 0) return SPU_FAIL(spu::kBadArgument);
    const size_t count = std::min<size_t>(kWakeSources, reply.capacity() / sizeof(uint32_t));
    reply.SetLength(
        spu::Gather(std::array{std::as_bytes(std::span(counters_).first(count))}, reply.buffer()));
    return spu::kOk;
  }

 private:
  uint32_t counters_[kWakeSources] = {};
};

constinit ProfilerOf<3>* serial_profiler = nullptr;
constinit SystemProfiler* system_profiler = nullptr;
constinit WakeProfiler* wake_profiler = nullptr;
constinit ProfilerOf<8>* event_profiler = nullptr;
constinit ProfilerOf<2>* spmi_profiler = nullptr;

spu::Status SystemProfiler::apply(const ConfigureRecord&) {
  // While any of its masks asks for the upper events, every flush marker empties the ring.
  const bool upper = std::ranges::any_of(masks(), [](uint32_t m) { return (m >> 16) != 0; });
  ProfileService::instance()->SetEmptyAtFlush(upper);
  return spu::kOk;
}

ProfileService* ServiceIfWanted(const Profiler* profiler, uint32_t event, uint32_t bit) {
  return profiler != nullptr && profiler->Wants(event, bit) ? ProfileService::instance() : nullptr;
}

}  // namespace

void CreateProfilers() {
  serial_profiler = spu::MakeStatic<ProfilerOf<3>, kSerialProfiler>(kSerialProfiler);
  system_profiler = spu::MakeStatic<SystemProfiler>();
  wake_profiler = spu::MakeStatic<WakeProfiler>();
  event_profiler = spu::MakeStatic<ProfilerOf<8>, kEventProfiler>(kEventProfiler);
  spmi_profiler = spu::MakeStatic<ProfilerOf<2>, kSpmiProfiler>(kSpmiProfiler);
}

void RecordSerial(uint32_t line, uint32_t sub, uint32_t what, uint32_t a, uint32_t b, uint32_t c) {
  if (ProfileService* service = ServiceIfWanted(serial_profiler, line, sub))
    service->RecordArguments(Code(kSerialProfiler, line, sub, code::kArguments),
                             SPU_get_current_timestamp(), {what, sub, a, b, c, 0});
}

void RecordSpmiEvent(uint32_t event, uint32_t a, uint32_t b, uint32_t c, uint32_t d) {
  if (ProfileService* service = ServiceIfWanted(spmi_profiler, event, 0))
    service->RecordArguments(Code(kSpmiProfiler, event, 0, code::kArguments), {},
                             {a, CurrentThreadId(), b, c, d, 0});
}

void RecordSpmiData(uint32_t event, uint32_t sub, Bytes data) {
  if (ProfileService* service = ServiceIfWanted(spmi_profiler, event, sub))
    service->RecordData(Code(kSpmiProfiler, event, sub, code::kDataChunk), data);
}

void RecordWake(uint32_t index, const void* endpoint) {
  if (wake_profiler != nullptr)
    wake_profiler->RecordWake(index, static_cast<uint32_t>(reinterpret_cast<uintptr_t>(endpoint)));
}

}  // namespace spu::profile

void SPU_profile_event(uint32_t category, uint32_t id, base::Micros time,
                       std::initializer_list<uint32_t> arguments) {
  constexpr uint32_t kRecordedCategory = 7;
  if (category != kRecordedCategory) return;
  const uint32_t event = id & 0xFF, bit = (id >> 8) & 31;
  if (ProfileService* service =
          spu::profile::ServiceIfWanted(spu::profile::event_profiler, event, bit))
    service->RecordArguments(0x0C000003 | event << 16 | (id & 0xFF00), time, arguments);
}

void SPU_sshb_profile_event(uint32_t event, uint32_t a, uint32_t b, uint32_t c, uint32_t d,
                            uint32_t e) {
  using namespace spu::profile;
  if (ProfileService* service = ServiceIfWanted(system_profiler, event, 0)) {
    const uint32_t sub = event == 3 ? a << 8 : 0;
    service->RecordArguments((Code(kSystemProfiler, event, 0, code::kArguments) | sub), {},
                             {a, CurrentThreadId(), b, c, d, e});
  }
}
