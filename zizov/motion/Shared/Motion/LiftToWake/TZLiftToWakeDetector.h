// Lift-to-wake: recognises the gesture of lifting the device into view. Each accelerometer sample
// updates the end record (the pose of the last five samples); a movement away from a resting pose
// starts a pre-detection, evidence gathers while the movement looks like a lift towards a viewing
// pose, and once the device settles the end pose and timing decide. The owner hears of each step
// through the notify callback.
//
// Accelerometer values are in g as read (face up: +1 on z), gyro rates in rad/s, times in µs.
// Which events the detector posts itself, and when, is set out in the .cpp.
#pragma once

#include <cstdint>

#include "base/ring.h"
#include "zizov/motion/Shared/Motion/LiftToWake/TZLiftPose.h"
#include "zizov/motion/Shared/Motion/math/TZLowPassFilter.h"
#include "zizov/motion/Shared/Motion/math/TZSampleWindow.h"
#include "zizov/motion/events/TZStateMachine.h"

namespace tz {

struct LiftNotification {
  enum Event : uint8_t { kDetected = 1, kPreDetection = 4, kEnded = 7 };
  uint8_t event;
  uint8_t mode;  ///< 2 gyro-assisted, else 1.
  uint8_t start_pose;
  uint8_t end_pose;
};
static_assert(sizeof(LiftNotification) == 4);

class TZLiftToWakeDetector {
 public:
  enum State : uint8_t { kIdle = 0, kPreDetecting = 1, kDetected = 2 };
  enum Event : uint8_t {
    kSample = 1,
    kMotion = 2,
    kDecide = 3,
    kRelease = 4,
    kEnd = 8,
    kAccept = 10,
  };
  /// On-foot hints of the owner.
  enum Hint : uint8_t { kOnFootStart = 5, kOnFootEnd = 6 };
  static constexpr size_t kRingSamples = 32, kEndSamples = 5, kWindowEntries = 32;
  static constexpr uint8_t kMachineId = 3;

  using Notify = void (*)(void* refcon, const LiftNotification& notification);
  /// An abort, with its reason 1 to 3, for the owner's profile.
  using Aborted = void (*)(void* refcon, uint8_t reason, uint8_t start_pose, uint8_t end_pose);

  TZLiftToWakeDetector();

  void setCallbacks(Notify notify, Aborted aborted, void* refcon);
  /// The tilt ring, while armed.
  void tilt(const Vector3& acceleration, uint64_t time);
  /// The two average filters; true once the first window holds more than 20 entries.
  bool average(const Vector3& acceleration);
  void gyro(const Vector3& rate, uint64_t time);
  void setBias(const Vector3& bias, bool valid);
  const Vector3* bias() const { return bias_valid_ ? &bias_ : nullptr; }
  /// Event 1, and what follows from it.
  void sample(uint64_t time);
  void hint(uint8_t hint, uint64_t time, uint32_t activity);
  /// The state machine, rings, filters and pending hint.
  void reset();

  bool idle() const { return machine_.state() == kIdle; }
  uint64_t startTime() const { return start_time_; }
  const TZSampleWindow<kWindowEntries>& firstWindow() const { return first_window_; }
  const TZSampleWindow<kWindowEntries>& secondWindow() const { return second_window_; }
  uint8_t state() const { return machine_.state(); }
  float score() const { return score_; }

 private:
  struct StartRecord {
    uint8_t pose = 0;
    Vector3 gravity{};
    float reference = 1.0f;  ///< The magnitude at rest, g.
    bool valid = false;
    LiftAngles angles{};
  };
  struct EndRecord {
    uint8_t pose = 0;
    Vector3 gravity{};
    Vector3 mean{};
    float magnitude = 0.0f;
    float variance = 0.0f;  ///< Summed over the axes, g².
    LiftAngles angles{};
  };

  static const TZStateMachine::Row kRows[];
  static TZLiftToWakeDetector& Of(TZStateMachine& m) { return m.owner<TZLiftToWakeDetector>(); }

  // Guards and actions of the table.
  static int UpdateEnd(TZStateMachine& m, const void*);
  static bool StartCondition(TZStateMachine& m, const void*);
  static int StartPreDetection(TZStateMachine& m, const void*);
  static bool Invalid(TZStateMachine& m, const void*);
  static int Abort(TZStateMachine& m, const void*);
  static bool ViewingPose(TZStateMachine& m, const void*);
  static bool PoseLift(TZStateMachine& m, const void*);
  static bool FlatToUpright(TZStateMachine& m, const void*);
  static int AddEvidence(TZStateMachine& m, const void*);
  static bool Decaying(TZStateMachine& m, const void*);
  static int Decay(TZStateMachine& m, const void*);
  static bool Enough(TZStateMachine& m, const void*);
  static int Decide(TZStateMachine& m, const void*);
  static int End(TZStateMachine& m, const void*);
  static int Detected(TZStateMachine& m, const void*);
  static bool Released(TZStateMachine& m, const void*);
  static bool ReleasedLate(TZStateMachine& m, const void*);
  static int Clear(TZStateMachine& m, const void*);

  bool gyroAssisted() const;
  bool moving() const;
  bool settled() const;
  bool steady() const;
  float rotation() const;
  float turnedSince(uint64_t time) const;
  float verticalChange(size_t from) const;
  float weight(bool evidence_of_pose_one) const;
  bool PoseSpecific() const;
  bool AcceptGyro() const;
  bool AcceptAccelerometer() const;
  void Send(uint8_t event);
  void ClearRecords();

  TZStateMachine machine_;
  uint64_t now_ = 0, start_time_ = 0, previous_event_ = 0, pre_detection_ = 0, detected_ = 0;
  uint64_t last_gyro_ = 0;
  float score_ = 0.0f;
  float weight_ = 1.0f;  ///< Of the evidence being added.
  bool decided_ = false;
  uint8_t abort_reason_ = 0;
  base::Ring<Vector3, kRingSamples> accelerometer_;
  base::Ring<uint64_t, kRingSamples> accelerometer_times_;
  base::Ring<Vector3, kRingSamples> gyro_;
  base::Ring<uint64_t, kRingSamples> gyro_times_;
  float integrated_ = 0.0f;  ///< Degrees turned since the rings were last reset.
  float rotation_at_start_ = 0.0f;
  size_t gyro_at_start_ = 0;
  uint64_t gyro_count_ = 0;
  StartRecord start_;
  EndRecord end_;
  Vector3 remembered_{};  ///< The end gravity of the last detection.
  Vector3 bias_{};
  bool bias_valid_ = false;
  TZVectorLowPass first_filter_, second_filter_;
  TZSampleWindow<kWindowEntries> first_window_, second_window_;
  Vector3 previous_gravity_{};
  uint32_t activity_ = 0;
  bool on_foot_ = false;
  Notify notify_ = nullptr;
  Aborted aborted_ = nullptr;
  void* refcon_ = nullptr;
};

}  // namespace tz
