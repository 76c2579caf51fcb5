// The host endpoints, each with its adapter, in the order of their mailbox endpoints, and the
// stores that keep reports while the host sleeps.
#include "zizov/aopfw/platform.h"

#include <array>

#include "zizov/SPU/service/EndpointAdapter.h"
#include "zizov/SPU/service/EndpointStore.h"
#include "zizov/SPU/service/MailboxSharedMemoryEndpoint.h"
#include "zizov/SPU/service/startup.h"
#include "zizov/aopfw/services.h"

namespace aopfw {
namespace {

// Builds the static objects that carry reports between services and the host. Each row of
// kHostEndpoints becomes an adapter with a fixed number of service slots, a store if the row asks
// for one, and the endpoint that joins them. The stores all share store_buffer, so twelve
// endpoints draw on the same 16 KiB. ConstructPlatform runs it once, before devices and threads.
constexpr size_t kStoreSize = 0x4000;
constexpr uint8_t kStoreFlushPercent = 75;

constexpr uint32_t kPlain = SPUEndpoint::kTransientMemory;
constexpr uint32_t kKeeps = SPUEndpoint::kKeepsReports;
constexpr uint32_t kBatches =
    SPUEndpoint::kTransientMemory | SPUEndpoint::kHasBatchRing | SPUEndpoint::kKeepsReports;
constexpr uint32_t kKeepsTransient = SPUEndpoint::kTransientMemory | SPUEndpoint::kKeepsReports;

enum class Store { kNone, kShared, kBatch };

struct HostEndpointRow {
  const char* name;
  uint32_t flags;
  Store store;
  // Slots in the adapter. BuildHostEndpoint knows 10 and 6 and gives anything else a single slot,
  // so a new size needs its own branch there.
  size_t services;
};

// A row's position sets when its endpoint is built, so inserting one moves all that follow. Rows
// with a store are exactly those whose flags include kKeepsReports; keep the two in step.
constexpr HostEndpointRow kHostEndpoints[] = {
    {"misc", kKeeps, Store::kShared, 10},
    {"accel", kBatches, Store::kBatch, 1},
    {"gyro", kPlain, Store::kNone, 1},
    {"compass", kPlain, Store::kNone, 1},
    {"pressure", kPlain, Store::kNone, 1},
    {"aggregate1", kKeeps, Store::kShared, 6},
    {"tza", kBatches, Store::kBatch, 1},
    {"devmotion", kPlain, Store::kNone, 1},
    {"aop-audio", kBatches, Store::kBatch, 1},
    {"profile", kPlain, Store::kNone, 1},
    {"prox", kPlain, Store::kNone, 1},
    {"als", kKeepsTransient, Store::kShared, 1},
    {"aop-voicetrigger", kKeepsTransient, Store::kShared, 1},
    {"aggregate2", kKeeps, Store::kShared, 6},
    {"log", kKeepsTransient, Store::kShared, 1},
    {"ttw", kBatches, Store::kBatch, 1},
    {"zerith", kKeepsTransient, Store::kShared, 1},
    {"devmotion6", kPlain, Store::kNone, 1},
    {"devmotion10", kPlain, Store::kNone, 1},
    {"zerith-supervisor", kKeepsTransient, Store::kShared, 1},
};

constinit std::array<std::byte, kStoreSize> store_storage{};
constinit spu::StoreBuffer store_buffer{store_storage, kStoreFlushPercent};

// The index also goes to MakeStatic, so rows that use the same type are separate instantiations.
template <size_t kIndex>
void BuildHostEndpoint() {
  constexpr HostEndpointRow kRow = kHostEndpoints[kIndex];
  SPUEndpointAdapter* adapter =
      kRow.services == 10
          ? static_cast<SPUEndpointAdapter*>(spu::MakeStatic<EndpointAdapterOf<10>, kIndex>())
      : kRow.services == 6
          ? static_cast<SPUEndpointAdapter*>(spu::MakeStatic<EndpointAdapterOf<6>, kIndex>())
          : spu::MakeStatic<EndpointAdapterOf<1>, kIndex>();
  // Stays null for a row without a store, and the endpoint is given that null.
  EndpointStore* store = nullptr;
  if constexpr (kRow.store == Store::kShared) {
    store = spu::MakeStatic<EndpointStore, kIndex>(store_buffer);
  } else if constexpr (kRow.store == Store::kBatch) {
    store = spu::MakeStatic<BatchEndpointStore, kIndex>(store_buffer);
  }
  spu::MakeStatic<MailboxSharedMemoryEndpoint, kIndex>(kRow.name, kRow.flags, *adapter, store);
}

// A fold over the comma operator runs left to right, which guarantees the table's order.
template <size_t... kIndex>
void BuildHostEndpoints(std::index_sequence<kIndex...>) {
  (BuildHostEndpoint<kIndex>(), ...);
}

}  // namespace

// The services come first, then the host's endpoints in mailbox order; the camera and SPMI
// endpoints must follow them.
void ConstructPlatform() {
  spu::ConstructServices();
  BuildHostEndpoints(std::make_index_sequence<std::size(kHostEndpoints)>());
  CreateCameraLinkEndpoints();
  CreateSpmiEndpoints();
}

}  // namespace aopfw
