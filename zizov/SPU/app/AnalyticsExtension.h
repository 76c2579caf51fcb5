// Gathers a service's counters, values, sums and occurrence counts into 7-byte records, and sends
// them to the host in batches of seven, on the service's endpoint. Disabled until the host enables
// it; then new keys stop being recorded once all sixteen records are used.
#pragma once

#include <array>
#include <cstdint>

#include "kernel/core/lock.h"
#include "zizov/SPU/service/SPUService.h"
#include "zizov/wire/analytics.h"

class AnalyticsExtension final : public SPUServiceExtension {
 public:
  static constexpr size_t kCapacity = 16;
  static constexpr size_t kFlushThreshold = 8;
  static constexpr size_t kRecordsPerMessage = 7;

  spu::Status handleCommand(uint32_t opcode, spu::Bytes in, spu::Reply& reply,
                            spu::Context context) override;

 private:
  using Record = spu::analytics::Record;

  void Update(uint32_t opcode, const spu::analytics::Update& update);
  Record* Lookup(uint8_t kind, uint8_t key, uint32_t value);
  void Flush(bool forced);
  void SendGroup(size_t first, size_t count);

  mrl_lock lock_;
  size_t count_ = 0;
  std::array<Record, kCapacity> records_{};
  bool enabled_ = false;
};

namespace spu {
/// Builds one and adds it to the service's extensions.
void AttachAnalyticsExtension(SPUService& service);
}  // namespace spu
