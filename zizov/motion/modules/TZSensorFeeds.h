// The small modules that relay host data and sensor samples onto motion events: the activity
// relay, the GPS-speed relay, the magnetometer feed and the pressure feed.
//
// The feeds' data callbacks run on the sensor services' loop, and what they keep is touched only
// there: a command from "tza" leaves a request that the next sample takes up.
#pragma once

#include <atomic>
#include <cfloat>
#include <cstdint>

#include "zizov/SPU/service/spu.h"
#include "zizov/motion/events/TZEvent.h"
#include "zizov/motion/service/TZMotionModule.h"
#include "zizov/motion/service/TZMotionRecords.h"
#include "zizov/motion/service/TZSPUServiceInterface.h"

namespace tz {

/// One magnetometer sample of the magnetometer event's ring.
struct MagnetometerSample {
  base::Le<float> x, y, z;  ///< µT.
  base::Le<float> fourth;   ///< The report's fourth field.
  base::Le<uint64_t> timestamp;
};
static_assert(sizeof(MagnetometerSample) == 24);

/// One pressure sample of the pressure event's ring.
struct PressureSample {
  base::Le<float> pressure;     ///< Pa, corrected by the host's bias fit.
  base::Le<float> temperature;  ///< °C.
  base::Le<uint64_t> timestamp;
};
static_assert(sizeof(PressureSample) == 16);

using MagnetometerRing = TZSampleRing<MagnetometerSample, 128>;
using PressureRing = TZSampleRing<PressureSample, 32>;

/// The rings of the magnetometer and pressure events.
MagnetometerRing& MagnetometerSampleRing();
PressureRing& PressureSampleRing();

/// Raw activity to the activity event; asleep, the host hears only of changes.
class TZActivityRelay final : public TZMotionModule {
 public:
  void start(RunLoop& loop, TZSPUService& service) override;

 private:
  void OnActivity();
  static bool SameActivity(const ActivityRecord& a, const ActivityRecord& b);

  TZSPUService* service_ = nullptr;
  bool relayed_ = false;
  ActivityRecord last_{};
  TZEventValue<ActivityRecord> raw_{EventId::kRawActivity};
};

/// Command 5, as it stands, to the GPS-speed event.
class TZGpsSpeedRelay final : public TZMotionModule {
 public:
  void start(RunLoop&, TZSPUService&) override {}
  void command(spu::Bytes command) override;
};

class TZMagnetometerFeed final : public TZMotionModule {
 public:
  static constexpr uint32_t kInterval = 10'000;      ///< µs.
  static constexpr uint32_t kRangePeriod = 180'000;  ///< Samples between reports 31.

  void start(RunLoop& loop, TZSPUService& service) override;
  /// Command 23 restarts the range.
  void command(spu::Bytes command) override;
  MagnetometerRing& ring() { return ring_; }

 private:
  static void OnReport(void* refcon, SPUServiceDescriptor*, const spu::Report& report);
  void Take(const spu::Report& report);
  void ResetRange();

  TZSPUService* service_ = nullptr;
  TZSPUServiceInterface magnetometer_;
  float minimum_ = FLT_MAX;
  float maximum_ = -1.0f;
  uint32_t counter_ = 0;
  std::atomic<bool> reset_{false};
  MagnetometerRing ring_;
};

class TZPressureFeed final : public TZMotionModule {
 public:
  enum Rate : uint8_t { kOff = 0, kSlow = 1, kFast = 2 };
  static constexpr uint32_t kFastInterval = 40'000;     ///< µs.
  static constexpr uint32_t kSlowInterval = 1'000'000;  ///< µs.

  void start(RunLoop& loop, TZSPUService& service) override;
  PressureRing& ring() { return ring_; }

 private:
  struct BiasFit {
    float coefficient = 0.0f;
    float offset = 0.0f;
    float temperature_limit = FLT_MAX;  ///< °C.
  };

  static void OnReport(void* refcon, SPUServiceDescriptor*, const spu::Report& report);
  void Take(const spu::Report& report);
  void OnDemand();
  void OnActivity();
  void OnBiasFit();
  void SetRate(Rate rate, uint64_t now);

  TZSPUServiceInterface pressure_;
  Rate rate_ = kOff;
  uint64_t reference_ = 0;
  bool running_ = false;
  bool adaptive_ = true;
  BiasFit fit_;  ///< Read on the sensor loop: copied there from the event, under its lock.
  PressureRing ring_;
  TZEventValue<ActivityRecord> activity_{EventId::kRawActivity};
  TZEventValue<std::array<std::byte, 16>> fit_event_{EventId::kPressureBiasFit};
  TZEventDemandWatcher demand_{EventId::kPressure};
};

}  // namespace tz
