// Relates the chip's clock to the hub's: on request a pulse goes down the sync wire, its end is
// stamped with the always-on timebase, and the chip's own time of that pulse, from its next packet
// on the time-sync index, completes the pair that report 228 publishes.
#pragma once

#include <cstdint>

#include "zizov/SPU/serial/PulseMeasurement.h"
#include "zizov/SPU/service/spu.h"
#include "zizov/wire/zerith.h"

namespace zerith {

class ZerithService;

/// The measurement of the sync line: each edge is driven by ZerithTimesync::drivePulse.
class SyncPulse final : public PulseMeasurement {
 private:
  uint64_t driveLine(bool level) override;
};

class ZerithTimesync final : public SPUServiceExtension {
 public:
  using Status = spu::Status;
  static constexpr uint8_t kClientIndex = 3;
  static constexpr base::Micros kPulseLength{15'000};

  explicit ZerithTimesync(ZerithService& owner) : owner_(owner) {}

  Status init(RunLoop& loop) override;
  Status handleCommand(uint32_t opcode, spu::Bytes in, spu::Reply& reply,
                       spu::Context context) override;
  Status getProperty(uint32_t key, spu::Reply& reply, spu::Context context) override;

  /// Sets (`level`) or clears the sync line and answers the edge's time in microseconds of the
  /// always-on timebase.
  static uint64_t drivePulse(bool level);

 private:
  static void onReport(void* refcon, SPUServiceDescriptor* service, const spu::Report& report);
  void TakePair(const spu::Report& report);

  ZerithService& owner_;
  SyncPulse pulse_;
  spu::wire::zerith::TimeSyncPair last_{};
};

}  // namespace zerith
