// The link to another processor: two rings, an interrupt from it and a doorbell towards it. Its
// owner sets those up, starts it and powers it.
#pragma once

#include <cstdint>

#include "kernel/dev/device.h"
#include "kernel/dev/wire/interrupt_id.h"
#include "zizov/SPU/service/RunLoop.h"
#include "zizov/SPU/service/SharedMemoryEndpoint.h"

class InterruptSharedMemoryEndpoint final : public SharedMemoryEndpoint {
 public:
  /// A size of 0 leaves that ring out.
  struct Placement {
    hal::BusAddress address;
    uint32_t size;
  };

  InterruptSharedMemoryEndpoint(const char* name, uint8_t key, uint32_t flags,
                                SPUEndpointAdapter& adapter)
      : SharedMemoryEndpoint(name, key, flags, adapter) {}

  /// Every endpoint of the camera's and of the SMC's key is one of these.
  static InterruptSharedMemoryEndpoint* find(uint8_t key, std::string_view name);

  void setDoorbell(mrl_callback<> ring) { ring_doorbell_ = ring; }
  /// The low ten bits of `number` name an external line. kBadArgument if the hub has none such.
  [[nodiscard]] spu::Status attachInterrupt(uint32_t number);
  /// Both create the rings. After a failure neither is mapped.
  [[nodiscard]] spu::Status mapRings(Placement outbound, Placement inbound);
  [[nodiscard]] spu::Status useLocalRings(spu::MutableBytes outbound, spu::MutableBytes inbound);

  bool mapped() const { return has_outbound() || has_inbound(); }
  bool hasInterrupt() const { return interrupt_ != 0; }
  bool started() const { return started_; }
  base::Micros lastInterrupt() const { return last_interrupt_; }

  void init() override { setState(State::kOn); }
  /// It must be mapped and have its interrupt.
  void start(RunLoop& loop) override;
  void power(bool on) override;
  bool enqueueReport(spu::Pieces pieces, spu::Routing routing) override;

 private:
  void doorbell(uint32_t) override { ring_doorbell_(); }
  spu::Status CreateRings(spu::Status mapping);
  void OnInterrupt();

  spu::HostRegion outbound_region_;
  spu::HostRegion inbound_region_;
  mrl_callback<> ring_doorbell_;
  mrl_interrupt_id interrupt_ = 0;
  RunLoopEventSource source_;
  base::Micros last_interrupt_{};
  mrl_lock power_lock_;
  bool started_ = false;
};
