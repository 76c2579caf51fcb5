// An endpoint over two rings in shared memory, with the rules for where a report goes and when the
// peer is told.
#pragma once

#include <cstdint>

#include "kernel/core/lock.h"
#include "zizov/SPU/service/SPUEndpoint.h"
#include "zizov/SPU/service/iop_ringbuffer.h"

class SharedMemoryEndpoint : public SPUEndpoint {
 public:
  static constexpr int16_t kNoDoorbell = -1;

  bool enqueueReport(spu::Pieces pieces, spu::Routing routing) override;
  void drainInbound() override;
  void setDoorbellThreshold(int16_t writes) override;
  void flushDoorbell() override;

  /// Empties both rings.
  void resetRings();

 protected:
  using SPUEndpoint::SPUEndpoint;
  ~SharedMemoryEndpoint() = default;

  virtual void doorbell(uint32_t reason) = 0;

  void CreateOutbound(const spu::HostRegion& region, size_t offset, size_t size);
  void CreateInbound(const spu::HostRegion& region, size_t offset, size_t size);
  bool has_outbound() const { return static_cast<bool>(outbound_); }
  bool has_inbound() const { return static_cast<bool>(inbound_); }

 private:
  bool WriteOutbound(spu::Pieces pieces, spu::Routing routing);
  void OnWritten(const iop_ringbuffer_progress& progress);
  bool DoorbellIsDue(const iop_ringbuffer_progress& progress);

  mrl_lock outbound_lock_;
  iop_ringbuffer outbound_;
  int16_t doorbell_threshold_ = 0;
  int16_t unannounced_writes_ = 0;
  bool full_logged_ = false;
  bool above_high_water_ = false;

  mrl_lock inbound_lock_;
  iop_ringbuffer inbound_;
  bool draining_ = false;
};
