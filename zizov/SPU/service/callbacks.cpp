// The data-callback chains: who hears the reports of each service.
//
// Registrations come from one pool of 64; entry 0 is never used, so that index 0 ends a chain.
// Dispatching only reads the chains; a writer waits until no reader is left, holding the lock.
#include <algorithm>
#include <array>
#include <atomic>
#include <new>

#include "kernel/core/semaphore.h"
#include "zizov/SPU/service/SPUEndpoint.h"
#include "zizov/SPU/service/spu.h"

namespace {

using spu::Status;

struct Registration {
  const void* owner = nullptr;  ///< Null while the entry is free.
  spu::DataCallback callback = nullptr;
  void* refcon = nullptr;
  uint16_t next = 0;
};

/// The time that each registration's calls take, in µs.
struct CallTiming {
  uint64_t total;
  uint32_t count;
  uint32_t longest;
  base::Micros started;
  base::Micros ended;
};

constexpr size_t kPoolSize = 64;
constexpr size_t kCopiedPayloadLimit = 232;

constinit std::array<Registration, kPoolSize> pool{};
constinit CallTiming* timings = nullptr;  ///< Allocated at the first registration.
constinit bool timing_on = true;

constinit mrl_lock chain_lock{};
constinit std::atomic<uint32_t> readers = 0;
constinit mrl_semaphore readers_gone{};

/// Reports of these types are handed over as they stand, however long.
constexpr bool ByReference(uint16_t type) {
  return type == 224 || type == 238 || type == 244 || type == 247;
}

/// A scope in which the chains may be read.
class ReadingChains {
 public:
  ReadingChains() {
    kernel::LockGuard guard(chain_lock);
    readers.fetch_add(1);
  }
  ~ReadingChains() {
    if (readers.fetch_sub(1) == 1) MRL_semaphore_signal(&readers_gone);
  }
};

/// A scope in which the chains may be changed.
class WritingChains {
 public:
  WritingChains() : guard_(chain_lock) {
    while (readers.load() != 0) MRL_semaphore_wait(&readers_gone);
  }

 private:
  kernel::LockGuard guard_;
};

void StartTiming() {
  if (timings != nullptr || !timing_on) return;
  timings = new (std::nothrow) CallTiming[kPoolSize]{};
  if (timings == nullptr) timing_on = false;
}

void Call(uint16_t index, SPUServiceDescriptor* service, const spu::Report& report) {
  const Registration& registration = pool[index];
  if (timings == nullptr) return registration.callback(registration.refcon, service, report);
  CallTiming& timing = timings[index];
  timing.started = SPU_get_current_timestamp();
  registration.callback(registration.refcon, service, report);
  timing.ended = SPU_get_current_timestamp();
  const uint64_t took = (timing.ended - timing.started).count();
  timing.total += took;
  ++timing.count;
  if (took > timing.longest) timing.longest = static_cast<uint32_t>(took);
}

}  // namespace

namespace spu {

void Deliver(SPUServiceDescriptor* service, const Report& report) {
  if (service == nullptr) return;
  ReadingChains reading;
  for (uint16_t index = service->first_callback; index != 0; index = pool[index].next)
    Call(index, service, report);
}

}  // namespace spu

void SPU_service_dispatch_data(SPUServiceDescriptor* service, uint16_t type, uint32_t flags,
                               base::Micros timestamp, spu::Bytes payload) {
  if (service == nullptr) return;
  std::array<std::byte, sizeof(SPUReportHeader) + kCopiedPayloadLimit> message;
  SPUReportHeader header = SPU_report_header_init(type, payload.size());
  header.timestamp = timestamp.count();
  if ((type & 0xC0) == 0xC0) flags |= spu::report_flag::kEvent;
  if (ByReference(type)) return spu::Deliver(service, {&header, payload, flags});

  SPU_ASSERT_VALUE(payload.size() <= kCopiedPayloadLimit, payload.size());
  (void)base::Store(message, header);
  std::ranges::copy(payload, message.begin() + sizeof(header));
  const auto* copied = reinterpret_cast<const SPUReportHeader*>(message.data());
  spu::Deliver(service,
               {copied, spu::Bytes(message).subspan(sizeof(header), payload.size()), flags});
}

void SPU_service_dispatch_event(SPUServiceDescriptor* service, uint32_t flags,
                                base::Micros timestamp, spu::Bytes payload) {
  SPU_service_dispatch_data(service, spu::report_type::kEvent, flags, timestamp, payload);
}

Status SPU_service_register_data_callback(SPUServiceDescriptor* service, spu::DataCallback callback,
                                          void* refcon, const void* owner) {
  if (service == nullptr || callback == nullptr || refcon == nullptr || owner == nullptr)
    return SPU_FAIL(spu::kBadArgument);
  WritingChains writing;
  uint16_t* link = &service->first_callback;
  for (; *link != 0; link = &pool[*link].next) {
    const Registration& other = pool[*link];
    if (other.callback == callback && other.refcon == refcon && other.owner == owner)
      return spu::kOk;
  }
  uint16_t free = 1;
  while (free < kPoolSize && pool[free].owner != nullptr) ++free;
  SPU_ASSERT_VALUE(free < kPoolSize, free);
  pool[free] = {.owner = owner, .callback = callback, .refcon = refcon, .next = 0};
  StartTiming();
  if (timings != nullptr) timings[free] = {};
  *link = free;
  return spu::kOk;
}

void SPU_service_unregister_data_callback(SPUServiceDescriptor* service, SPUEndpoint* endpoint,
                                          const void* owner) {
  if (service == nullptr || endpoint == nullptr) {
    SPU_FAIL(spu::kBadArgument);
    return;
  }
  WritingChains writing;
  for (uint16_t* link = &service->first_callback; *link != 0; link = &pool[*link].next) {
    Registration& registration = pool[*link];
    if (registration.callback == SPU_endpoint_report_callback && registration.refcon == endpoint &&
        registration.owner == owner) {
      const uint16_t next = registration.next;
      registration = {};
      *link = next;
      return;
    }
  }
}

void SPU_endpoint_report_callback(void* refcon, SPUServiceDescriptor* service,
                                  const spu::Report& report) {
  constexpr uint16_t kNotForHost[] = {211, 244};
  if (report.header == nullptr) return;
  for (const uint16_t type : kNotForHost) {
    if (report.type() == type) return;
  }
  auto& endpoint = *static_cast<SPUEndpoint*>(refcon);
  const auto* header = reinterpret_cast<const std::byte*>(report.header);
  const bool joined = header + sizeof(SPUReportHeader) == report.payload.data();
  const spu::Bytes one[] = {spu::Bytes(header, sizeof(SPUReportHeader) + report.payload.size())};
  const spu::Bytes two[] = {spu::Bytes(header, sizeof(SPUReportHeader)), report.payload};
  endpoint.adapter().send(service, report.flags >> spu::report_flag::kIndexShift, report.flags,
                          joined ? spu::Pieces(one) : spu::Pieces(two));
}

Status SPU_endpoint_send(SPUEndpoint* endpoint, SPUServiceDescriptor* service, spu::Pieces pieces,
                         uint32_t flags, uint32_t wake_index) {
  if (endpoint == nullptr) return spu::kError;
  return endpoint->adapter().send(service, wake_index, flags, pieces) ? spu::kOk : spu::kError;
}
