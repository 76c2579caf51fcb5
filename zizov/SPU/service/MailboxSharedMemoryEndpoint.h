// A host endpoint: a kernel mailbox endpoint for the handshake and the doorbells, and one host
// allocation that holds, in this order, the batch ring (if any), the inbound and the outbound ring.
#pragma once

#include <cstdint>
#include <optional>
#include <span>

#include "kernel/endpoints/mbi.h"
#include "zizov/SPU/service/RunLoop.h"
#include "zizov/SPU/service/SharedMemoryEndpoint.h"

/// The sizes of one host endpoint's rings. An endpoint without a row gets the defaults.
struct SPUEndpointConfig {
  static constexpr uint8_t kDefaultDepth = 50;
  static constexpr uint32_t kDefaultRingSize = 0x4000;

  const char* name;
  uint8_t key = 0;
  uint8_t depth = 0;      ///< 0 for the default.
  uint32_t outbound = 0;  ///< 0 for the default.
  uint32_t inbound = 0;   ///< 0 for the default.
  uint32_t batch = 0;     ///< 0 for none.
};

namespace spu {

/// The image's.
std::span<SPUEndpointConfig> EndpointTable();
/// Sets the batch ring of the table's first row of that name.
void SetEndpointBatchSize(const char* name, uint32_t size);

}  // namespace spu

class MailboxSharedMemoryEndpoint final : public SharedMemoryEndpoint {
 public:
  MailboxSharedMemoryEndpoint(const char* name, uint32_t flags, SPUEndpointAdapter& adapter,
                              EndpointStore* store = nullptr)
      : SharedMemoryEndpoint(name, spu::endpoint_key::kHost, flags, adapter, store) {}

  void init() override;
  void start(RunLoop& loop) override;
  void wake(uint32_t index) override;

 private:
  enum class Step : uint8_t {
    kHello = 0,
    kAwaitHello = 1,
    kAllocate = 2,
    kAwaitAllocation = 3,
    kPlace = 5,
    kReady = 8
  };

  struct Sizes {
    uint32_t depth;
    uint32_t outbound;
    uint32_t inbound;
    uint32_t batch;
  };

  void doorbell(uint32_t reason) override;
  Sizes ReadSizes() const;
  void AwaitEnable();
  void Advance(uint64_t message);
  void Place();
  void SendRegion(spu::wire::MailboxType type, uint64_t offset, uint64_t size);
  void Send(spu::wire::MailboxType type, uint64_t payload = 0);
  bool Pump();
  void HostOn();
  void HostOff();

  RunLoopEventSource source_;
  std::optional<mrl_endpoint_handle> routing_;
  Step step_ = Step::kHello;
  uint64_t total_size_ = 0;
  spu::HostRegion region_;
  mrl_lock client_lock_;
  uint8_t client_id_ = 255;
  bool holds_net_reference_ = false;
  bool has_client_id_ = false;
};
