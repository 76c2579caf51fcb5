// The base of the camera's three links: a pair of rings in host-placed memory, the camera's
// doorbell towards it, and an interrupt from it. The host places the rings (property 211) and
// switches streaming (property 208); messages go out only while streaming.
#pragma once

#include <cstdint>

#include "kernel/core/lock.h"
#include "zizov/SPU/service/InterruptSharedMemoryEndpoint.h"
#include "zizov/SPU/service/spu.h"
#include "zizov/wire/camera_link.h"

class IspLinkService : public SPUService {
 public:
  struct Completion {
    void (*callback)(void* refcon);
    void* refcon;
  };

  void dispatchCommand(SPUCommand& command) override;

  /// kOffline unless streaming with an endpoint, kNoSpace when the ring is full.
  Status sendMessage(uint32_t key, Bytes payload, const Completion* completion, uint16_t type,
                     spu::ReportClass report_class, uint16_t sequence);
  spu::camera_link::Latency latency() const;
  void resetLatency();
  bool streaming() const { return streaming_; }

 protected:
  IspLinkService(const char* link_name, const char* peer_name)
      : link_name_(link_name), peer_name_(peer_name) {}
  ~IspLinkService() = default;

  Status start(RunLoop& loop) override;
  void systemReady(RunLoop& loop) override;
  Status getProperty(uint32_t key, Reply& reply, Context context) override;
  Status setProperty(uint32_t key, Bytes data, Context context) override;
  Status handleCommand(uint32_t opcode, Bytes in, Reply& reply, Context context) override;
  void endpointNotification(SPUEndpoint& endpoint, spu::EndpointEvent kind,
                            uint32_t value) override;
  /// The loop on which the link runs.
  virtual RunLoop& LoopFor(RunLoop& given) { return given; }
  /// The payload of a peer's data record, as it came.
  virtual void OnInboundData(const SPUReportHeader& header, Bytes payload, uint32_t word3);

  SPUServiceDescriptor* peer() const { return peer_; }
  RunLoop* loop() const { return loop_; }
  InterruptSharedMemoryEndpoint* link() const { return link_; }
  uint16_t NextSequence() { return ++request_sequence_; }

 private:
  Status PlaceRings(Bytes data);
  Status SetStreaming(Bytes data);
  Status SetDisabled(Bytes data);
  Status Ping(Bytes in);
  Status OnPingReply(Bytes in);
  Status PingRecord(Reply& reply);
  void RingDoorbell();
  void CountLatency(Bytes payload);

  bool streaming_ = false;
  bool disabled_ = false;
  mrl_lock lock_;
  InterruptSharedMemoryEndpoint* link_ = nullptr;
  const char* const link_name_;
  const char* const peer_name_;
  RunLoop* loop_ = nullptr;
  uint32_t messages_ = 0;
  uint16_t request_sequence_ = 0;
  uint32_t doorbell_offset_ = 0;
  uint32_t doorbell_value_ = 0;
  spu::camera_link::Latency latency_{};
  spu::camera_link::PingRecord ping_{};
  base::Micros last_reply_{};
  SPUServiceDescriptor* peer_ = nullptr;
};

namespace spu::camera_link {

/// The "halvex" loop, made at its first use.
RunLoop& HalvexLoop();
/// Maps the camera's doorbell page, once.
hal::Window DoorbellPage();

}  // namespace spu::camera_link
