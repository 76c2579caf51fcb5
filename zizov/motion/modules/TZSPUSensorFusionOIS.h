// Camera-stabilisation fusion: while the host or the camera link asks for it, every divider-th gyro
// sample becomes a motion packet for "tilvar", which writes it on the camera's motion ring. The
// attitude is integrated from the bias-corrected gyro alone; gravity comes from an attitude filter
// of its own. No packet leaves before a gyro-bias record has arrived since the last start.
//
// The sensors' samples arrive on the hub's main loop: their callbacks only queue them, and the rest
// runs on "tza".
#pragma once

#include <cstdint>

#include "base/ring.h"
#include "kernel/core/lock.h"
#include "zizov/motion/Shared/Motion/fusion/TZAttitudeFilter.h"
#include "zizov/motion/Shared/Motion/fusion/TZOISIntegrator.h"
#include "zizov/motion/events/TZEvent.h"
#include "zizov/motion/service/TZMotionModule.h"
#include "zizov/motion/service/TZMotionRecords.h"
#include "zizov/motion/service/TZSPUServiceInterface.h"
#include "zizov/wire/motion_packet.h"

namespace tz {

class TZSPUSensorFusionOIS final : public TZMotionModule {
 public:
  static constexpr uint32_t kTilvarInterval = 5000;  ///< µs, until the camera sets another.
  static constexpr uint32_t kAccelerometerInterval = 10'000, kGyroInterval = 1000;  ///< µs.
  static constexpr uint32_t kHighRateKey = 22;
  static constexpr size_t kAccelerometerRecords = 4;

  void start(RunLoop& loop, TZSPUService& service) override;

 private:
  struct Accelerometer {
    uint64_t timestamp;
    Vector3 value;  ///< g.
  };
  /// A sensor sample on its way from the main loop to "tza".
  struct Queued {
    bool gyro;
    uint64_t timestamp;  ///< Of the sample, µs.
    uint64_t arrived;    ///< When its report came, µs.
    Vector3 value;       ///< Degrees per second or g.
  };

  static void OnReport(void* refcon, SPUServiceDescriptor*, const spu::Report& report);
  void DrainQueue();
  void ProcessGyroSample(uint64_t arrived, uint64_t timestamp, const Vector3& rate);
  void FeedFilter(uint64_t timestamp, const Vector3& rate);
  void SendPacket(uint64_t timestamp, uint64_t arrived);
  spu::camera_link::OISMotionPacket BuildPacket(uint64_t timestamp);
  uint8_t Mode(float quality) const;
  void OnGyroBias();
  void OnConfiguration();
  void OnServiceProperty();
  void SetRates();
  void UpdateClients(bool host, bool tilvar);
  void SetRunning(bool on);
  void SetSensors(uint32_t accelerometer, uint32_t gyro, uint32_t high_rate);

  TZSPUService* service_ = nullptr;
  TZSPUServiceInterface gyro_, accelerometer_, tilvar_;

  base::Ring<Accelerometer, kAccelerometerRecords> accelerometer_ring_;
  size_t accelerometer_fed_ = 0;  ///< Of the ring's records, those the filter has had.
  Vector3 gravity_{};
  GyroBiasRecord bias_record_{};
  bool host_client_ = false;
  bool tilvar_client_ = false;
  uint8_t mirror_mode_ = 0;
  bool running_ = false;
  bool sticky_ = false;
  bool bias_received_ = false;
  uint32_t tilvar_interval_ = kTilvarInterval;
  float lag_offset_ = 0.0f;  ///< Degrees per second.
  uint32_t divider_ = 1;
  uint32_t countdown_ = 1;
  TZOISIntegrator integrator_;
  TZGyroState gyro_state_;
  TZAttitudeFilter filter_{gyro_state_};

  mrl_lock queue_lock_{};
  base::Ring<Queued, 64> queue_;
  RunLoopEventSource queue_source_;

  TZEventValue<GyroBiasRecord> bias_{EventId::kGyroBias};
  TZEventValue<Configure> configuration_{EventId::kConfiguration};
  TZEventValue<ServiceProperties> properties_{EventId::kServiceProperty};
};

}  // namespace tz
