// "orientation": tells the host how the device is held, one of four upright orientations, face
// up or face down, from the low-passed accelerometer direction, with the device-motion gyro to
// recognise turns about the screen normal. The gyro runs only while the device moves. Every
// change goes to the host as a 10-byte report and, summarised, to "tza" and to "ttw".
//
// Samples are taken on the "tza" loop; host requests hold that loop's gate while they change
// what the samples read.
#pragma once

#include <array>
#include <cstddef>
#include <cstdint>

#include "base/wire.h"
#include "zizov/SPU/service/spu.h"
#include "zizov/motion/Shared/Motion/math/TZLowPassFilter.h"
#include "zizov/motion/Shared/Motion/math/TZSampleWindow.h"
#include "zizov/motion/events/TZEvent.h"
#include "zizov/motion/modules/TZGyroFeeds.h"
#include "zizov/motion/orientation/TZOrientationClassifier.h"
#include "zizov/motion/orientation/TZOrientationGyroPath.h"
#include "zizov/motion/service/TZMotionRecords.h"

namespace tz {

class TZSPUService;

/// The orientation report's payload, also the cached answer of command 2.
struct OrientationReport {
  uint8_t id = 2;
  uint8_t orientation = kNeverEvaluated;
  base::Le<uint64_t> timestamp;  ///< µs, of the accelerometer sample that made the change.
};
static_assert(sizeof(OrientationReport) == 10);

/// What "ttw" is told, in the order that it reads them (and that the log line names them).
struct TouchWakeSummary {
  uint8_t gross = 0;     ///< 2 while the activity record's bit 0 is set.
  uint8_t face = 0;      ///< 5 or 6, else 0.
  uint8_t vertical = 0;  ///< 1 to 4, else 0.
};
static_assert(sizeof(TouchWakeSummary) == 3 && offsetof(TouchWakeSummary, gross) == 0 &&
              offsetof(TouchWakeSummary, face) == 1 && offsetof(TouchWakeSummary, vertical) == 2);

class TZOrientationService final : public SPUService {
 public:
  static constexpr uint32_t kCommand = 32;
  enum Command : uint8_t { kSendCached = 2, kConfigure = 4, kKeyboard = 5 };
  static constexpr float kStep = 0.01f, kPeriod = 0.04f;  ///< Seconds.
  static constexpr float kTimeConstant = 0.006366198f;    ///< Seconds.
  static constexpr uint64_t kLargestGap = 80'000;         ///< µs.
  static constexpr float kMotionVariance = 1e-4f;         ///< g².
  static constexpr uint64_t kGyroHold = 10'000'000;       ///< µs.
  static constexpr uint32_t kTzaNotification = 2;

  TZOrientationService();

 private:
  void systemReady(RunLoop& loop) override;
  Status setProperty(uint32_t key, Bytes data, Context context) override;
  Status getReportDescriptor(Reply& reply) override;
  Status handleCommand(uint32_t opcode, Bytes in, Reply& reply, Context context) override;
  void endpointPowerChanged(SPUEndpoint& endpoint, bool on) override;

  void OnAccelerometer();
  void TakeAccelerometer(const AccelerometerSample& sample);
  void Filtered(const Vector3& sample, uint64_t time);
  OrientationWindow Summary() const;
  void RotationChecks(OrientationWindow& window);
  void Change(uint8_t orientation, uint64_t time);
  void GyroDemand(const OrientationWindow& window, uint64_t time);
  void GyroOff();
  void OnGyro();
  void OnActivity();
  void SendTouchWake();
  void NotifyMotionService(uint8_t orientation);

  TZSPUService* motion_ = nullptr;
  SPUServiceDescriptor* motion_descriptor_ = nullptr;
  SPUServiceDescriptor* touch_wake_ = nullptr;
  RunLoop* loop_ = nullptr;

  OrientationConfig config_{};
  bool enabled_ = false;

  TZVectorLowPass filter_;
  TZSampleWindow<5> window_;
  uint64_t previous_ = 0;  ///< Of the last filtered sample; 0: none.
  uint64_t first_ = 0;
  uint32_t sequence_ = 0;
  bool upright_ = false;

  TZOrientationGyroPath gyro_path_;
  TZOrientationClassifier classifier_;
  uint8_t current_ = kNeverEvaluated;
  bool gyro_on_ = false;
  uint64_t last_motion_ = 0;

  OrientationReport cached_{};
  TouchWakeSummary touch_wake_summary_{};

  std::array<AccelerometerSample, 128> pending_{};
  TZEventSignal accelerometer_event_{EventId::kAccelerometer};
  TZEventSignal gyro_event_{EventId::kDeviceMotionGyro};
  TZEventValue<ActivityRecord> activity_event_{EventId::kRawActivity};
};

}  // namespace tz
