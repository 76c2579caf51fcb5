// "devmotion", "devmotion6" and "devmotion10": the services through which the host receives
// device-motion samples. Each is one client of the device-motion provider; it reports the samples
// on its endpoint, thinned to the interval the host asked for, and writes every sample into the
// ping-pong buffers of its fast-path clients.
//
// Host requests arrive on the hub's main loop, the provider runs on "tza", and "tza" calls the
// sensor services under the main loop's gate. So a request never waits for "tza": it changes the
// service's settings under the service's lock and leaves the provider's side of the change to the
// reconfigure source, which runs on "tza".
#pragma once

#include <array>
#include <cstdint>

#include "kernel/core/lock.h"
#include "zizov/SPU/service/RunLoop.h"
#include "zizov/SPU/service/spu.h"
#include "zizov/motion/service/TZSPUDMClient.h"

namespace tz {

/// The sample of the six-axis service, type 3.
struct DMSixAxisSample {
  uint8_t type = 3;
  base::Le<uint16_t> status;
  uint8_t reserved_3 = 0;
  std::byte reserved_4[8] = {};
  base::Le<float> attitude[4];           ///< x, y, z, w.
  base::Le<float> rate[3];               ///< rad/s, bias-corrected.
  base::Le<float> user_acceleration[3];  ///< g.
};
static_assert(sizeof(DMSixAxisSample) == 52 && offsetof(DMSixAxisSample, attitude) == 12 &&
              offsetof(DMSixAxisSample, user_acceleration) == 40);

/// The sample of the magnetometer-aided services, type 2.
struct DMMagneticSample {
  uint8_t type = 2;
  uint8_t calibration_level;
  base::Le<uint16_t> status;
  std::byte reserved_4[8] = {};
  base::Le<uint32_t> calibration_word;
  base::Le<float> magnetometer_bias[3];  ///< µT.
  base::Le<float> attitude[4];           ///< In the course filter's reference frame.
  base::Le<float> rate[3];               ///< rad/s.
  base::Le<float> user_acceleration[3];  ///< g.
  base::Le<float> heading;               ///< Degrees.
  base::Le<float> heading_accuracy;      ///< Degrees, at most 180.
  base::Le<float> field[3];              ///< µT.
  base::Le<float> vision_bias;           ///< Degrees.
};
static_assert(sizeof(DMMagneticSample) == 92 && offsetof(DMMagneticSample, attitude) == 28 &&
              offsetof(DMMagneticSample, heading) == 68 && offsetof(DMMagneticSample, field) == 76);

class TZSPUDMService final : public SPUService {
 public:
  static constexpr size_t kFastPathSlots = 16;
  static constexpr uint32_t kSampleInterval = 5000;            ///< µs, the provider's gyro.
  static constexpr uint32_t kLongestInterval = 3'600'000'000;  ///< µs; longer suspends reports.
  static constexpr base::Micros kGrace{10'000'000};

  /// 4 "devmotion", 5 "devmotion6" or 8 "devmotion10"; `filter` is the client's own.
  TZSPUDMService(uint8_t id, TZAttitudeFilter& filter);
  /// A course-capable service: 4 "devmotion" or 8 "devmotion10".
  TZSPUDMService(uint8_t id, TZAttitudeFilterCourse& filter);

  /// On "tza", for each sample the provider builds for this service.
  void sendSample(spu::Bytes payload, base::Micros timestamp);
  /// On "tza", once, as the provider binds the record.
  void attachTo(RunLoop& loop);
  uint8_t id() const { return id_; }

 private:
  Status attachClient(SPUClient& client) override;
  Status detachClient(SPUClient& client) override;
  void systemReady(RunLoop& loop) override;
  Status getProperty(uint32_t key, Reply& reply, Context context) override;
  Status setProperty(uint32_t key, Bytes data, Context context) override;
  Status getReportDescriptor(Reply& reply) override;
  Status handleCommand(uint32_t opcode, Bytes in, Reply& reply, Context context) override;
  void endpointNotification(SPUEndpoint& endpoint, spu::EndpointEvent kind,
                            uint32_t value) override;

  Status Configure(Bytes command);
  Status StatusText(Reply& reply);
  /// Under the lock: the host side of a change, then the provider's side on "tza".
  void Reconfigure(bool reset);
  /// On "tza".
  void ApplyReconfigure();
  void Activate();
  void Deactivate();
  void OnGraceExpired();

  const uint8_t id_;
  bool ready_ = false;

  // Under lock_: the host's settings and what follows from them at once.
  mrl_lock lock_{};
  bool always_on_ = false;
  bool vision_bias_correction_ = false;
  bool push_enabled_ = true;
  uint8_t decimation_ = 1;
  uint8_t decimation_counter_ = 0;
  uint8_t client_count_ = 0;
  uint16_t last_status_ = 0;         ///< The client's status word as of the last sample.
  uint32_t report_interval_ = 0;     ///< µs; 0 for no endpoint reports.
  uint32_t effective_interval_ = 0;  ///< µs; 0 stops endpoint reports.
  std::array<SPUClient*, kFastPathSlots> fast_path_{};
  const void* endpoint_client_ = nullptr;
  bool reconfigure_pending_ = false;
  bool reset_pending_ = false;

  // On "tza".
  RunLoop* loop_ = nullptr;
  RunLoopEventSource reconfigure_;
  TimerEventSource grace_;
  TZSPUDMClient client_;
};

}  // namespace tz
