// The two feeds of gyro reports into the motion library. The bias feed averages the reports down
// to one sample every 20 ms, tracking the interval at which they actually arrive, for the bias
// estimators; the device-motion feed passes every report on. Each runs the gyro only while a
// subscriber of its event demands it.
//
// Reports arrive on the sensor services' loop, and everything a feed keeps is touched only there:
// a command from "tza" leaves a request that the next report takes up.
#pragma once

#include <atomic>
#include <cstdint>

#include "zizov/SPU/service/spu.h"
#include "zizov/motion/Shared/Motion/bias/TZGyroInterval.h"
#include "zizov/motion/Shared/Motion/math/TZLowPassFilter.h"
#include "zizov/motion/events/TZEvent.h"
#include "zizov/motion/service/TZMotionModule.h"
#include "zizov/motion/service/TZMotionRecords.h"
#include "zizov/motion/service/TZSPUServiceInterface.h"

namespace tz {

using GyroSampleRing = TZSampleRing<GyroSample, 64>;
using RateSampleRing = TZSampleRing<RateSample, 64>;

/// The ring of the gyroscope event.
GyroSampleRing& BiasGyroRing();
/// The ring of the device-motion gyro event.
RateSampleRing& DeviceMotionGyroRing();

class TZBiasGyroFeed final : public TZMotionModule {
 public:
  static constexpr uint32_t kInterval = 20'000;  ///< µs, while demanded.

  void start(RunLoop& loop, TZSPUService& service) override;
  void command(spu::Bytes command) override;
  GyroSampleRing& ring() { return ring_; }

 private:
  static void OnReport(void* refcon, SPUServiceDescriptor*, const spu::Report& report);
  void Take(const spu::Report& report);
  void Select(uint32_t interval);
  void OnDemand();
  void OnInterval();

  TZSPUService* service_ = nullptr;
  TZSPUServiceInterface gyro_;
  TZNominalInterval nominal_{};
  bool has_nominal_ = false;
  uint64_t previous_ = 0;
  uint64_t accumulated_ = 0;   ///< µs of reports since the gyro was last off.
  float maximum_rate_ = 0.0f;  ///< Degrees per second.
  TZVectorLowPass average_;
  std::atomic<bool> restart_{false};
  GyroSampleRing ring_;
  TZEventValue<uint32_t> interval_{EventId::kGyroInterval};
  TZEventDemandWatcher demand_{EventId::kGyroscope};
};

class TZDeviceMotionGyroFeed final : public TZMotionModule {
 public:
  static constexpr uint32_t kInterval = 5'000;  ///< µs, while demanded.

  void start(RunLoop& loop, TZSPUService& service) override;
  RateSampleRing& ring() { return ring_; }

 private:
  static void OnReport(void* refcon, SPUServiceDescriptor*, const spu::Report& report);
  void OnDemand();

  TZSPUServiceInterface gyro_;
  RateSampleRing ring_;
  TZEventDemandWatcher demand_{EventId::kDeviceMotionGyro};
};

}  // namespace tz
