// The image's two SPMI endpoints. They follow the host's endpoints in the start-up walk.
#include <array>

#include "zizov/SPU/links/SpmiEndpoint.h"
#include "zizov/SPU/service/descriptor.h"
#include "zizov/aopfw/services.h"

namespace {

/// Room for a few messages to the modem while one is on its way.
constexpr size_t kStoreBytes = 1024;
constexpr uint8_t kStoreFlushPercent = 100;
constinit std::array<std::byte, kStoreBytes> store_storage{};
constinit spu::StoreBuffer store_buffer{store_storage, kStoreFlushPercent};

}  // namespace

void aopfw::CreateSpmiEndpoints() {
  spu::MakeStatic<SpmiEndpoint, 0>(
      "spmi-baseband", spu::endpoint_key::kBaseband, *spu::MakeStatic<SingleServiceAdapter, 0>(),
      spu::MakeStatic<EndpointStore, 200>(store_buffer), *spu::MakeStatic<BasebandSpmiTransport>());
  spu::MakeStatic<SpmiEndpoint, 1>("spmi-bluetooth", spu::endpoint_key::kBluetooth,
                                   *spu::MakeStatic<SingleServiceAdapter, 1>(), nullptr,
                                   *spu::MakeStatic<BluetoothSpmiTransport>());
}
