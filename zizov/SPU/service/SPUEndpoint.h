// An endpoint couples services to a peer: it owns a transport, and an adapter that serves the
// services over it. Constructing one links it into the list that start-up walks; none is destroyed.
#pragma once

#include <cstdint>

#include "base/intrusive_list.h"
#include "zizov/SPU/service/SPUService.h"

class EndpointStore;
class SPUEndpoint;

namespace spu {

namespace endpoint_key {
inline constexpr uint8_t kHost = 0, kCamera = 2, kBaseband = 3, kSmc = 4, kBluetooth = 8;
}

/// What goes with a message on its way out.
struct Routing {
  uint32_t key = 0;    ///< Of the sending service, on this endpoint.
  uint32_t flags = 0;  ///< report_flag
  uint32_t index = 0;  ///< The reason given to the host, if the message wakes it.
};

}  // namespace spu

/// The services of one endpoint.
class SPUEndpointAdapter {
 public:
  virtual void add(SPUServiceDescriptor& service, uint32_t key) = 0;
  /// The transport is up.
  virtual void connected() = 0;
  /// One message from the peer.
  virtual void receive(uint32_t key, spu::Bytes message, uint32_t word3) = 0;
  /// Whether the endpoint took the message.
  virtual bool send(SPUServiceDescriptor* service, uint32_t index, uint32_t flags,
                    spu::Pieces pieces) = 0;
  virtual void state(spu::EndpointPower value) = 0;

 protected:
  ~SPUEndpointAdapter() = default;
  SPUEndpoint& endpoint() const { return *endpoint_; }

 private:
  friend class SPUEndpoint;
  SPUEndpoint* endpoint_ = nullptr;
};

class SPUEndpoint {
 public:
  enum class State : uint32_t { kNone = 0, kOff = 1, kOn = 2, kWaking = 3, kTurningOff = 4 };

  // Flags.
  static constexpr uint32_t kKeepsReports = 0x1;  ///< While the host is off, through the store.
  static constexpr uint32_t kHasBatchRing = 0x2;
  static constexpr uint32_t kStartedByOwner = 0x200;
  static constexpr uint32_t kStartsWithoutWaiting = 0x400;
  static constexpr uint32_t kTransientMemory = 0x40000;

  SPUEndpoint(const SPUEndpoint&) = delete;
  SPUEndpoint& operator=(const SPUEndpoint&) = delete;

  virtual void init() {}
  virtual void start(RunLoop& loop) = 0;
  /// Starts it, then runs the loop until it is connected.
  void startAndWait(RunLoop& loop);
  /// Whether the message was taken. Any thread.
  virtual bool enqueueReport(spu::Pieces pieces, spu::Routing routing) = 0;
  virtual void wake(uint32_t /*index*/) {}
  virtual void drainInbound() {}
  /// The peer is told after so many writes; below 2, when the ring was empty; for -1, never.
  virtual void setDoorbellThreshold(int16_t /*writes*/) {}
  virtual void flushDoorbell() {}
  virtual void power(bool /*on*/) {}

  const char* name() const { return name_; }
  uint8_t key() const { return key_; }
  State state() const { return state_; }
  bool has(uint32_t flag) const { return (flags_ & flag) != 0; }
  SPUEndpointAdapter& adapter() const { return adapter_; }
  /// Null for an endpoint that keeps nothing.
  EndpointStore* store() const { return store_; }

  /// In the order of construction.
  static SPUEndpoint* first();
  SPUEndpoint* next() const { return next_; }

 protected:
  SPUEndpoint(const char* name, uint8_t key, uint32_t flags, SPUEndpointAdapter& adapter,
              EndpointStore* store = nullptr);
  ~SPUEndpoint() = default;

  /// A change is told to the services.
  void setState(State state);
  /// Ends the wait of `startAndWait` and tells the services.
  void setConnected();
  void clearFlag(uint32_t flag) { flags_ &= ~flag; }

 private:
  const char* const name_;
  const uint8_t key_;
  uint32_t flags_;
  SPUEndpointAdapter& adapter_;
  EndpointStore* const store_;
  State state_ = State::kNone;
  bool ready_ = false;
  SPUEndpoint* next_ = nullptr;
};

/// For a link that carries one service's raw messages, without headers.
class SingleServiceAdapter final : public SPUEndpointAdapter {
 public:
  void add(SPUServiceDescriptor& service, uint32_t) override { service_ = &service; }
  void connected() override;
  void receive(uint32_t key, spu::Bytes message, uint32_t word3) override;
  bool send(SPUServiceDescriptor* service, uint32_t index, uint32_t flags,
            spu::Pieces pieces) override;
  void state(spu::EndpointPower value) override;

 private:
  SPUServiceDescriptor* service_ = nullptr;
};
