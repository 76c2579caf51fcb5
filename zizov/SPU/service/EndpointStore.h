// Messages that wait for their peer: while the host sleeps, or a link is busy. Several endpoints
// may share one buffer. A message that does not fit is lost.
#pragma once

#include <cstdint>

#include "kernel/core/lock.h"
#include "zizov/SPU/service/SPUEndpoint.h"
#include "zizov/SPU/service/iop_ringbuffer.h"

namespace spu {

enum class StoreCode : uint8_t {
  kForPeer = 0,    ///< Replayed through the endpoint.
  kBatchable = 1,  ///< Replayed into the batch ring.
  kBatchNow = 2,   ///< Not stored: written into the batch ring.
};

/// The records, oldest first.
class StoreBuffer {
 public:
  /// Up to 16 KiB. A batch store empties it from `flush_percent` on.
  constexpr StoreBuffer(MutableBytes storage, uint8_t flush_percent)
      : storage_(storage), flush_percent_(flush_percent) {}

  bool Append(SPUEndpoint& endpoint, StoreCode code, Pieces pieces, Routing routing);
  /// Sends and removes the endpoint's records (all for null), at most `limit` unless that is 0.
  size_t Replay(const SPUEndpoint* endpoint, size_t limit);
  bool WantsFlush();

 private:
  struct Record;

  Record At(size_t offset) const;
  void Send(const Record& record, Bytes message);

  const MutableBytes storage_;
  const uint8_t flush_percent_;
  mrl_lock lock_;
  size_t used_ = 0;
  bool replaying_ = false;
};

}  // namespace spu

class EndpointStore {
 public:
  constexpr explicit EndpointStore(spu::StoreBuffer& buffer) : buffer_(buffer) {}

  virtual bool store(SPUEndpoint& endpoint, spu::StoreCode code, spu::Pieces pieces,
                     spu::Routing routing);
  /// Answers how many records it took.
  size_t replay(const SPUEndpoint* endpoint = nullptr, size_t limit = 0) {
    return buffer_.Replay(endpoint, limit);
  }

  /// Only a batch store has these two.
  virtual void initBatchRing(const spu::HostRegion& region, size_t offset, size_t size);
  virtual bool sendToHistorical(spu::Pieces pieces, spu::Routing routing);

 protected:
  spu::StoreBuffer& buffer() const { return buffer_; }

 private:
  spu::StoreBuffer& buffer_;
};

/// Also moves its endpoint's records into a large ring in host memory, so that the host sleeps on.
class BatchEndpointStore final : public EndpointStore {
 public:
  using EndpointStore::EndpointStore;

  bool store(SPUEndpoint& endpoint, spu::StoreCode code, spu::Pieces pieces,
             spu::Routing routing) override;
  void initBatchRing(const spu::HostRegion& region, size_t offset, size_t size) override;
  bool sendToHistorical(spu::Pieces pieces, spu::Routing routing) override;

 private:
  iop_ringbuffer ring_;
  mrl_lock ring_lock_;
  SPUEndpoint* endpoint_ = nullptr;
};
